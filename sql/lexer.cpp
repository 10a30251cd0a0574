// Token scanner, keyword table and expect routines of the SQL dialect. The text is
// read through a cursor with an explicit length and is never read past it; a NUL
// byte ends it too. Over-long tokens are refused with 1014 before anything is
// written past their limits.
#include "sql/lexer.h"

#include <sqlext.h>
#include <cmath>

#include <cstring>

#include "platform/text.h"
#include "sql/parse_context.h"

namespace rz {

// Forty-seven entries end in a null pointer, which is where LookupKeyword stops. The search is
// linear and ignores case, so the alphabetical order only helps reading. Adding a word here turns
// every unquoted use of it from an identifier into a keyword.
const char* const kKeywords[] = {
    "ALL",   "AND",    "ANY",    "AS",     "ASC",    "AVG",      "BETWEEN", "BY",
    "COUNT", "CREATE", "CROSS",  "DELETE", "DESC",   "DISTINCT", "DROP",    "EXISTS",
    "FROM",  "GROUP",  "HAVING", "IN",     "INDEX",  "INNER",    "INSERT",  "INTO",
    "IS",    "JOIN",   "LEFT",   "LIKE",   "MAX",    "MIN",      "NOT",     "NULL",
    "ON",    "OR",     "ORDER",  "OUTER",  "SELECT", "SET",      "SQL",     "SUM",
    "TABLE", "TOP",    "UNIQUE", "UPDATE", "USER",   "VALUES",   "WHERE",   nullptr};

namespace {

// Only these four bytes count as blanks. A form feed or vertical tab becomes part of a word
// instead.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The fourteen characters that end a word, besides blanks and NUL.
bool EndsWord(char c) {
  if (IsBlank(c) || c == '\0') return true;
  // Every byte that ends a word here, apart from blanks and NUL, has its own case in ScanToken's
  // switch. That is why ScanWord always takes at least one byte.
  switch (c) {
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case '<':
    case '=':
    case '>':
    case '?':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

// There is no bounds check. Callers must pass n no larger than remaining, or the unsigned
// remaining wraps.
void Advance(TextCursor* c, std::size_t n) {
  c->pos += n;
  c->remaining -= n;
}

// Records the message argument and returns the code, so a scanner can report and return in one
// statement.
ErrorCode Fail(ParseContext* ctx, ErrorCode code, const char* arg) {
  SetErrorArg(ctx, arg);
  return code;
}

ErrorCode FailText(ParseContext* ctx, ErrorCode code, const char* text, std::size_t length) {
  SetErrorArg(ctx, text, length);
  return code;
}

// Accepts digits, at most one point that must come before any exponent, and one e or E with an
// optional sign. It stops at the first other byte without judging it, so "12abc" yields "12" and
// leaves "abc" for the next token. Example: "1.5e-3," takes six bytes and stops at the comma.
ErrorCode ScanNumber(ParseContext* ctx, TextCursor* c, char* buffer) {
  const char* p = c->pos;
  const std::size_t n = c->remaining;
  bool point = false;
  bool exponent = false;
  std::size_t i = 0;
  while (i < n) {
    const char ch = p[i];
    if (IsDigit(ch)) {
      ++i;
    } else if (ch == '.') {
      // A second point, or a point after the exponent, fails. The argument shows the i bytes read
      // so far.
      if (point || exponent) return FailText(ctx, kErrMalformedNumber, p, i);
      point = true;
      ++i;
    } else if (ch == 'e' || ch == 'E') {
      if (exponent) return FailText(ctx, kErrMalformedNumber, p, i);
      exponent = true;
      ++i;
      // The sign is optional, and only one is taken.
      if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
      // Something must follow the exponent letter and its sign.
      if (i >= n || p[i] == '\0') return FailText(ctx, kErrMalformedNumber, p, i);
    } else {
      break;
    }
    // This is tested after every step, so at most kMaxWordLength bytes are ever copied and the
    // terminator still fits.
    if (i > kMaxWordLength) return FailText(ctx, kErrTokenTooLarge, p, kMaxWordLength);
  }
  std::memcpy(buffer, p, i);
  buffer[i] = '\0';
  Advance(c, i);
  return 0;
}

// Called with the cursor on the opening quote. Two quotes in a row stand for one quote in the
// content, and a single quote ends it. Example: "'it''s'" gives the content it's and moves the
// cursor seven bytes.
ErrorCode ScanLiteral(ParseContext* ctx, TextCursor* c, char* buffer) {
  const char* p = c->pos;
  const std::size_t n = c->remaining;
  std::size_t i = 1;  // past the opening quote
  std::size_t out = 0;
  for (;;) {
    // Running out of text, or reaching NUL, before the closing quote is an unexpected end with an
    // empty argument.
    if (i >= n || p[i] == '\0') return Fail(ctx, kErrUnexpectedEnd, "");
    char ch = p[i];
    if (ch == '\'') {
      if (i + 1 < n && p[i + 1] == '\'') {
        i += 2;
      } else {
        ++i;
        break;
      }
    } else {
      ++i;
    }
    // The limit is tested before the byte is stored, so buffer is written at index
    // kMaxLiteralLength at most, inside kTokenBufferSize. The argument shows the first
    // kMaxWordLength bytes read.
    if (out == kMaxLiteralLength) {
      buffer[out] = '\0';
      return FailText(ctx, kErrTokenTooLarge, buffer, kMaxWordLength);
    }
    buffer[out++] = ch;
  }
  buffer[out] = '\0';
  Advance(c, i);
  return 0;
}

// Called on the opening double quote. The content is everything up to the next double quote, with
// no way to put a quote inside, and the cursor moves past both quotes. "" gives an empty buffer.
ErrorCode ScanQuoted(ParseContext* ctx, TextCursor* c, char* buffer) {
  const char* p = c->pos;
  const std::size_t n = c->remaining;
  std::size_t i = 1;
  for (;;) {
    if (i >= n || p[i] == '\0') return Fail(ctx, kErrUnexpectedEnd, "");
    if (p[i] == '"') break;
    // i - 1 is the content length so far, so a content byte past kMaxWordLength fails before it is
    // counted.
    if (i - 1 == kMaxWordLength) return FailText(ctx, kErrTokenTooLarge, p + 1, kMaxWordLength);
    ++i;
  }
  const std::size_t length = i - 1;
  std::memcpy(buffer, p + 1, length);
  buffer[length] = '\0';
  Advance(c, i + 1);
  return 0;
}

// Keywords are recognised only here, after the word is read. A double-quoted word never passes
// through this function and so never becomes a keyword.
ErrorCode ScanWord(ParseContext* ctx, TextCursor* c, char* buffer, TokenKind* kind) {
  const char* p = c->pos;
  const std::size_t n = c->remaining;
  std::size_t i = 0;
  while (i < n && !EndsWord(p[i])) {
    if (i == kMaxWordLength) return FailText(ctx, kErrTokenTooLarge, p, kMaxWordLength);
    ++i;
  }
  std::memcpy(buffer, p, i);
  buffer[i] = '\0';
  Advance(c, i);
  *kind = LookupKeyword(buffer);
  return 0;
}

// Copies exactly length bytes. ScanToken asks for two bytes only after seeing the second one in
// next.
void Symbol(TextCursor* c, char* buffer, std::size_t length, TokenKind* kind) {
  std::memcpy(buffer, c->pos, length);
  buffer[length] = '\0';
  Advance(c, length);
  *kind = TOKEN_SYMBOL;
}

// True when the token at the cursor (after blanks) starts with a double quote.
bool StartsQuoted(TextCursor c) {
  // The cursor is a copy, so this peek never moves the caller's cursor.
  SkipBlanks(&c);
  return !AtEnd(c) && *c.pos == '"';
}

}  // namespace

// Uses memmove and skips the copy when text is errorArg itself, because callers may pass text that
// lies inside errorArg. The argument is cut to kErrorArgSize - 1 bytes and is always terminated.
void SetErrorArg(ParseContext* ctx, const char* text, std::size_t length) {
  if (length > kErrorArgSize - 1) length = kErrorArgSize - 1;
  if (text != ctx->errorArg) std::memmove(ctx->errorArg, text, length);
  ctx->errorArg[length] = '\0';
}

void SetErrorArg(ParseContext* ctx, const char* text) {
  // strnlen bounds the read, so text only needs a terminator within its first kErrorArgSize - 1
  // bytes.
  SetErrorArg(ctx, text, strnlen(text, kErrorArgSize - 1));
}

// NUL is not a blank, so skipping stops there as well as at the end of the text.
void SkipBlanks(TextCursor* cursor) {
  while (cursor->remaining > 0 && IsBlank(*cursor->pos)) Advance(cursor, 1);
}

bool AtEnd(const TextCursor& cursor) {
  // remaining is tested first, so pos is read only while a byte is left.
  return cursor.remaining == 0 || *cursor.pos == '\0';
}

// Any text not in the table, the empty string included, is an identifier.
TokenKind LookupKeyword(const char* text) {
  for (const char* const* k = kKeywords; *k != nullptr; ++k) {
    if (CompareNoCase(text, *k) == 0) return TOKEN_KEYWORD;
  }
  return TOKEN_IDENTIFIER;
}

// The buffer is cleared and the kind set to TOKEN_END before anything is read. At the end of the
// text the caller therefore gets an empty buffer and success. Only the number, literal,
// quoted-name and word scanners can fail.
ErrorCode ScanToken(ParseContext* ctx, TextCursor* cursor, char* buffer, TokenKind* kind) {
  SkipBlanks(cursor);
  buffer[0] = '\0';
  *kind = TOKEN_END;
  if (AtEnd(*cursor)) return 0;
  const char* p = cursor->pos;
  const std::size_t n = cursor->remaining;
  // Reads the second byte only when one remains. Otherwise next is NUL, which matches no second
  // symbol byte.
  const char next = n > 1 ? p[1] : '\0';
  switch (p[0]) {
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '/':
    case '=':
    case '?':
    case '{':
    case '}':
      Symbol(cursor, buffer, 1, kind);
      return 0;
    case '-':
      // "--" is one two-byte symbol, as are "<=", "<>" and ">=" below. A lone byte is taken
      // otherwise.
      Symbol(cursor, buffer, next == '-' ? 2 : 1, kind);
      return 0;
    case '<':
      Symbol(cursor, buffer, next == '=' || next == '>' ? 2 : 1, kind);
      return 0;
    case '>':
      Symbol(cursor, buffer, next == '=' ? 2 : 1, kind);
      return 0;
    case '.':
      // A point followed by a digit begins a number such as ".5". Any other point is a lone
      // symbol, as in t.col.
      if (!IsDigit(next)) {
        Symbol(cursor, buffer, 1, kind);
        return 0;
      }
      *kind = TOKEN_NUMBER;
      return ScanNumber(ctx, cursor, buffer);
    case '\'':
      *kind = TOKEN_STRING;
      return ScanLiteral(ctx, cursor, buffer);
    case '"':
      *kind = TOKEN_IDENTIFIER;
      return ScanQuoted(ctx, cursor, buffer);
    default:
      if (IsDigit(p[0])) {
        *kind = TOKEN_NUMBER;
        return ScanNumber(ctx, cursor, buffer);
      }
      return ScanWord(ctx, cursor, buffer, kind);
  }
}

// A null expected accepts any symbol; otherwise the text must match exactly. At the end of the
// text the scan yields TOKEN_END, which fails here with kErrExpectedToken rather than
// kErrUnexpectedEnd.
ErrorCode ExpectSymbol(ParseContext* ctx, TextCursor* cursor, char* buffer, const char* expected) {
  TokenKind kind;
  if (ErrorCode rc = ScanToken(ctx, cursor, buffer, &kind)) return rc;
  if (kind != TOKEN_SYMBOL || (expected != nullptr && std::strcmp(buffer, expected) != 0)) {
    return Fail(ctx, kErrExpectedToken, expected != nullptr ? expected : "<symbol>");
  }
  return 0;
}

ErrorCode ExpectKeyword(ParseContext* ctx, TextCursor* cursor, char* buffer, const char* expected) {
  TokenKind kind;
  if (ErrorCode rc = ScanToken(ctx, cursor, buffer, &kind)) return rc;
  // Unlike ExpectSymbol, an empty remainder is reported as an unexpected end.
  if (kind == TOKEN_END) return Fail(ctx, kErrUnexpectedEnd, "");
  if (kind != TOKEN_KEYWORD || (expected != nullptr && CompareNoCase(buffer, expected) != 0)) {
    return Fail(ctx, kErrExpectedToken, expected != nullptr ? expected : "<keyword>");
  }
  return 0;
}

ErrorCode ExpectWord(ParseContext* ctx, TextCursor* cursor, char* buffer, const char* expected) {
  // Peeks before scanning, because a double-quoted word also comes back as TOKEN_IDENTIFIER and
  // cannot be told apart afterwards.
  const bool quoted = StartsQuoted(*cursor);
  TokenKind kind;
  if (ErrorCode rc = ScanToken(ctx, cursor, buffer, &kind)) return rc;
  if (kind == TOKEN_END) return Fail(ctx, kErrUnexpectedEnd, "");
  if (quoted) return Fail(ctx, kErrExpectedToken, expected != nullptr ? expected : "<keyword>");
  if (kind != TOKEN_KEYWORD && kind != TOKEN_IDENTIFIER) {
    return Fail(ctx, kErrExpectedToken, expected != nullptr ? expected : "<identifier>");
  }
  return 0;
}

// A character literal is accepted as a name too. Either one is copied into the tree's string
// space, and a failed store becomes kErrMemory.
ErrorCode ExpectName(ParseContext* ctx, TextCursor* cursor, char* buffer, ParseTree* tree,
                     StrOffset* offset) {
  TokenKind kind;
  if (ErrorCode rc = ScanToken(ctx, cursor, buffer, &kind)) return rc;
  if (kind != TOKEN_IDENTIFIER && kind != TOKEN_STRING) {
    return Fail(ctx, kErrExpectedToken, "<identifier>");
  }
  if (StoreString(tree, buffer, offset) != 0) return Fail(ctx, kErrMemory, "");
  return 0;
}

ErrorCode ExpectString(ParseContext* ctx, TextCursor* cursor, char* buffer, ParseTree* tree,
                       StrOffset* offset) {
  TokenKind kind;
  if (ErrorCode rc = ScanToken(ctx, cursor, buffer, &kind)) return rc;
  if (kind != TOKEN_STRING) return Fail(ctx, kErrExpectedToken, "<string>");
  if (StoreString(tree, buffer, offset) != 0) return Fail(ctx, kErrMemory, "");
  return 0;
}

// Only a plain run of decimal digits passes. A point or exponent fails with the argument starting
// at the first other byte, so "12.5" reports ".5".
ErrorCode ExpectUnsigned(ParseContext* ctx, TextCursor* cursor, char* buffer,
                         std::uint32_t* value) {
  TokenKind kind;
  if (ErrorCode rc = ScanToken(ctx, cursor, buffer, &kind)) return rc;
  if (kind != TOKEN_NUMBER) return Fail(ctx, kErrMalformedNumber, buffer);
  std::uint32_t v = 0;
  for (const char* p = buffer; *p != '\0'; ++p) {
    if (!IsDigit(*p)) return Fail(ctx, kErrMalformedNumber, p);
    v = v * 10u + static_cast<std::uint32_t>(*p - '0');
  }
  *value = v;
  return 0;
}

// An optional "+" or "-" symbol token, possibly followed by blanks, may come before the number.
// The digits before the exponent all go into mantissa, counting those after the point. The
// exponent digits go into exponent. The value is mantissa times ten to the power (exponent -
// digitsAfterPoint). Example: "12.5e2" gives mantissa 125, one digit after the point, exponent 2
// and net 1. The result is 1250 with type SQL_DOUBLE and scale 65535.
ErrorCode ExpectNumber(ParseContext* ctx, TextCursor* cursor, char* buffer, double* value,
                       std::int16_t* type, std::uint16_t* scale) {
  TokenKind kind;
  if (ErrorCode rc = ScanToken(ctx, cursor, buffer, &kind)) return rc;
  bool negative = false;
  if (kind == TOKEN_SYMBOL && (std::strcmp(buffer, "-") == 0 || std::strcmp(buffer, "+") == 0)) {
    negative = buffer[0] == '-';
    if (ErrorCode rc = ScanToken(ctx, cursor, buffer, &kind)) return rc;
  }
  if (kind != TOKEN_NUMBER) return Fail(ctx, kErrExpectedToken, "<number>");
  std::size_t length = std::strlen(buffer);
  // Numbers of kMaxWordLength bytes or more are refused here, although the scanner allows exactly
  // kMaxWordLength.
  if (length >= kMaxWordLength) return Fail(ctx, kErrMalformedNumber, buffer);

  std::int16_t t = SQL_INTEGER;
  double mantissa = 0.0;
  std::int32_t digitsAfterPoint = 0;
  std::int64_t exponent = 0;
  bool exponentNegative = false;
  for (std::size_t i = 0; i < length; ++i) {
    const char ch = buffer[i];
    if (IsDigit(ch)) {
      if (t == SQL_DOUBLE) {
        // Saturates far beyond any exponent a double can use, so that a long
        // run of exponent digits cannot wrap into a small value.
        if (exponent < 1000000) exponent = exponent * 10 + (ch - '0');
      } else {
        mantissa = mantissa * 10.0 + (ch - '0');
        if (t == SQL_NUMERIC) ++digitsAfterPoint;
      }
    } else if (ch == '.') {
      // A point after another point, or after the exponent letter, fails.
      if (t != SQL_INTEGER) return Fail(ctx, kErrMalformedNumber, buffer);
      t = SQL_NUMERIC;
    } else if ((ch == 'e' || ch == 'E') && t != SQL_DOUBLE) {
      t = SQL_DOUBLE;
      if (i + 1 < length && (buffer[i + 1] == '+' || buffer[i + 1] == '-')) {
        exponentNegative = buffer[i + 1] == '-';
        ++i;
      }
    } else {
      return Fail(ctx, kErrMalformedNumber, buffer);
    }
  }
  // A number that ends in a point with no digit after it is an integer.
  if (t == SQL_NUMERIC && buffer[length - 1] == '.') {
    // "5." becomes the text "5" with type SQL_INTEGER and scale 0.
    buffer[--length] = '\0';
    t = SQL_INTEGER;
  }
  if (negative) {
    // Moves the text and its terminator one byte right to put the sign in front.
    std::memmove(buffer + 1, buffer, length + 1);
    buffer[0] = '-';
  }
  // Net exponent, held within the range of a signed 16-bit number.
  std::int64_t net = (exponentNegative ? -exponent : exponent) - digitsAfterPoint;
  // After clamping, each loop below runs at most 32768 times.
  if (net > 32767) net = 32767;
  if (net < -32768) net = -32768;
  double v = mantissa;
  if (net > 0) {
    // Stops once v is zero or infinite, since further steps cannot change it.
    for (std::int64_t k = 0; k < net && v != 0.0 && !std::isinf(v); ++k) v *= 10.0;
  } else if (net < 0) {
    double divisor = 1.0;
    // The divisor stops at infinity, which makes v zero. For example, "1e-400" gives 0.
    for (std::int64_t k = 0; k < -net && !std::isinf(divisor); ++k) divisor *= 10.0;
    v /= divisor;
  }
  *value = negative ? -v : v;
  *type = t;
  *scale = t == SQL_NUMERIC  ? static_cast<std::uint16_t>(digitsAfterPoint)
           : t == SQL_DOUBLE ? std::uint16_t{65535}
                             : std::uint16_t{0};
  return 0;
}

// Copies one escape clause exactly as written. A clause opened by "{" ends at the first "}", with
// no nesting, and one opened by "--" ends at the next "--". Either kind holds at most
// kMaxWordLength + 1 bytes. Running out of text first is an unexpected end.
ErrorCode ScanEscapeClause(ParseContext* ctx, TextCursor* cursor, char* buffer) {
  SkipBlanks(cursor);
  if (AtEnd(*cursor)) return Fail(ctx, kErrExpectedToken, "<escape-sequence>");
  const char* p = cursor->pos;
  const std::size_t n = cursor->remaining;
  std::size_t end = 0;  // bytes of the clause, delimiters included
  if (p[0] == '{') {
    for (std::size_t i = 1;; ++i) {
      if (i > kMaxWordLength) return FailText(ctx, kErrTokenTooLarge, p, kMaxWordLength);
      if (i >= n || p[i] == '\0') return Fail(ctx, kErrUnexpectedEnd, "");
      if (p[i] == '}') {
        end = i + 1;
        break;
      }
    }
  } else if (p[0] == '-') {
    // A lone "-" does not start an escape.
    if (n < 2 || p[1] != '-') return Fail(ctx, kErrUnexpectedEnd, "");
    for (std::size_t i = 1;; ++i) {
      if (i > kMaxWordLength - 1) return FailText(ctx, kErrTokenTooLarge, p, kMaxWordLength);
      // Both bytes of a possible closing pair must exist and be non-NUL.
      if (i + 1 >= n || p[i] == '\0' || p[i + 1] == '\0') {
        return Fail(ctx, kErrUnexpectedEnd, "");
      }
      if (p[i] == '-' && p[i + 1] == '-') {
        end = i + 2;
        break;
      }
    }
  } else {
    return Fail(ctx, kErrExpectedToken, "<escape-sequence>");
  }
  std::memcpy(buffer, p, end);
  buffer[end] = '\0';
  Advance(cursor, end);
  return 0;
}

}  // namespace rz
