// Runs the parser on a copy of a statement held in a heap block of exactly its
// length (no terminating NUL, so a read past the text is caught by the address
// sanitizer) and reports the tree in its text form or the error with argument.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "sql/parse_context.h"
#include "sql/parser.h"
#include "sql/tree_text.h"

namespace rz::test {

struct ParseResult {
  ErrorCode rc = 0;
  std::string tree;  ///< tree text on success, "!code arg" on failure
  std::string text;  ///< the statement text after the parse (the rewrite works in place)
  std::int32_t statementKind = 0;
  ParserState state;  ///< parser flags after the parse
};

/// A parse context as a statement would pass it.
struct StatementFixture {
  std::unique_ptr<ParseContext> stmt = std::make_unique<ParseContext>();
  explicit StatementFixture(std::uint16_t level = 1) { stmt->optimizeOuterJoins = level; }
};

inline ParseResult Parse(const std::string& sql, std::uint16_t level = 1,
                         ParseTree** keep = nullptr) {
  StatementFixture f(level);
  const std::size_t n = sql.size();
  std::unique_ptr<char[]> buffer(new char[n == 0 ? 1 : n]);
  if (n) std::memcpy(buffer.get(), sql.data(), n);
  ParseTree* tree = nullptr;
  ParseResult r;
  r.rc = ParseStatement(f.stmt.get(), nullptr, buffer.get(), n, &tree);
  r.tree = r.rc == 0 ? TreeText(*tree) : "!" + std::to_string(r.rc) + " " + f.stmt->errorArg;
  r.text.assign(buffer.get(), n);
  r.statementKind = f.stmt->statementKind;
  r.state = f.stmt->state;
  if (keep != nullptr && r.rc == 0) {
    *keep = tree;
  } else {
    FreeTree(tree);
  }
  return r;
}

}  // namespace rz::test
