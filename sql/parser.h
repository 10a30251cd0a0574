// The statement parser: turns the text of one SQL statement into a parse tree.
#pragma once

#include <cstddef>

#include "resources/messages.h"
#include "sql/parse_tree.h"

namespace rz {

struct ParseContext;
struct IsamSession;

/// Deepest nesting of parentheses, subqueries and joins the parser accepts; a
/// deeper statement is refused with 1001 rather than exhausting the stack.
inline constexpr int kMaxParseDepth = 200;

/// Parses `length` bytes of `text` (not NUL-terminated; a NUL byte also ends it)
/// into a new tree whose header holds `session` and the root statement. The text
/// is not copied; the outer-join optimisation may rewrite it in place without
/// changing its length, so callers pass their own copy of an application's text.
/// Sets ctx->statementKind while parsing and uses ctx->state for its flags and
/// ctx->optimizeOuterJoins for the outer-join level. On failure *tree is null,
/// the partial tree is freed and ctx->errorArg holds the message argument.
[[nodiscard]] ErrorCode ParseStatement(ParseContext* ctx, IsamSession* session, char* text,
                                       std::size_t length, ParseTree** tree);

}  // namespace rz
