// Small helpers shared by comparison and arithmetic: a whole number written as
// decimal text, so that it meets an exact NUMERIC operand without going through
// a double.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace rz {

/// Room for the decimal text of any whole number a double holds.
inline constexpr std::size_t kIntegerTextSize = 320;

/// The whole number as decimal text ("%.0f"); zero is the empty text, as in
/// decimal text. buffer has kIntegerTextSize bytes.
inline std::string_view IntegerText(double value, char* buffer) {
  if (value == 0.0) {
    buffer[0] = '\0';
    return {};
  }
  const int n = std::snprintf(buffer, kIntegerTextSize, "%.0f", value);
  return {buffer, n < 0 ? 0 : static_cast<std::size_t>(n)};
}

}  // namespace rz
