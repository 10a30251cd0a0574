// The parser's working state for one statement and the grammar rules, shared by
// the parser's source files. Every rule returns an error code and, on success,
// the node it built. Alternatives save a mark (cursor and parameter chain) and
// restore it when they fail, so a failed alternative consumes nothing.
//
// Lexical failures (an over-long token, an unterminated literal, a malformed
// number) and exhausted memory are final: once one happens no alternative is
// tried and every rule returns it, so it reaches the caller with its argument.
#pragma once

#include <sqlext.h>

#include <cstddef>
#include <cstdint>

#include "sql/lexer.h"
#include "sql/parse_context.h"
#include "sql/parse_tree.h"
#include "sql/parser.h"

namespace rz {

class Parser {
 public:
  Parser(ParseContext* ctx, ParseTree* tree, char* text, std::size_t length, char* token);

  /// statement: the whole text, ending with the check for extra tokens.
  [[nodiscard]] ErrorCode Statement(NodeIndex* root);

  bool fatal() const { return fatal_; }
  ErrorCode fatalCode() const { return fatalCode_; }

 private:
  // A position to come back to: cursor and the end of the parameter chain.
  struct Mark {
    TextCursor cursor;
    NodeIndex lastParameter;
    std::uint16_t parameterCount;
  };

  // Counts nesting while a recursive rule runs.
  class Depth {
   public:
    explicit Depth(Parser* p) : p_(p) { ++p_->depth_; }
    ~Depth() { --p_->depth_; }
    [[nodiscard]] ErrorCode Check() const;

   private:
    Parser* p_;
  };

  Node& N(NodeIndex i) { return tree_->nodes[i]; }
  Mark Save() const { return {cur_, lastParameter_, parameterCount_}; }
  void Restore(const Mark& m);
  ParserState& State() { return ctx_->state; }

  // Errors.
  ErrorCode Fail(ErrorCode code, const char* arg);
  ErrorCode Fatal(ErrorCode code, const char* arg);
  ErrorCode Lexical(ErrorCode rc, const TextCursor& before);

  // Token helpers over the lexer's expect routines.
  ErrorCode Scan(TokenKind* kind);
  ErrorCode Symbol(const char* expected);
  ErrorCode Keyword(const char* expected);
  ErrorCode Word(const char* expected);
  ErrorCode Name(StrOffset* offset);
  ErrorCode Unsigned(std::uint32_t* value);
  ErrorCode Number(double* value, std::int16_t* type, std::uint16_t* scale);
  bool TrySymbol(const char* symbol);
  bool TryKeyword(const char* keyword);
  bool TokenIs(const char* keyword) const;

  // Nodes.
  ErrorCode New(NodeKind kind, NodeIndex* index);
  ErrorCode NewParameter(NodeIndex* index);
  ErrorCode NewBoolean(std::uint16_t op, NodeIndex left, NodeIndex right, NodeIndex* out);
  ErrorCode NewArithmetic(std::uint16_t op, NodeIndex left, NodeIndex right, NodeIndex* out);
  /// The node of a scanned character literal, "?" or USER; *taken is false (and
  /// nothing is built) for any other token.
  ErrorCode LiteralParameterOrUser(TokenKind kind, NodeIndex* out, bool* taken);
  ErrorCode NewTable(StrOffset name, StrOffset alias, NodeIndex* table);
  ErrorCode NewColumn(StrOffset qualifier, StrOffset name, NodeIndex* column);
  ErrorCode NumberNode(NodeIndex* out);

  // Statements (parser_statements.cpp).
  ErrorCode SelectStatement(NodeIndex* out);
  ErrorCode Insert(NodeIndex* out);
  ErrorCode Delete(NodeIndex* out);
  ErrorCode Update(NodeIndex* out);
  ErrorCode Create(NodeIndex* out);
  ErrorCode CreateTable(NodeIndex* out);
  ErrorCode CreateIndex(std::uint32_t unique, NodeIndex* out);
  ErrorCode Drop(NodeIndex* out);
  ErrorCode ColumnDef(NodeIndex* out);
  ErrorCode ValueList(NodeIndex* first);

  // Queries (parser_query.cpp).
  ErrorCode QueryWithOrder(NodeIndex* out);
  ErrorCode Query(NodeIndex* out);
  ErrorCode SelectItem(NodeIndex* out);
  ErrorCode FromList(NodeIndex* first);
  ErrorCode FromItem(NodeIndex* first, NodeIndex* last);
  ErrorCode TableRef(NodeIndex* first, NodeIndex* last);
  ErrorCode OuterJoinEscape(NodeIndex* first, NodeIndex* last);
  ErrorCode VendorPrefix();
  ErrorCode JoinedTable(bool innerOnly, NodeIndex* first, NodeIndex* last);
  ErrorCode OrderList(NodeIndex* first);
  ErrorCode GroupList(NodeIndex* first);
  void PrepareFromList();

  // Conditions (parser_conditions.cpp).
  ErrorCode Condition(NodeIndex* out);
  ErrorCode AndCondition(NodeIndex* out);
  ErrorCode NotCondition(NodeIndex* out);
  ErrorCode BooleanChain(const char* keyword, std::uint16_t op,
                         ErrorCode (Parser::*term)(NodeIndex*), NodeIndex* out);
  ErrorCode Predicate(NodeIndex* out);
  ErrorCode Comparison(NodeIndex* out);
  ErrorCode Pattern(NodeIndex* out);

  // Expressions (parser_expressions.cpp).
  ErrorCode Expression(NodeIndex* out);
  ErrorCode Term(NodeIndex* out);
  ErrorCode Factor(NodeIndex* out);
  ErrorCode Primary(NodeIndex* out);
  ErrorCode SimpleTerm(NodeIndex* out);
  ErrorCode SimpleTermBody(NodeIndex* out);
  ErrorCode Aggregate(NodeIndex* out);
  ErrorCode ColumnRef(NodeIndex* out);
  ErrorCode ScalarFunction(NodeIndex* out);

  ParseContext* ctx_;
  ParseTree* tree_;
  char* text_;  // the statement text, rewritable in place
  std::size_t length_;
  TextCursor cur_;
  char* token_;  // kTokenBufferSize bytes
  bool fatal_ = false;
  ErrorCode fatalCode_ = 0;
  int depth_ = 0;
  NodeIndex lastParameter_ = kNoNode;
  std::uint16_t parameterCount_ = 0;
  bool ojActive_ = false;  // a SELECT statement under an outer-join level of 1 or more
};

}  // namespace rz
