// Case folding and comparison for ASCII and Latin-1 text. Byte order is the
// collation: it is stable, locale-independent and the same for every process that
// opens the same files.
#include "platform/text.h"

namespace rz {

unsigned char FoldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // The Latin-1 capitals 0xC0 to 0xDE map to 0xE0 to 0xFE; 0xD7 is not a letter and stays as it
  // is.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  return c;
}

unsigned char UpperCase(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // This mirrors FoldCase: 0xE0 to 0xFE drop by 32 except 0xF7, so letters go back and forth
  // between the two forms.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  return c;
}

int CompareNoCaseN(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = FoldCase(static_cast<unsigned char>(a[i]));
    const unsigned char y = FoldCase(static_cast<unsigned char>(b[i]));
    // Bytes compare as unsigned, so Latin-1 letters sort after all of ASCII.
    if (x != y) return x < y ? -1 : 1;
    // x equals y here, so a NUL means both texts ended together and are equal.
    if (x == 0) return 0;
  }
  return 0;
}

int CompareNoCase(const char* a, const char* b) {
  // The largest size_t serves as "no limit", so only a NUL or a difference stops the comparison.
  return CompareNoCaseN(a, b, static_cast<std::size_t>(-1));
}

int CompareExact(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const auto x = static_cast<unsigned char>(*a);
    const auto y = static_cast<unsigned char>(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

std::size_t CopyText(char* dest, std::size_t size, const char* source) {
  if (size == 0) return 0;
  std::size_t n = 0;
  // The n + 1 < size test leaves room for the terminator; for example, size 4 and "hello" copy
  // "hel" and return 3.
  while (n + 1 < size && source[n]) {
    dest[n] = source[n];
    ++n;
  }
  dest[n] = '\0';
  return n;
}

void UpperCaseText(char* text) {
  for (; *text; ++text) *text = static_cast<char>(UpperCase(static_cast<unsigned char>(*text)));
}

void LowerCaseText(char* text) {
  for (; *text; ++text) *text = static_cast<char>(FoldCase(static_cast<unsigned char>(*text)));
}

}  // namespace rz
