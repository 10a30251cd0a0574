// What the parser needs from the statement it parses for, and what it gives
// back besides the tree: the outer-join optimisation level, the flags of the
// outer-join rewrite that live from one statement to the next, the kind of the
// statement parsed, the statement settings that analysis and planning read, and
// the argument of the message of a failed parse, analysis or plan. The
// statement keeps one context for its whole life.
#pragma once

#include <cstdint>

#include "resources/messages.h"

namespace rz {

/// Flags of the outer-join optimisation and the first table's correlation name,
/// under the names the design gives them.
// NOLINTBEGIN(readability-identifier-naming)
struct ParserState {
  std::uint32_t OjRewritten = 0;
  std::uint32_t OjSecondPass = 0;
  std::uint32_t OjEscapeSeen = 0;
  std::uint32_t OjBlocked = 0;
  std::uint32_t OrderBySeen = 0;
  std::uint32_t OjPending = 0;
  /// Correlation name of the first table of the FROM clause.
  char FirstTableName[129] = {};
};
// NOLINTEND(readability-identifier-naming)

struct ParseContext {
  /// Outer-join optimisation level (from KVK_OPTIMIZE_OJ); 0 turns it off.
  std::uint16_t optimizeOuterJoins = 1;
  ParserState state;
  /// Node kind of the statement being parsed (NODE_SELECT ...), set while parsing.
  std::int32_t statementKind = 0;
  /// ODBC version of the environment: 2 gives date, time and timestamp values
  /// the type codes 9, 10 and 11; 3 the codes 91, 92 and 93. Read by analysis.
  std::uint32_t odbcVersion = 2;
  /// SQL_CONCURRENCY of the statement: 1 (read-only) opens the tables of a
  /// SELECT read-only. Read by analysis.
  std::uint16_t concurrency = 1;
  /// SQL_CURSOR_TYPE of the statement: only a forward-only cursor (0) lets the
  /// planner reorder a FROM list for ORDER BY. Read by planning.
  std::uint16_t cursorType = 0;
  /// Text that replaces the trailing "%s" of the message of a failed parse.
  char errorArg[kErrorArgSize] = {};
};

}  // namespace rz
