// The outer-join optimisation's work on the statement text. A SELECT whose FROM
// list names ordinary tables before an {oj ...} escape is parsed a second time
// with the escape moved to the front of the list, so that the join's left table
// drives the nested loops. The first table's correlation name is found here
// too: a comparison of one of its columns with a constant blocks the rewrite.
#include "sql/outer_join_rewrite.h"

#include <cstdlib>
#include <cstring>

#include "platform/text.h"

namespace rz {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Offset of the first case-insensitive occurrence of `word` in [0, n), or n.
std::size_t Find(const char* text, std::size_t n, const char* word) {
  const std::size_t w = std::strlen(word);
  for (std::size_t i = 0; i + w <= n; ++i) {
    if (CompareNoCaseN(text + i, word, w) == 0) return i;
  }
  return n;
}

// Offset of the last case-insensitive occurrence of `word` in [0, n), or n.
std::size_t FindLast(const char* text, std::size_t n, const char* word) {
  const std::size_t w = std::strlen(word);
  for (std::size_t i = n; i >= w; --i) {
    if (CompareNoCaseN(text + i - w, word, w) == 0) return i - w;
  }
  return n;
}

}  // namespace

void DetermineFirstTableName(const char* from, std::size_t remaining, char* out,
                             std::size_t outSize) {
  out[0] = '\0';
  const std::size_t n = strnlen(from, remaining);
  const std::size_t where = Find(from, n, " WHERE ");
  if (where == n) return;
  std::size_t i = 0;
  while (i < where && IsBlank(from[i])) ++i;
  if (i >= where || from[i] == '{') return;

  std::size_t start, end, next;
  bool comma = false;
  if (from[i] == '"') {
    start = i + 1;
    end = start;
    while (end < n && from[end] != '"') ++end;
    next = end < n ? end + 1 : end;
  } else {
    start = i;
    end = start;
    while (end < n && !IsBlank(from[end])) ++end;
    next = end;
    if (end > start && from[end - 1] == ',') {
      --end;
      comma = true;
    }
  }
  if (!comma) {
    std::size_t k = next;
    while (k < n && IsBlank(from[k])) ++k;
    if (k < where && from[k] != ',') {
      start = k;
      end = k;
      while (end < n && !IsBlank(from[end]) && from[end] != ',') ++end;
    }
  }
  std::size_t length = end - start;
  if (length > outSize - 1) length = outSize - 1;
  std::memcpy(out, from + start, length);
  out[length] = '\0';
}

bool RewriteOuterJoin(char* text, std::size_t length, std::size_t fromOffset) {
  const std::size_t n = strnlen(text, length);
  const std::size_t orderBy = FindLast(text, n, "ORDER BY");
  if (orderBy == n) return false;
  std::size_t from = fromOffset;
  while (from < orderBy && IsBlank(text[from])) ++from;
  if (from >= orderBy) return false;

  const char* brace = static_cast<const char*>(std::memchr(text + from, '{', orderBy - from));
  if (brace == nullptr) return false;
  const std::size_t open = static_cast<std::size_t>(brace - text);
  if (open == from) return false;  // the escape is already the first table reference
  if (open + 4 > n || CompareNoCaseN(text + open + 1, "OJ ", 3) != 0) return false;

  // The escape's closing brace; braces of nested escapes and literals are skipped.
  std::size_t close = 0;
  int depth = 0;
  bool literal = false;
  for (std::size_t i = open; i < orderBy; ++i) {
    const char c = text[i];
    if (c == '\'') literal = !literal;
    if (literal) continue;
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) {
      close = i;
      break;
    }
  }
  if (close == 0) return false;

  // The comma before the escape, across blanks and line ends.
  std::size_t comma = open;
  while (comma > from && IsBlank(text[comma - 1])) --comma;
  if (comma <= from + 1 || text[comma - 1] != ',') return false;
  --comma;

  const std::size_t cut = close - comma + 1;
  const std::size_t escape = close - open + 1;
  char* saved = static_cast<char*>(std::malloc(escape));
  if (saved == nullptr) return false;
  std::memcpy(saved, text + open, escape);
  std::memmove(text + from + cut, text + from, comma - from);
  std::memcpy(text + from, saved, escape);
  text[from + escape] = ',';
  std::memset(text + from + escape + 1, ' ', cut - escape - 1);
  std::free(saved);
  return true;
}

}  // namespace rz
