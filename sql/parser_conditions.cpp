// Condition rules: OR and AND chains (built leaning right), one NOT, and the
// predicates: parenthesised conditions, EXISTS, IS [NOT] NULL after a column,
// [NOT] BETWEEN / IN / LIKE, and comparisons with optional ALL / ANY subqueries.
#include <cstring>

#include "sql/parser_internal.h"

namespace rz {

namespace {

constexpr const char* kComparisonOperators = "=, <>, <, <=, >, or >=";
constexpr const char* kKeywordOperators = "IN, NOT IN, LIKE, NOT LIKE, BETWEEN, NOT BETWEEN";

}  // namespace

// condition: and-condition [OR condition]. The chain is read in a loop: each OR
// node is created when its keyword is met and later receives the rest of the
// chain as its right operand, so a long chain leans right and costs no stack.
ErrorCode Parser::Condition(NodeIndex* out) {
  Depth depth(this);
  if (ErrorCode rc = depth.Check()) return rc;
  return BooleanChain("OR", kOpOr, &Parser::AndCondition, out);
}

// and-condition: not-condition [AND and-condition], built like the OR chain.
ErrorCode Parser::AndCondition(NodeIndex* out) {
  return BooleanChain("AND", kOpAnd, &Parser::NotCondition, out);
}

// A right-leaning chain term {keyword term}: each keyword makes a boolean node
// whose left operand is the term before it and whose right operand is the rest
// of the chain. Built in a loop, so that long flat chains need no deep recursion.
ErrorCode Parser::BooleanChain(const char* keyword, std::uint16_t op,
                               ErrorCode (Parser::*term)(NodeIndex*), NodeIndex* out) {
  NodeIndex first = kNoNode;
  NodeIndex pending = kNoNode;  // boolean node still waiting for its right operand
  for (;;) {
    NodeIndex operand;
    if (ErrorCode rc = (this->*term)(&operand)) return rc;
    NodeIndex link = operand;
    const bool more = TryKeyword(keyword);
    if (more) {
      if (ErrorCode rc = NewBoolean(op, operand, kNoNode, &link)) return rc;
    }
    if (pending == kNoNode) {
      first = link;
    } else {
      N(pending).boolean.right = link;
    }
    if (!more) break;
    pending = link;
  }
  if (fatal_) return fatalCode_;
  *out = first;
  return 0;
}

ErrorCode Parser::NotCondition(NodeIndex* out) {
  if (!TryKeyword("NOT")) return Predicate(out);
  NodeIndex operand;
  if (ErrorCode rc = Predicate(&operand)) return rc;
  return NewBoolean(kOpNot, operand, kNoNode, out);
}

ErrorCode Parser::Predicate(NodeIndex* out) {
  const Mark m = Save();
  if (TrySymbol("(")) {
    NodeIndex inner;
    ErrorCode rc = Condition(&inner);
    if (rc == 0) rc = Symbol(")");
    if (rc == 0) {
      *out = inner;
      return 0;
    }
    if (fatal_) return fatalCode_;
    Restore(m);
  }
  if (TryKeyword("EXISTS")) {
    NodeIndex query;
    ErrorCode rc = Symbol("(");
    if (rc == 0) rc = Keyword("SELECT");
    if (rc == 0) rc = Query(&query);
    if (rc == 0) rc = Symbol(")");
    if (rc == 0) {
      if ((rc = New(NODE_PREDICATE, out)) != 0) return rc;
      PredicateFields& p = N(*out).predicate;
      p.op = kOpExists;
      p.quantifier = kQuantExists;
      p.left = query;
      return 0;
    }
    if (fatal_) return fatalCode_;
    Restore(m);
  }
  return Comparison(out);
}

// expression followed by IS [NOT] NULL, a keyword operator or a comparison.
ErrorCode Parser::Comparison(NodeIndex* out) {
  NodeIndex left;
  if (ErrorCode rc = Expression(&left)) return rc;
  const bool isColumn = N(left).kind == NODE_COLUMN;

  TokenKind kind;
  if (ErrorCode rc = Scan(&kind)) return rc;
  std::uint16_t op = 0;
  std::uint16_t quantifier = kQuantNone;
  NodeIndex right = kNoNode;
  NodeIndex upper = kNoNode;

  if (kind == TOKEN_KEYWORD && isColumn && TokenIs("IS")) {
    op = kOpEqual;
    if (ErrorCode rc = Keyword(nullptr)) return rc;
    if (TokenIs("NOT")) {
      op = kOpNotEqual;
      if (ErrorCode rc = Keyword(nullptr)) return rc;
    }
    if (!TokenIs("NULL")) return Fail(kErrExpectedToken, "NULL");
    if (ErrorCode rc = New(NODE_NULL, &right)) return rc;
  } else if (kind == TOKEN_KEYWORD) {
    bool negated = false;
    if (TokenIs("NOT")) {
      negated = true;
      TokenKind next;
      if (ErrorCode rc = Scan(&next)) return rc;
      if (next != TOKEN_KEYWORD) return Fail(kErrExpectedToken, kKeywordOperators);
    }
    if (TokenIs("BETWEEN")) {
      op = negated ? kOpNotBetween : kOpBetween;
      if (ErrorCode rc = Expression(&right)) return rc;
      if (ErrorCode rc = Keyword("AND")) return rc;
      if (ErrorCode rc = Expression(&upper)) return rc;
    } else if (TokenIs("IN")) {
      op = negated ? kOpNotIn : kOpIn;
      if (ErrorCode rc = Symbol("(")) return rc;
      if (TryKeyword("SELECT")) {
        if (ErrorCode rc = Query(&right)) return rc;
      } else if (ErrorCode rc = ValueList(&right)) {
        return rc;
      }
      if (ErrorCode rc = Symbol(")")) return rc;
    } else if (TokenIs("LIKE")) {
      op = negated ? kOpNotLike : kOpLike;
      if (ErrorCode rc = Pattern(&right)) return rc;
    } else {
      return Fail(kErrExpectedToken, kKeywordOperators);
    }
  } else if (kind == TOKEN_SYMBOL) {
    static const struct {
      const char* symbol;
      std::uint16_t op;
    } kOperators[] = {{"=", kOpEqual}, {"<>", kOpNotEqual},     {"<=", kOpLessEqual},
                      {"<", kOpLess},  {">=", kOpGreaterEqual}, {">", kOpGreater}};
    for (const auto& o : kOperators) {
      if (std::strcmp(token_, o.symbol) == 0) op = o.op;
    }
    if (op == 0) return Fail(kErrExpectedToken, kComparisonOperators);
    if (TryKeyword("ALL")) {
      quantifier = kQuantAll;
    } else if (TryKeyword("ANY")) {
      quantifier = kQuantAny;
    }
    const Mark m = Save();
    if (quantifier != kQuantNone || (TrySymbol("(") && TryKeyword("SELECT"))) {
      // ALL and ANY require a subquery.
      if (quantifier != kQuantNone) {
        if (ErrorCode rc = Symbol("(")) return rc;
        if (ErrorCode rc = Keyword("SELECT")) return rc;
      } else {
        quantifier = kQuantSingleRow;
      }
      if (ErrorCode rc = Query(&right)) return rc;
      if (ErrorCode rc = Symbol(")")) return rc;
    } else {
      if (fatal_) return fatalCode_;
      Restore(m);
      if (ErrorCode rc = Expression(&right)) return rc;
    }
  } else {
    return Fail(kErrExpectedToken, kComparisonOperators);
  }

  if (ErrorCode rc = New(NODE_PREDICATE, out)) return rc;
  PredicateFields& p = N(*out).predicate;
  p.op = op;
  p.quantifier = quantifier;
  p.left = left;
  p.right = right;
  p.upper = upper;
  return 0;
}

// LIKE pattern: a character literal, a parameter marker or USER.
ErrorCode Parser::Pattern(NodeIndex* out) {
  TokenKind kind;
  if (ErrorCode rc = Scan(&kind)) return rc;
  bool taken = false;
  if (ErrorCode rc = LiteralParameterOrUser(kind, out, &taken); rc != 0 || taken) return rc;
  return Fail(kErrExpectedToken, "<string>");
}

}  // namespace rz
