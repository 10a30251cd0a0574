// Reading, normalising and comparing decimal texts. Comparison works on the digits as
// written, so texts of any length compare exactly; normalising rewrites a text to the
// precision and scale of its column or parameter, cutting surplus fraction digits.
#include "exec/decimal_text.h"

#include <algorithm>
#include <cstring>

namespace rz {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int Sign(int v) {
  return (v > 0) - (v < 0);
}

// Orders magnitudes without converting them. Because ViewDecimal drops leading zeros, more integer
// digits means a larger number, equal lengths compare digit by digit, and the shorter fraction is
// padded with '0'. For example, 9 against 10 gives -1 on length, and 12.5 against 12.50 gives 0.
int CompareMagnitudeViews(const DecimalView& a, const DecimalView& b) {
  if (a.intDigits.size() != b.intDigits.size()) {
    return a.intDigits.size() < b.intDigits.size() ? -1 : 1;
  }
  // string_view::compare may return any negative or positive value; Sign clamps it to -1 or 1.
  if (const int c = a.intDigits.compare(b.intDigits); c != 0) return Sign(c);
  const std::size_t n = std::max(a.fracDigits.size(), b.fracDigits.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = i < a.fracDigits.size() ? a.fracDigits[i] : '0';
    const char y = i < b.fracDigits.size() ? b.fracDigits[i] : '0';
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// A minus sign on a zero is ignored, so -0.00 equals 0. Two negatives compare with their
// magnitudes swapped: -3 < -2 because 3 > 2.
int CompareSignedViews(const DecimalView& a, const DecimalView& b) {
  const bool aNegative = a.negative && !a.IsZero();
  const bool bNegative = b.negative && !b.IsZero();
  if (!aNegative && !bNegative) return CompareMagnitudeViews(a, b);
  if (!aNegative) return 1;
  if (!bNegative) return -1;
  return CompareMagnitudeViews(b, a);
}

}  // namespace

// Leading zeros are already dropped from intDigits, so any integer digit left is non-zero and only
// the fraction needs scanning.
bool DecimalView::IsZero() const {
  if (!intDigits.empty()) return false;
  for (const char c : fracDigits) {
    if (c != '0') return false;
  }
  return true;
}

DecimalView ViewDecimal(std::string_view text) {
  DecimalView view;
  std::size_t i = 0;
  const auto atEnd = [&](std::size_t k) { return k >= text.size() || text[k] == '\0'; };
  while (!atEnd(i) && text[i] == ' ') ++i;
  if (!atEnd(i) && (text[i] == '-' || text[i] == '+')) {
    view.negative = text[i] == '-';
    ++i;
  }
  while (!atEnd(i) && text[i] == '0') ++i;
  // Leading zeros were skipped before this start, so 007.5 yields intDigits 7.
  std::size_t start = i;
  while (!atEnd(i) && IsDigit(text[i])) ++i;
  view.intDigits = text.substr(start, i - start);
  if (!atEnd(i) && text[i] == '.') {
    start = ++i;
    while (!atEnd(i) && IsDigit(text[i])) ++i;
    view.fracDigits = text.substr(start, i - start);
  }
  while (!atEnd(i) && text[i] == ' ') ++i;
  // Anything but trailing blanks before the end, such as the e in 1e5, marks the view invalid.
  view.valid = atEnd(i);
  return view;
}

ErrorCode NormaliseDecimal(std::string_view source, char* dest, std::size_t destSize, int precision,
                           int scale) {
  if (scale < 0) scale = 0;
  // Read the number: blanks, sign, leading zeros, integer digits, fraction digits.
  std::size_t i = 0;
  const auto atEnd = [&](std::size_t k) { return k >= source.size() || source[k] == '\0'; };
  while (!atEnd(i) && source[i] == ' ') ++i;
  bool negative = false;
  if (!atEnd(i) && (source[i] == '-' || source[i] == '+')) {
    negative = source[i] == '-';
    ++i;
  }
  while (!atEnd(i) && source[i] == '0') ++i;
  const std::size_t intStart = i;
  while (!atEnd(i) && IsDigit(source[i])) ++i;
  const std::size_t intLength = i - intStart;
  std::size_t fracStart = i;
  std::size_t fracLength = 0;
  if (!atEnd(i) && source[i] == '.') {
    fracStart = ++i;
    while (!atEnd(i) && IsDigit(source[i])) ++i;
    fracLength = i - fracStart;
  }
  while (fracLength > 0 && source[fracStart + fracLength - 1] == '0') --fracLength;

  // Trailing zeros were trimmed first, so cutting only zeros is not reported. 1.2300 at scale 2
  // keeps .23 quietly, while 1.234 at scale 2 keeps 1.23 and reports kErrTruncated.
  bool truncated = false;
  std::size_t keptFrac = fracLength;
  if (fracLength > static_cast<std::size_t>(scale)) {
    keptFrac = static_cast<std::size_t>(scale);
    truncated = true;
  }
  // Integer room is precision minus scale. At precision 5 and scale 2, 123.4 passes and 1234 is
  // out of range.
  if (static_cast<long>(intLength) > static_cast<long>(precision) - scale) return kErrOutOfRange;
  if (destSize == 0) return kErrTruncated;
  const std::size_t head = (negative ? 1 : 0) + intLength;
  // The sign, the integer digits and the NUL must fit before anything is written, so an
  // out-of-range result leaves dest unwritten.
  if (head + 1 > destSize) return kErrOutOfRange;

  // Write left to right. Every character is read from the source at or after the
  // place it is written to, so the rewrite also works in place.
  std::size_t pos = 0;
  if (negative) dest[pos++] = '-';
  for (std::size_t k = 0; k < intLength; ++k) dest[pos++] = source[intStart + k];
  if (scale > 0) {
    // The fraction is started only with room for the point, one digit and the NUL. Each further
    // digit keeps a byte free for the NUL, and missing places up to the scale are filled with '0'.
    if (pos + 2 < destSize) {
      dest[pos++] = '.';
      for (std::size_t k = 0; k < static_cast<std::size_t>(scale); ++k) {
        if (pos + 1 >= destSize) {
          truncated = true;
          break;
        }
        dest[pos++] = k < keptFrac ? source[fracStart + k] : '0';
      }
    } else {
      truncated = true;
    }
  }
  dest[pos] = '\0';

  // A negative value whose written digits are all zero loses its sign: -0.001 cut to scale 2 is
  // written -.00 and becomes .00. The memmove of pos bytes includes the NUL.
  if (negative) {
    bool zero = true;
    for (std::size_t k = 1; k < pos && zero; ++k) zero = dest[k] == '0' || dest[k] == '.';
    if (zero) std::memmove(dest, dest + 1, pos);
  }
  return truncated ? kErrTruncated : ErrorCode{};
}

int CompareMagnitude(std::string_view a, std::string_view b) {
  return CompareMagnitudeViews(ViewDecimal(a), ViewDecimal(b));
}

int CompareDecimalValues(std::string_view a, std::string_view b) {
  return CompareSignedViews(ViewDecimal(a), ViewDecimal(b));
}

ErrorCode CompareDecimal(double* result, std::string_view left, int op, std::string_view right) {
  const DecimalView a = ViewDecimal(left);
  const DecimalView b = ViewDecimal(right);
  // Invalid texts are rejected here. CompareMagnitude and CompareDecimalValues compare whatever
  // ViewDecimal read, even when it is invalid.
  if (!a.valid || !b.valid) return kErrInternal;
  const int order = CompareSignedViews(a, b);
  bool truth = false;
  switch (op) {
    case 1:
      truth = order == 0;
      break;
    case 2:
      truth = order != 0;
      break;
    case 3:
      truth = order <= 0;
      break;
    case 4:
      truth = order < 0;
      break;
    case 5:
      truth = order >= 0;
      break;
    case 6:
      truth = order > 0;
      break;
    default:
      return kErrInternal;
  }
  *result = truth ? 1.0 : 0.0;
  return 0;
}

}  // namespace rz
