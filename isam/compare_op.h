// The comparison codes shared by the storage layer's key restrictions and the
// SQL layer's predicate nodes, so that a predicate's operator is the restriction's
// comparison without translation.
#pragma once

#include <cstdint>

namespace rz {

/// Comparison codes.
enum CompareOp : std::uint16_t {
  kOpEqual = 1,
  kOpNotEqual = 2,
  kOpLessEqual = 3,
  kOpLess = 4,
  kOpGreaterEqual = 5,
  kOpGreater = 6,
};

/// The comparison that holds with the operands swapped: <= and >=, < and >
/// trade places; the others stay.
constexpr std::uint16_t MirrorOp(std::uint16_t op) {
  switch (op) {
    case kOpLessEqual:
      return kOpGreaterEqual;
    case kOpLess:
      return kOpGreater;
    case kOpGreaterEqual:
      return kOpLessEqual;
    case kOpGreater:
      return kOpLess;
    default:
      return op;
  }
}

}  // namespace rz
