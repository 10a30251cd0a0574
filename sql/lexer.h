// The SQL lexer: scans one token at a time from a text cursor into the caller's
// token buffer, and the expect routines through which the parser asks for a token
// of a given kind. The lexer keeps no state; the parser backtracks by saving and
// restoring the cursor. Failures are error codes, with the text that the message
// shows written into the statement's message argument.
#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/messages.h"
#include "sql/parse_tree.h"

namespace rz {

struct ParseContext;

/// Token kinds.
enum TokenKind : int {
  TOKEN_END = 0,         ///< only white space (or nothing) remains
  TOKEN_SYMBOL = 1,      ///< ( ) * + , - -- / < <= <> = > >= ? { } .
  TOKEN_NUMBER = 2,      ///< unsigned numeric literal
  TOKEN_STRING = 3,      ///< character literal; the buffer holds its content
  TOKEN_IDENTIFIER = 4,  ///< unquoted non-keyword word, or any double-quoted word
  TOKEN_KEYWORD = 5,     ///< unquoted word found in the keyword table
};

/// Position in the statement text and the bytes that remain. A NUL byte also ends
/// the text.
struct TextCursor {
  const char* pos;
  std::size_t remaining;
};

/// Size of the token buffer the parser keeps for a whole parse.
inline constexpr std::size_t kTokenBufferSize = 32768;
/// Longest word, quoted identifier and number.
inline constexpr std::size_t kMaxWordLength = 255;
/// Longest character-literal content.
inline constexpr std::size_t kMaxLiteralLength = 32766;

/// The 47 keywords, NULL-terminated, in table order.
extern const char* const kKeywords[];

/// Writes a message argument, cut to the argument buffer.
void SetErrorArg(ParseContext* ctx, const char* text);
void SetErrorArg(ParseContext* ctx, const char* text, std::size_t length);

/// Skips blanks (space, tab, line feed, carriage return).
void SkipBlanks(TextCursor* cursor);
/// True when nothing is left at the cursor: end of text or a NUL byte.
bool AtEnd(const TextCursor& cursor);

/// Scans one token; on success moves the cursor past it.
[[nodiscard]] ErrorCode ScanToken(ParseContext* ctx, TextCursor* cursor, char* buffer,
                                  TokenKind* kind);

/// TOKEN_KEYWORD when the text is in the keyword table, else TOKEN_IDENTIFIER.
TokenKind LookupKeyword(const char* text);

/// The token must be a symbol, equal to `expected` when given.
[[nodiscard]] ErrorCode ExpectSymbol(ParseContext* ctx, TextCursor* cursor, char* buffer,
                                     const char* expected);
/// The token must be a keyword, equal to `expected` when given.
[[nodiscard]] ErrorCode ExpectKeyword(ParseContext* ctx, TextCursor* cursor, char* buffer,
                                      const char* expected);
/// The token must be an unquoted word; `expected` is only the message argument.
[[nodiscard]] ErrorCode ExpectWord(ParseContext* ctx, TextCursor* cursor, char* buffer,
                                   const char* expected);
/// The token must be an identifier or a character literal; stores it in the tree.
[[nodiscard]] ErrorCode ExpectName(ParseContext* ctx, TextCursor* cursor, char* buffer,
                                   ParseTree* tree, StrOffset* offset);
/// The token must be a character literal; stores it in the tree.
[[nodiscard]] ErrorCode ExpectString(ParseContext* ctx, TextCursor* cursor, char* buffer,
                                     ParseTree* tree, StrOffset* offset);
/// The token must be a number made of decimal digits only.
[[nodiscard]] ErrorCode ExpectUnsigned(ParseContext* ctx, TextCursor* cursor, char* buffer,
                                       std::uint32_t* value);
/// A signed numeric literal. `type` is SQL_INTEGER, SQL_NUMERIC or SQL_DOUBLE;
/// `scale` the digits after the point (0 for integers, 65535 for doubles). The
/// buffer holds the literal's text, with a leading "-" for a negative one.
[[nodiscard]] ErrorCode ExpectNumber(ParseContext* ctx, TextCursor* cursor, char* buffer,
                                     double* value, std::int16_t* type, std::uint16_t* scale);
/// Reads a whole escape clause ({...} or --...--) as raw text, delimiters included.
[[nodiscard]] ErrorCode ScanEscapeClause(ParseContext* ctx, TextCursor* cursor, char* buffer);

}  // namespace rz
