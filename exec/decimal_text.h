// Decimal text: the form in which exact NUMERIC values travel through the driver.
// A value is an optional "-", the integer digits without leading zeros (none at all
// for a zero integer part), and, at a scale above 0, a "." followed by exactly scale
// fraction digits: 0.5 at scale 2 is ".50", zero at scale 0 is the empty text, zero at
// scale 2 is ".00". A negative zero is never produced. This header holds the reading
// of such texts, normalising them to a precision and scale, and their comparison;
// the arithmetic is in exec/decimal_arithmetic.h.
#pragma once

#include <cstddef>
#include <string_view>

#include "resources/messages.h"

namespace rz {

/// The parts of a decimal text, pointing into the text itself.
struct DecimalView {
  bool negative = false;
  /// Integer digits without leading zeros.
  std::string_view intDigits;
  /// Fraction digits as written, trailing zeros included.
  std::string_view fracDigits;
  /// False when the text holds anything but blanks around [+|-]digits[.digits].
  bool valid = true;

  /// True when every digit is 0 (a "-" in front does not make it negative).
  bool IsZero() const;
};

/// Reads a decimal text: blanks around it, an optional sign, digits and at most one
/// ".". A NUL ends the text. The empty text, "." and a lone sign are zero.
DecimalView ViewDecimal(std::string_view text);

/// Writes source as decimal text of the given precision and scale into dest. Leading
/// blanks, a sign and leading zeros are skipped; the number ends at the first
/// character that is neither a digit nor the first "."; a text that starts with
/// anything else is zero. Fraction digits beyond the scale are cut, not rounded.
/// dest may be the source buffer itself (same start): the text is rewritten in place.
/// Returns 0; kErrTruncated when non-zero digits were cut or the fraction did not fit
/// in dest; kErrOutOfRange when the integer digits exceed precision - scale or the
/// sign and integer digits do not fit in dest (dest is then left unwritten).
[[nodiscard]] ErrorCode NormaliseDecimal(std::string_view source, char* dest, std::size_t destSize,
                                         int precision, int scale);

/// Compares the magnitudes of two decimal texts (signs ignored): <0, 0 or >0.
int CompareMagnitude(std::string_view a, std::string_view b);

/// Compares two signed decimal texts by value: <0, 0 or >0. Texts that are not
/// decimal text count by their leading valid part; "-0" equals 0.
int CompareDecimalValues(std::string_view a, std::string_view b);

/// Compares two decimal texts with a comparison operator (1 "=", 2 "<>", 3 "<=",
/// 4 "<", 5 ">=", 6 ">") and stores 1.0 (true) or 0.0 (false) in *result.
/// kErrInternal for another operator or a text that is not decimal text.
[[nodiscard]] ErrorCode CompareDecimal(double* result, std::string_view left, int op,
                                       std::string_view right);

}  // namespace rz
