// Text to double and double to text. Parsing is done by hand so that the digits are
// summed and scaled exactly as the driver has always done it (value * 10 + digit,
// then repeated steps of 10.0); formatting uses std::to_chars, which writes the same
// digits as printf's "%f" and "%E" in the C locale whatever locale the host
// application has set.
#include "exec/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace rz {
namespace {

constexpr std::ptrdiff_t kNts = -3;
// Exponents and fraction counts saturate here: a finite non-zero double reaches
// infinity or zero within a few hundred steps of 10.
constexpr long kExponentLimit = 1000000;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

/// Writes the "%lf" text of value into buffer (at least 400 bytes) with trailing
/// fraction zeros removed; returns its length.
std::size_t FixedText(double value, char* buffer, std::size_t size) {
  const auto result = std::to_chars(buffer, buffer + size - 1, value, std::chars_format::fixed, 6);
  std::size_t length = static_cast<std::size_t>(result.ptr - buffer);
  buffer[length] = '\0';
  if (std::memchr(buffer, '.', length) != nullptr) {
    while (length > 0 && buffer[length - 1] == '0') --length;
    if (length > 0 && buffer[length - 1] == '.') --length;
    buffer[length] = '\0';
  }
  return length;
}

/// Writes the "%lE" text of value (d.ddddddE+dd) into buffer; returns its length.
std::size_t ExponentText(double value, char* buffer, std::size_t size) {
  const auto result =
      std::to_chars(buffer, buffer + size - 1, value, std::chars_format::scientific, 6);
  const std::size_t length = static_cast<std::size_t>(result.ptr - buffer);
  buffer[length] = '\0';
  for (std::size_t i = 0; i < length; ++i) {
    if (buffer[i] >= 'a' && buffer[i] <= 'z') buffer[i] = static_cast<char>(buffer[i] - 32);
  }
  return length;
}

}  // namespace

ErrorCode ParseNumber(const char* text, std::ptrdiff_t length, bool integerTarget, double minimum,
                      double maximum, double* value) {
  std::size_t n = 0;
  if (text != nullptr && length == kNts) {
    n = std::strlen(text);
  } else if (text != nullptr && length > 0) {
    n = static_cast<std::size_t>(length);
  }
  const auto atEnd = [&](std::size_t k) { return k >= n || text[k] == '\0'; };
  std::size_t i = 0;
  while (!atEnd(i) && text[i] == ' ') ++i;
  bool negative = false;
  if (!atEnd(i) && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  double mantissa = 0.0;
  bool mantissaDigits = false;
  bool point = false;
  bool fractionNonZero = false;
  long fractionDigits = 0;
  long exponent = 0;
  while (!atEnd(i) && text[i] != ' ') {
    const char c = text[i];
    if (IsDigit(c)) {
      mantissa = mantissa * 10.0 + (c - '0');
      mantissaDigits = true;
      if (point) {
        if (fractionDigits < kExponentLimit) ++fractionDigits;
        if (c != '0') fractionNonZero = true;
      }
      ++i;
    } else if (c == '.' && !point) {
      point = true;
      ++i;
    } else if ((c == 'E' || c == 'e') && mantissaDigits) {
      ++i;
      bool exponentNegative = false;
      if (!atEnd(i) && (text[i] == '+' || text[i] == '-')) exponentNegative = text[i++] == '-';
      if (atEnd(i) || !IsDigit(text[i])) return kErrAssignment;
      while (!atEnd(i) && IsDigit(text[i])) {
        if (exponent < kExponentLimit) exponent = exponent * 10 + (text[i] - '0');
        ++i;
      }
      if (exponentNegative) exponent = -exponent;
      break;
    } else {
      return kErrAssignment;
    }
  }
  while (!atEnd(i)) {
    if (text[i++] != ' ') return kErrAssignment;
  }

  double v = mantissa;
  const long steps = exponent - fractionDigits;
  for (long k = 0; k < steps && v != 0.0 && std::isfinite(v); ++k) v *= 10.0;
  for (long k = 0; k < -steps && v != 0.0 && std::isfinite(v); ++k) v /= 10.0;
  if (negative && v != 0.0) v = -v;

  *value = v;
  if (v < minimum || v > maximum) return kErrOutOfRange;
  if (integerTarget && (fractionNonZero || (std::isfinite(v) && v != std::trunc(v)))) {
    return kErrTruncated;
  }
  return 0;
}

int FormatDouble(double value, bool exponentAllowed, char* dest, std::size_t destSize) {
  char fixed[400];
  const std::size_t fixedLength = FixedText(value, fixed, sizeof fixed);
  for (;;) {
    if (fixedLength < destSize) {
      const bool readsZero = std::strcmp(fixed, "0") == 0 || std::strcmp(fixed, "-0") == 0;
      if (!(readsZero && value != 0.0 && exponentAllowed)) {
        std::memcpy(dest, fixed, fixedLength + 1);
        return 0;
      }
    } else if (!exponentAllowed) {
      std::memcpy(dest, fixed, destSize);
      return 1;
    }
    char scientific[64];
    const std::size_t scientificLength = ExponentText(value, scientific, sizeof scientific);
    if (scientificLength < destSize) {
      std::memcpy(dest, scientific, scientificLength + 1);
      return 0;
    }
    exponentAllowed = false;  // start again with the plain text
  }
}

}  // namespace rz
