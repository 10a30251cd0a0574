// Exact arithmetic on decimal text (exec/decimal_text.h). Results keep the shape of
// decimal text without being padded to a scale: a sum or difference has as many
// fraction digits as the longer fraction of its operands, a product the sum of both
// operands' fraction digits, a quotient exactly the requested scale, cut, not rounded.
// The integer part never has leading zeros and a negative zero is never written.
//
// Every routine reads its operands before it writes, so the destination may be one of
// the operands' own buffers. Work space is a fixed area on the stack: nothing is
// allocated, and no scratch buffers are needed.
//
// Results that do not fit the destination: when the sign and integer digits do not
// fit, the result is kErrOutOfRange and the destination is left unwritten; when only
// fraction digits do not fit, they are cut and the result is kErrTruncated.
#pragma once

#include <cstddef>
#include <string_view>

#include "resources/messages.h"

namespace rz {

/// Most digits an operand may carry (integer digits without leading zeros plus
/// fraction digits), and the largest scale of a quotient; beyond it kErrOutOfRange.
inline constexpr int kMaxDecimalDigits = 128;

/// Unsigned routines: the operands' signs are ignored and their magnitudes used.
/// kErrInternal when an operand is not decimal text.
///
/// |a| + |b|.
[[nodiscard]] ErrorCode DecimalAdd(std::string_view a, std::string_view b, char* dest,
                                   std::size_t destSize);
/// |a| - |b|; when |a| < |b| the operands are swapped and a "-" written in front.
[[nodiscard]] ErrorCode DecimalSubtract(std::string_view a, std::string_view b, char* dest,
                                        std::size_t destSize);
/// |a| * |b|.
[[nodiscard]] ErrorCode DecimalMultiply(std::string_view a, std::string_view b, char* dest,
                                        std::size_t destSize);
/// |a| / |b| cut after scale fraction digits; kErrDivisionByZero (dest unwritten)
/// when b is zero or empty.
[[nodiscard]] ErrorCode DecimalDivide(std::string_view a, std::string_view b, int scale, char* dest,
                                      std::size_t destSize);

/// Applies an arithmetic operator to signed decimal texts and writes the result into
/// result: 13 unary minus (right unused), 14 "+", 15 "-", 16 "*", 17 "/" (cut after
/// scale fraction digits; scale is the result's scale and is used by "/" only).
/// kErrDivisionByZero for a zero divisor (result unwritten); kErrInternal for another
/// operator or an operand that is not decimal text.
[[nodiscard]] ErrorCode DecimalArithmetic(char* result, std::size_t resultSize,
                                          std::string_view left, int op, std::string_view right,
                                          int scale);

}  // namespace rz
