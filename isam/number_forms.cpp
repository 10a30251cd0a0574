// Big-endian integers are converted digit by digit (multiply by 256 and add, or long
// division by 256) so that fields of any length convert exactly; decimal text is
// kept as digit strings so that no value passes through a double.
#include "isam/number_forms.h"

#include <vector>

namespace rz {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

/// digits = digits * 256 + add, digits kept least significant first.
void MultiplyAdd(std::vector<int>* digits, int add) {
  // Each decimal digit becomes digit * 256 + carry. For example, 25 (digits {5,2}) with add 3
  // gives 1283, which is digit 3 with carry 128, then 640, which is digit 0 with carry 64; the
  // carry is pushed as digits 4 and 6, giving 6403 = 25 * 256 + 3.
  int carry = add;
  for (int& d : *digits) {
    const int v = d * 256 + carry;
    d = v % 10;
    carry = v / 10;
  }
  while (carry > 0) {
    digits->push_back(carry % 10);
    carry /= 10;
  }
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

// This is only correct because ParseDecimal strips leading zeros, which leaves the integer part of
// a zero empty.
bool DecimalNumber::IsZero() const {
  if (!integer.empty()) return false;
  for (char c : fraction) {
    if (c != '0') return false;
  }
  return true;
}

// A signed field whose first byte is above 127 is read through its inverted bytes. For example, FF
// FE inverts to 00 01, which is 1; adding one gives magnitude 2, and *negative is set.
std::string BigEndianDigits(const std::uint8_t* bytes, std::size_t length, bool isSigned,
                            bool* negative) {
  *negative = isSigned && length > 0 && bytes[0] > 127;
  std::vector<int> digits;  // least significant first
  for (std::size_t i = 0; i < length; ++i) {
    MultiplyAdd(&digits, *negative ? static_cast<std::uint8_t>(~bytes[i]) : bytes[i]);
  }
  if (*negative) {
    // The inverted bits give magnitude - 1.
    std::size_t i = 0;
    // Adds one in decimal: trailing 9s become 0 and carry; if every digit was 9, a new leading 1
    // is appended.
    for (; i < digits.size() && digits[i] == 9; ++i) digits[i] = 0;
    if (i == digits.size()) {
      digits.push_back(1);
    } else {
      ++digits[i];
    }
  }
  while (!digits.empty() && digits.back() == 0) digits.pop_back();
  // A zero-length field or all-zero bytes yield "0".
  if (digits.empty()) return "0";
  std::string text;
  text.reserve(digits.size());
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) text += static_cast<char>('0' + *it);
  return text;
}

bool DigitsToBigEndian(bool negative, std::string_view digits, bool isSigned, std::uint8_t* out,
                       std::size_t length) {
  std::vector<int> rest;  // most significant first
  for (char c : digits) {
    if (!IsDigit(c)) return false;
    // Leading zeros are skipped, so rest is empty exactly when the value is zero.
    if (!rest.empty() || c != '0') rest.push_back(c - '0');
  }
  // Zero is never negative, so "-0" writes zero bytes even into an unsigned field.
  if (rest.empty()) negative = false;
  if (negative && !isSigned) return false;
  std::vector<std::uint8_t> bytes(length, 0);
  // Fills bytes from the right and stops once the quotient is exhausted, leaving the higher bytes
  // zero. For example, 300 divided by 256 gives remainder 44 and quotient 1, so the field ends 01
  // 2C.
  for (std::size_t i = length; i-- > 0 && !rest.empty();) {
    // Long division by 256; the remainder is the next byte from the right.
    std::vector<int> quotient;
    int remainder = 0;
    for (int d : rest) {
      remainder = remainder * 10 + d;
      const int q = remainder / 256;
      remainder %= 256;
      if (!quotient.empty() || q != 0) quotient.push_back(q);
    }
    bytes[i] = static_cast<std::uint8_t>(remainder);
    rest = std::move(quotient);
  }
  if (!rest.empty()) return false;  // more bytes than the field has
  // A set top bit is allowed only for the most negative value; in one byte, -128 (0x80) passes but
  // +128 fails.
  if (isSigned && length > 0 && bytes[0] > 127) {
    // Only the magnitude 2^(8*length-1) of a negative value may use the top bit.
    bool lowestNegative = negative && bytes[0] == 0x80;
    for (std::size_t i = 1; lowestNegative && i < length; ++i) lowestNegative = bytes[i] == 0;
    if (!lowestNegative) return false;
  }
  if (negative) {
    // Two's complement: invert every byte, then add one, carrying from the rightmost byte
    // leftward.
    for (auto& b : bytes) b = static_cast<std::uint8_t>(~b);
    for (std::size_t i = length; i-- > 0;) {
      if (++bytes[i] != 0) break;
    }
  }
  for (std::size_t i = 0; i < length; ++i) out[i] = bytes[i];
  return true;
}

// Blanks are trimmed; the text must be fully consumed as an optional sign, digits with at most one
// point, and an optional exponent. The fraction keeps its trailing zeros.
bool ParseDecimal(std::string_view text, DecimalNumber* number) {
  text = TrimBlanks(text);
  DecimalNumber result;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    result.negative = text[i] == '-';
    ++i;
  }
  std::string mantissa;
  std::size_t pointAt = std::string::npos;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      mantissa += text[i];
    } else if (text[i] == '.' && pointAt == std::string::npos) {
      pointAt = mantissa.size();
    } else {
      break;
    }
  }
  if (mantissa.empty()) return false;
  if (pointAt == std::string::npos) pointAt = mantissa.size();
  long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool exponentNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponentNegative = text[i] == '-';
      ++i;
    }
    // An exponent marker without digits after it, as in "1e" or "1e+", fails.
    if (i == text.size() || !IsDigit(text[i])) return false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      exponent = exponent * 10 + (text[i] - '0');
      // The exponent is capped at 400 so that the zero padding added below stays bounded.
      if (exponent > 400) return false;
    }
    if (exponentNegative) exponent = -exponent;
  }
  if (i != text.size()) return false;
  // Move the decimal point by the exponent.
  const long point = static_cast<long>(pointAt) + exponent;
  const long size = static_cast<long>(mantissa.size());
  // For example, "5e-2" gives mantissa "5" and point -1, hence fraction "05"; "1.5e2" gives point
  // 3, so the integer is "150".
  if (point <= 0) {
    result.fraction = std::string(static_cast<std::size_t>(-point), '0') + mantissa;
  } else if (point >= size) {
    result.integer = mantissa + std::string(static_cast<std::size_t>(point - size), '0');
  } else {
    result.integer = mantissa.substr(0, static_cast<std::size_t>(point));
    result.fraction = mantissa.substr(static_cast<std::size_t>(point));
  }
  const std::size_t firstNonZero = result.integer.find_first_not_of('0');
  result.integer.erase(0, firstNonZero == std::string::npos ? result.integer.size() : firstNonZero);
  *number = std::move(result);
  return true;
}

// Reads at most 12 digits after any leading blanks and ignores whatever follows them, so
// "2024-05-01" yields 2024; a sign is accepted only with allowSign.
bool LeadingNumber(std::string_view text, bool allowSign, std::int64_t* value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (allowSign && i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t v = 0;
  int count = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    if (++count > 12) return false;
    v = v * 10 + (text[i] - '0');
  }
  if (count == 0) return false;
  *value = negative ? -v : v;
  return true;
}

}  // namespace rz
