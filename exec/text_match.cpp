// Blank-padded comparison of CHAR values and LIKE matching. The matcher walks text and
// pattern once and, on a mismatch, resumes after the most recent "%" with one more
// text character consumed by it; that gives the same answers as trying every split
// of the text for every "%", without recursion and in time bounded by the product
// of the two lengths.
#include "exec/text_match.h"

#include <cstring>

#include "platform/text.h"

namespace rz {
namespace {

constexpr std::ptrdiff_t kNts = -3;

int CompareBytes(const char* a, const char* b, std::size_t n) {
  const int c = n == 0 ? 0 : std::memcmp(a, b, n);
  return (c > 0) - (c < 0);
}

std::size_t Measure(const char* text, std::ptrdiff_t length) {
  if (text == nullptr) return 0;
  if (length == kNts) return std::strlen(text);
  return length < 0 ? 0 : static_cast<std::size_t>(length);
}

std::size_t WithoutTrailingBlanks(const char* text, std::size_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

bool SameCharacter(char t, char p, bool caseSensitive) {
  if (t == p) return true;
  if (caseSensitive) return false;
  return UpperCase(static_cast<unsigned char>(t)) == UpperCase(static_cast<unsigned char>(p));
}

}  // namespace

int CompareText(std::string_view a, std::string_view b) {
  if (a.size() == b.size()) return CompareBytes(a.data(), b.data(), a.size());
  const bool aShorter = a.size() < b.size();
  const std::string_view shorter = aShorter ? a : b;
  const std::string_view longer = aShorter ? b : a;
  // Order of the longer text against the shorter one.
  int order = CompareBytes(longer.data(), shorter.data(), shorter.size());
  for (std::size_t i = shorter.size(); order == 0 && i < longer.size(); ++i) {
    const int c = static_cast<unsigned char>(longer[i]) - ' ';
    order = (c > 0) - (c < 0);
  }
  return aShorter ? -order : order;
}

bool MatchPattern(bool escape, const char* text, std::ptrdiff_t textLength, const char* pattern,
                  std::ptrdiff_t patternLength, bool caseSensitive) {
  const std::size_t textEnd = WithoutTrailingBlanks(text, Measure(text, textLength));
  const std::size_t patternEnd = WithoutTrailingBlanks(pattern, Measure(pattern, patternLength));
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t afterPercent = kNone;  // pattern position after the latest "%"
  std::size_t percentText = 0;       // text position where that "%" match ends
  for (;;) {
    if (p < patternEnd) {
      const char c = pattern[p];
      if (c == '%') {
        afterPercent = ++p;
        percentText = t;
        continue;
      }
      if (t < textEnd) {
        bool same = true;
        std::size_t next = p + 1;
        if (c != '_') {
          char literal = c;
          if (escape && c == '\\' && p + 1 < patternEnd) {
            literal = pattern[p + 1];
            next = p + 2;
          }
          same = SameCharacter(text[t], literal, caseSensitive);
        }
        if (same) {
          ++t;
          p = next;
          continue;
        }
      }
    } else if (t == textEnd) {
      return true;
    }
    // Mismatch: let the latest "%" take one more character, if any is left.
    if (afterPercent == kNone || percentText >= textEnd) return false;
    t = ++percentText;
    p = afterPercent;
  }
}

}  // namespace rz
