// Text comparison and case mapping. Names, keywords and keys compare without
// regard to case everywhere in the driver; these functions are the one place that
// says how: byte order after folding ASCII and Latin-1 letters to lower case.
#pragma once

#include <cstddef>

namespace rz {

/// Lower-case form of a byte: A-Z and the Latin-1 capitals 0xC0-0xDE (but 0xD7).
unsigned char FoldCase(unsigned char c);
/// Upper-case form of a byte, the inverse of FoldCase on letters.
unsigned char UpperCase(unsigned char c);

/// Compares two NUL-terminated texts ignoring case: <0, 0 or >0.
int CompareNoCase(const char* a, const char* b);
/// Compares at most n bytes of two texts ignoring case (a NUL ends a text).
int CompareNoCaseN(const char* a, const char* b, std::size_t n);
/// Compares two NUL-terminated texts byte by byte: <0, 0 or >0.
int CompareExact(const char* a, const char* b);

/// Copies a NUL-terminated text into a buffer of `size` bytes, cut to fit and
/// always terminated; returns the length copied.
std::size_t CopyText(char* dest, std::size_t size, const char* source);

/// Upper-cases / lower-cases a NUL-terminated text in place.
void UpperCaseText(char* text);
void LowerCaseText(char* text);

}  // namespace rz
