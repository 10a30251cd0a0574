// Text comparison for CHAR values and the LIKE pattern matcher, shared by the
// expression evaluator and the catalog functions' search patterns. Characters are
// single bytes of the Latin-1 code page and order by byte value, as everywhere else
// in the driver (platform/text.h).
#pragma once

#include <cstddef>
#include <string_view>

namespace rz {

/// Compares two CHAR values as if the shorter were padded with blanks: <0, 0 or >0.
/// Trailing blanks never matter; a character below the blank sorts before the end.
int CompareText(std::string_view a, std::string_view b);

/// LIKE: true when text matches pattern. "%" matches any run of characters, "_"
/// exactly one; with escape set a backslash makes the next pattern character literal.
/// Trailing blanks of text and pattern are ignored; an empty pattern matches only an
/// empty text. Lengths of -3 (SQL_NTS) are measured up to the NUL; other negative
/// lengths count as 0. Without caseSensitive, letters match their other case.
bool MatchPattern(bool escape, const char* text, std::ptrdiff_t textLength, const char* pattern,
                  std::ptrdiff_t patternLength, bool caseSensitive);

}  // namespace rz
