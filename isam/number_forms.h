// Number helpers shared by the stored date and value forms: big-endian integers of
// any length as decimal digits and back, decimal text taken apart into sign, integer
// digits and fraction digits, and the leading number of a text read the way the
// stored text forms expect (blanks first, then digits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rz {

/// Decimal digits of a big-endian integer (no leading zeros, "0" for zero). With
/// isSigned a first byte above 127 makes the value negative (two's complement):
/// *negative is set and the digits are those of the magnitude.
std::string BigEndianDigits(const std::uint8_t* bytes, std::size_t length, bool isSigned,
                            bool* negative);

/// Writes the integer given by its sign and decimal digits into length bytes, high
/// byte first, two's complement when negative. False (out untouched) when the value
/// does not fit: beyond the signed range of length bytes with isSigned, negative or
/// beyond the unsigned range without it.
bool DigitsToBigEndian(bool negative, std::string_view digits, bool isSigned, std::uint8_t* out,
                       std::size_t length);

/// A decimal number taken apart: integer digits without leading zeros (empty for an
/// integer part of 0) and fraction digits as written (trailing zeros kept).
struct DecimalNumber {
  bool negative = false;
  std::string integer;
  std::string fraction;
  bool IsZero() const;
};

/// Parses [blanks][+|-]digits[.digits][(E|e)[+|-]digits][blanks] with at least one
/// mantissa digit and an exponent of at most 400 in size; false otherwise.
bool ParseDecimal(std::string_view text, DecimalNumber* number);

/// The number at the start of text after leading blanks (an optional "-" or "+" when
/// allowSign), as far as the digits go. False when there are no digits or more than
/// 12 of them.
bool LeadingNumber(std::string_view text, bool allowSign, std::int64_t* value);

}  // namespace rz
