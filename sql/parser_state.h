// Per-statement parser state kept in the statement record: the flags of the
// outer-join optimisation and the first table's correlation name.
#pragma once

#include <cstdint>

namespace rz {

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

}  // namespace rz
