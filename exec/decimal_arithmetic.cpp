// Exact decimal arithmetic. Operands are read into digit arrays on the stack, computed
// on with schoolbook addition, subtraction, multiplication and long division, and
// written back as decimal text. Long division produces one quotient digit per place
// of the dividend by repeated subtraction, so the quotient is cut, never rounded.
#include "exec/decimal_arithmetic.h"

#include <algorithm>
#include <cstring>

#include "exec/decimal_text.h"

namespace rz {
namespace {

constexpr int kWorkDigits = 4 * kMaxDecimalDigits;

/// A number as digit values, most significant first; the last fracCount digits are
/// the fraction. count is never below fracCount.
struct Digits {
  unsigned char d[kWorkDigits];
  int count = 0;
  int fracCount = 0;
  bool negative = false;
};

ErrorCode Load(std::string_view text, Digits* out) {
  const DecimalView view = ViewDecimal(text);
  if (!view.valid) return kErrInternal;
  const std::size_t total = view.intDigits.size() + view.fracDigits.size();
  if (total > static_cast<std::size_t>(kMaxDecimalDigits)) return kErrOutOfRange;
  int k = 0;
  for (const char c : view.intDigits) out->d[k++] = static_cast<unsigned char>(c - '0');
  for (const char c : view.fracDigits) out->d[k++] = static_cast<unsigned char>(c - '0');
  out->count = k;
  out->fracCount = static_cast<int>(view.fracDigits.size());
  out->negative = view.negative;
  return 0;
}

/// The digit of x at the power of ten p (0 units, -1 tenths); 0 outside its digits.
int DigitAt(const Digits& x, int p) {
  const int index = x.count - x.fracCount - 1 - p;
  return index >= 0 && index < x.count ? x.d[index] : 0;
}

bool IsZero(const Digits& x) {
  for (int k = 0; k < x.count; ++k) {
    if (x.d[k] != 0) return false;
  }
  return true;
}

int CompareMagnitudes(const Digits& a, const Digits& b) {
  const int high = std::max(a.count - a.fracCount, b.count - b.fracCount);
  const int low = -std::max(a.fracCount, b.fracCount);
  for (int p = high - 1; p >= low; --p) {
    const int x = DigitAt(a, p);
    const int y = DigitAt(b, p);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

void AddMagnitudes(const Digits& a, const Digits& b, Digits* r) {
  const int frac = std::max(a.fracCount, b.fracCount);
  const int places = std::max(a.count - a.fracCount, b.count - b.fracCount) + 1;
  r->count = places + frac;
  r->fracCount = frac;
  int carry = 0;
  for (int p = -frac; p < places; ++p) {
    const int sum = DigitAt(a, p) + DigitAt(b, p) + carry;
    r->d[places - 1 - p] = static_cast<unsigned char>(sum % 10);
    carry = sum / 10;
  }
}

/// a - b for |a| >= |b|.
void SubtractMagnitudes(const Digits& a, const Digits& b, Digits* r) {
  const int frac = std::max(a.fracCount, b.fracCount);
  const int places = std::max(a.count - a.fracCount, b.count - b.fracCount);
  r->count = places + frac;
  r->fracCount = frac;
  int borrow = 0;
  for (int p = -frac; p < places; ++p) {
    int diff = DigitAt(a, p) - DigitAt(b, p) - borrow;
    borrow = diff < 0 ? 1 : 0;
    if (diff < 0) diff += 10;
    r->d[places - 1 - p] = static_cast<unsigned char>(diff);
  }
}

/// Signed difference of two magnitudes: swapped, with a "-", when |a| < |b|.
void SignedDifference(const Digits& a, const Digits& b, Digits* r) {
  if (CompareMagnitudes(a, b) < 0) {
    SubtractMagnitudes(b, a, r);
    r->negative = true;
  } else {
    SubtractMagnitudes(a, b, r);
    r->negative = false;
  }
}

void MultiplyMagnitudes(const Digits& a, const Digits& b, Digits* r) {
  const int n = a.count + b.count;
  unsigned cells[kWorkDigits] = {};
  for (int i = 0; i < a.count; ++i) {
    if (a.d[i] == 0) continue;
    for (int j = 0; j < b.count; ++j) cells[i + j + 1] += unsigned{a.d[i]} * b.d[j];
  }
  unsigned carry = 0;
  for (int k = n - 1; k >= 0; --k) {
    const unsigned v = cells[k] + carry;
    r->d[k] = static_cast<unsigned char>(v % 10);
    carry = v / 10;
  }
  r->count = n;
  r->fracCount = a.fracCount + b.fracCount;
}

/// a / b cut after scale fraction digits. The quotient is floor(A * 10^e / B) for the
/// digit strings A and B with e = scale + fraction digits of b - fraction digits of a;
/// a negative e moves the power of ten to the divisor.
ErrorCode DivideMagnitudes(const Digits& a, const Digits& b, int scale, Digits* r) {
  int bStart = 0;
  while (bStart < b.count && b.d[bStart] == 0) ++bStart;
  if (bStart == b.count) return kErrDivisionByZero;
  if (scale < 0) scale = 0;
  if (scale > kMaxDecimalDigits) return kErrOutOfRange;

  const int e = scale + b.fracCount - a.fracCount;
  const int dividendLength = a.count + std::max(e, 0);
  const int divisorLength = b.count - bStart + std::max(-e, 0);
  unsigned char divisor[2 * kMaxDecimalDigits];
  std::memset(divisor, 0, static_cast<std::size_t>(divisorLength));
  std::memcpy(divisor, b.d + bStart, static_cast<std::size_t>(b.count - bStart));

  // The running remainder has one place more than the divisor and stays below it.
  unsigned char rest[2 * kMaxDecimalDigits + 1];
  std::memset(rest, 0, static_cast<std::size_t>(divisorLength) + 1);
  const auto restBelowDivisor = [&] {
    if (rest[0] != 0) return false;
    return std::memcmp(rest + 1, divisor, static_cast<std::size_t>(divisorLength)) < 0;
  };
  for (int k = 0; k < dividendLength; ++k) {
    std::memmove(rest, rest + 1, static_cast<std::size_t>(divisorLength));
    rest[divisorLength] = k < a.count ? a.d[k] : 0;
    unsigned char q = 0;
    while (!restBelowDivisor()) {
      int borrow = 0;
      for (int i = divisorLength; i >= 0; --i) {
        int diff = rest[i] - (i > 0 ? divisor[i - 1] : 0) - borrow;
        borrow = diff < 0 ? 1 : 0;
        rest[i] = static_cast<unsigned char>(diff < 0 ? diff + 10 : diff);
      }
      ++q;
    }
    r->d[k] = q;
  }
  r->count = dividendLength;
  r->fracCount = scale;
  return 0;
}

/// Writes r as decimal text: no leading zeros in the integer part, no negative zero.
ErrorCode Write(const Digits& r, char* dest, std::size_t destSize) {
  const int intCount = r.count - r.fracCount;
  int first = 0;
  while (first < intCount && r.d[first] == 0) ++first;
  const std::size_t intLength = static_cast<std::size_t>(intCount - first);
  bool sign = r.negative;
  const std::size_t head = (sign ? 1 : 0) + intLength;
  if (head + 1 > destSize) return kErrOutOfRange;

  bool truncated = false;
  std::size_t fracLength = static_cast<std::size_t>(r.fracCount);
  if (fracLength > 0 && head + fracLength + 2 > destSize) {
    truncated = true;
    fracLength = destSize >= head + 3 ? destSize - head - 2 : 0;
  }
  if (sign && intLength == 0) {
    sign = false;
    for (std::size_t k = 0; k < fracLength; ++k) {
      if (r.d[intCount + static_cast<int>(k)] != 0) sign = true;
    }
  }

  std::size_t pos = 0;
  if (sign) dest[pos++] = '-';
  for (int k = first; k < intCount; ++k) dest[pos++] = static_cast<char>('0' + r.d[k]);
  if (fracLength > 0) {
    dest[pos++] = '.';
    for (std::size_t k = 0; k < fracLength; ++k) {
      dest[pos++] = static_cast<char>('0' + r.d[intCount + static_cast<int>(k)]);
    }
  }
  dest[pos] = '\0';
  return truncated ? kErrTruncated : ErrorCode{};
}

ErrorCode LoadPair(std::string_view a, std::string_view b, Digits* x, Digits* y) {
  if (const ErrorCode rc = Load(a, x); rc != 0) return rc;
  return Load(b, y);
}

}  // namespace

ErrorCode DecimalAdd(std::string_view a, std::string_view b, char* dest, std::size_t destSize) {
  Digits x, y, r;
  if (const ErrorCode rc = LoadPair(a, b, &x, &y); rc != 0) return rc;
  AddMagnitudes(x, y, &r);
  return Write(r, dest, destSize);
}

ErrorCode DecimalSubtract(std::string_view a, std::string_view b, char* dest,
                          std::size_t destSize) {
  Digits x, y, r;
  if (const ErrorCode rc = LoadPair(a, b, &x, &y); rc != 0) return rc;
  SignedDifference(x, y, &r);
  return Write(r, dest, destSize);
}

ErrorCode DecimalMultiply(std::string_view a, std::string_view b, char* dest,
                          std::size_t destSize) {
  Digits x, y, r;
  if (const ErrorCode rc = LoadPair(a, b, &x, &y); rc != 0) return rc;
  MultiplyMagnitudes(x, y, &r);
  return Write(r, dest, destSize);
}

ErrorCode DecimalDivide(std::string_view a, std::string_view b, int scale, char* dest,
                        std::size_t destSize) {
  Digits x, y, r;
  if (const ErrorCode rc = LoadPair(a, b, &x, &y); rc != 0) return rc;
  if (const ErrorCode rc = DivideMagnitudes(x, y, scale, &r); rc != 0) return rc;
  return Write(r, dest, destSize);
}

ErrorCode DecimalArithmetic(char* result, std::size_t resultSize, std::string_view left, int op,
                            std::string_view right, int scale) {
  if (op < 13 || op > 17) return kErrInternal;
  Digits a, b, r;
  if (op == 13) {
    if (const ErrorCode rc = Load(left, &a); rc != 0) return rc;
    a.negative = !a.negative;
    return Write(a, result, resultSize);
  }
  if (const ErrorCode rc = LoadPair(left, right, &a, &b); rc != 0) return rc;
  switch (op) {
    case 14:
    case 15: {
      // a - b is a + (-b); then equal signs add and different signs subtract.
      const bool bNegative = op == 15 ? !b.negative : b.negative;
      if (a.negative == bNegative) {
        AddMagnitudes(a, b, &r);
        r.negative = a.negative;
      } else if (bNegative) {
        SignedDifference(a, b, &r);
      } else {
        SignedDifference(b, a, &r);
      }
      break;
    }
    case 16:
      MultiplyMagnitudes(a, b, &r);
      r.negative = a.negative != b.negative;
      break;
    default:
      if (IsZero(b)) return kErrDivisionByZero;
      if (const ErrorCode rc = DivideMagnitudes(a, b, scale, &r); rc != 0) return rc;
      r.negative = a.negative != b.negative;
      break;
  }
  return Write(r, result, resultSize);
}

}  // namespace rz
