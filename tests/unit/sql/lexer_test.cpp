// The lexer: token boundaries and kinds, literal and identifier limits, number
// syntax, the expect routines' errors and arguments, signed numbers and raw
// escape clauses. Every text is scanned from a heap block of exactly its length.
#include "sql/lexer.h"

#include <gtest/gtest.h>
#include <sql.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sql/parse_context.h"

namespace rz {
namespace {

// Holds a text without a terminating NUL and a parse context for errors.
struct Input {
  // Empty text still gets a one-byte block so the pointer is not null. The cursor is given length
  // 0, and no terminator is ever written after the copied bytes.
  explicit Input(const std::string& text)
      : bytes(new char[text.empty() ? 1 : text.size()]), cursor{bytes.get(), text.size()} {
    if (!text.empty()) std::memcpy(bytes.get(), text.data(), text.size());
  }
  std::unique_ptr<char[]> bytes;
  TextCursor cursor;
  std::unique_ptr<ParseContext> stmt = std::make_unique<ParseContext>();
  // Receives each scanned token as a NUL-terminated string, which is how Tokens and the tests read
  // it.
  std::vector<char> token = std::vector<char>(kTokenBufferSize);
  // Formats an error as "!code arg"; arg may be empty, which leaves a trailing space.
  std::string Error(ErrorCode rc) const { return "!" + std::to_string(rc) + " " + stmt->errorArg; }
};

// All tokens of a text as "K:text" (kinds S N T I K), or the error that stops them.
std::string Tokens(const std::string& text) {
  Input in(text);
  std::string out;
  for (;;) {
    TokenKind kind;
    // An error is appended after the tokens already scanned. For example, "1.2.3" yields only
    // "!1016 1.2", because the first token fails.
    if (ErrorCode rc = ScanToken(in.stmt.get(), &in.cursor, in.token.data(), &kind)) {
      return out + in.Error(rc);
    }
    if (kind == TOKEN_END) return out;
    // The TokenKind value indexes the letter string; for example, kind 4 prints I.
    out += "-SNTIK"[kind];
    out += ':';
    out += in.token.data();
    out += ' ';
  }
}

struct TokenCase {
  std::string text;
  std::string tokens;
};

TEST(Lexer, TokenTable) {
  // An identifier, a quoted identifier or a number of 255 characters is accepted. A 256th
  // character is refused with 1014, and the argument is the first 255 characters.
  const std::string w255(255, 'w');
  const std::string q255(255, 'q');
  const std::string n255(255, '7');
  // "--" scans as a symbol, not a comment, and semicolons and quotes join identifiers. A NUL byte
  // ends the text, so "a\0b" gives only "a". A quoted "select" is an identifier, while unquoted
  // spellings in any case are keywords.
  const TokenCase cases[] = {
      {"a<>b", "I:a S:<> I:b "},
      {"a< >b", "I:a S:< S:> I:b "},
      {"a<=b>=c>d<e", "I:a S:<= I:b S:>= I:c S:> I:d S:< I:e "},
      {".5", "N:.5 "},
      {"a.b", "I:a S:. I:b "},
      {"1.2.3", "!1016 1.2"},
      {"1e5", "N:1e5 "},
      {"1E+5x", "N:1E+5 I:x "},
      {"1e+", "!1016 1e+"},
      {"1e", "!1016 1e"},
      {"1e5e", "!1016 1e5"},
      {"1e5.", "!1016 1e5"},
      {"12abc", "N:12 I:abc "},
      {"'it''s'", "T:it's "},
      {"''", "T: "},
      {"'abc", "!1013 "},
      {"'ab''", "!1013 "},
      {"\"select\" select Select SELECT", "I:select K:select K:Select K:SELECT "},
      {"\"a b\"x", "I:a b I:x "},
      {"\"abc", "!1013 "},
      {"a--b", "I:a S:-- I:b "},
      {"a-b", "I:a S:- I:b "},
      {"x;y z; ;", "I:x;y I:z; I:; "},
      {"a'b\"c!|_", "I:a'b\"c!|_ "},
      {"(),*+/=?{}", "S:( S:) S:, S:* S:+ S:/ S:= S:? S:{ S:} "},
      {"", ""},
      {" \t\r\n ", ""},
      {std::string("a\0b", 3), "I:a "},
      {"oj fn vendor EXTRACT POSITION CHAR", "I:oj I:fn I:vendor I:EXTRACT I:POSITION I:CHAR "},
      {w255 + " x", "I:" + w255 + " I:x "},
      {w255 + "w", "!1014 " + w255},
      {"\"" + q255 + "\"", "I:" + q255 + " "},
      {"\"" + q255 + "q\"", "!1014 " + q255},
      {n255 + " ", "N:" + n255 + " "},
      {n255 + "7", "!1014 " + n255},
  };
  // The input text is attached to any failure.
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(Lexer, LiteralLimit) {
  const std::string longest(kMaxLiteralLength, 'x');
  // The text holds longest minus one ordinary character plus one doubled quote, so it lands
  // exactly on kMaxLiteralLength.
  EXPECT_EQ(Tokens("'" + longest + "'"), "T:" + longest + " ");
  // Doubled quotes count once towards the limit.
  EXPECT_EQ(Tokens("'" + longest.substr(1) + "'''"), "T:" + longest.substr(1) + "' ");
  // The error argument is clipped to 255 characters, whatever kMaxLiteralLength is.
  EXPECT_EQ(Tokens("'" + longest + "x'"), "!1014 " + std::string(255, 'x'));
  // An over-long literal without its closing quote is still refused by length.
  EXPECT_EQ(Tokens("'" + std::string(70000, 'y')), "!1014 " + std::string(255, 'y'));
}

TEST(Lexer, KeywordTable) {
  int count = 0;
  // Walks the table up to its nullptr terminator, checking that each entry looks itself up as a
  // keyword.
  for (const char* const* k = kKeywords; *k != nullptr; ++k) {
    ++count;
    EXPECT_EQ(LookupKeyword(*k), TOKEN_KEYWORD) << *k;
  }
  // The table holds 47 entries; adding or removing a keyword changes this count.
  EXPECT_EQ(count, 47);
  EXPECT_EQ(LookupKeyword("wHeRe"), TOKEN_KEYWORD);
  EXPECT_EQ(LookupKeyword("WHER"), TOKEN_IDENTIFIER);
  // Words such as oj are plain identifiers and are matched by ExpectWord, not by ExpectKeyword.
  EXPECT_EQ(LookupKeyword("oj"), TOKEN_IDENTIFIER);
}

enum class Routine { Symbol, Keyword, Word, Name, String, Unsigned };

struct ExpectCase {
  Routine routine;
  // A nullptr here accepts any token of the routine's class, as the <symbol>, <keyword> and
  // <identifier> arguments show.
  const char* expected;  // for Symbol, Keyword, Word
  std::string text;
  std::string result;  // token text on success, else "!code arg"
};

std::string RunExpect(const ExpectCase& c) {
  Input in(c.text);
  ParseTree* tree = nullptr;
  // The tree provides string space, where Name and String store their text and return an offset.
  EXPECT_EQ(CreateTree(nullptr, &tree), 0);
  ErrorCode rc = 0;
  StrOffset offset = kNoString;
  std::uint32_t number = 0;
  ParseContext* s = in.stmt.get();
  char* b = in.token.data();
  switch (c.routine) {
    case Routine::Symbol:
      rc = ExpectSymbol(s, &in.cursor, b, c.expected);
      break;
    case Routine::Keyword:
      rc = ExpectKeyword(s, &in.cursor, b, c.expected);
      break;
    case Routine::Word:
      rc = ExpectWord(s, &in.cursor, b, c.expected);
      break;
    case Routine::Name:
      rc = ExpectName(s, &in.cursor, b, tree, &offset);
      break;
    case Routine::String:
      rc = ExpectString(s, &in.cursor, b, tree, &offset);
      break;
    case Routine::Unsigned:
      rc = ExpectUnsigned(s, &in.cursor, b, &number);
      break;
  }
  // The error text is built first and replaced when the routine succeeds.
  std::string result = in.Error(rc);
  if (rc == 0) {
    // Unsigned shows its number, Name and String show "@" plus the stored text, and the other
    // routines show the token buffer.
    result = c.routine == Routine::Unsigned ? std::to_string(number)
             : offset != kNoString          ? std::string("@") + tree->text(offset)
                                            : std::string(b);
  }
  FreeTree(tree);
  return result;
}

TEST(Lexer, ExpectRoutines) {
  // A quoted "FROM" is not a keyword. Name accepts a string literal and undoubles its quotes
  // ('x''y' gives x'y). Unsigned accepts 4294967295, and on bad input it reports the remainder
  // after its digits, such as ".5".
  const ExpectCase cases[] = {
      {Routine::Symbol, ")", ")", ")"},
      {Routine::Symbol, ")", "(", "!1015 )"},
      {Routine::Symbol, nullptr, "<>", "<>"},
      {Routine::Symbol, nullptr, "a", "!1015 <symbol>"},
      {Routine::Symbol, ")", "", "!1015 )"},
      {Routine::Symbol, ")", "'open", "!1013 "},
      {Routine::Keyword, "FROM", "from", "from"},
      {Routine::Keyword, "FROM", "WHERE", "!1015 FROM"},
      {Routine::Keyword, "FROM", "\"FROM\"", "!1015 FROM"},
      {Routine::Keyword, nullptr, "\"FROM\"", "!1015 <keyword>"},
      {Routine::Keyword, nullptr, "t1", "!1015 <keyword>"},
      {Routine::Keyword, "FROM", "  ", "!1013 "},
      {Routine::Word, "oj", "OJ", "OJ"},
      {Routine::Word, "oj", "anything", "anything"},
      {Routine::Word, nullptr, "LEFT", "LEFT"},
      {Routine::Word, "oj", "\"oj\"", "!1015 oj"},
      {Routine::Word, nullptr, "\"oj\"", "!1015 <keyword>"},
      {Routine::Word, nullptr, "12", "!1015 <identifier>"},
      {Routine::Word, "fn", "", "!1013 "},
      {Routine::Name, nullptr, "orders", "@orders"},
      {Routine::Name, nullptr, "\"Order Lines\"", "@Order Lines"},
      {Routine::Name, nullptr, "'x''y'", "@x'y"},
      {Routine::Name, nullptr, "select", "!1015 <identifier>"},
      {Routine::Name, nullptr, "*", "!1015 <identifier>"},
      {Routine::String, nullptr, "'abc'", "@abc"},
      {Routine::String, nullptr, "abc", "!1015 <string>"},
      {Routine::Unsigned, nullptr, "7", "7"},
      {Routine::Unsigned, nullptr, "4294967295", "4294967295"},
      {Routine::Unsigned, nullptr, "7.5", "!1016 .5"},
      {Routine::Unsigned, nullptr, "12e3", "!1016 e3"},
      {Routine::Unsigned, nullptr, "abc", "!1016 abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunExpect(c), c.result) << c.text;
}

struct NumberCase {
  std::string text;
  ErrorCode rc;
  double value;
  std::int16_t type;
  std::uint16_t scale;
  std::string token;  // the literal's text, or the error argument
};

TEST(Lexer, ExpectNumber) {
  const NumberCase cases[] = {
      {"- 12", 0, -12.0, SQL_INTEGER, 0, "-12"},
      {"+7", 0, 7.0, SQL_INTEGER, 0, "7"},
      {"12.", 0, 12.0, SQL_INTEGER, 0, "12"},
      {"1.50", 0, 1.5, SQL_NUMERIC, 2, "1.50"},
      {"-.5", 0, -0.5, SQL_NUMERIC, 1, "-.5"},
      {"1e5", 0, 100000.0, SQL_DOUBLE, 65535, "1e5"},
      {"1.5E-3", 0, 0.0015, SQL_DOUBLE, 65535, "1.5E-3"},
      {"25e-1", 0, 2.5, SQL_DOUBLE, 65535, "25e-1"},
      {"x", kErrExpectedToken, 0, 0, 0, "<number>"},
      {"- x", kErrExpectedToken, 0, 0, 0, "<number>"},
      {"", kErrExpectedToken, 0, 0, 0, "<number>"},
      {std::string(255, '1'), kErrMalformedNumber, 0, 0, 0, std::string(255, '1')},
  };
  for (const auto& c : cases) {
    Input in(c.text);
    double value = -1;
    std::int16_t type = -1;
    std::uint16_t scale = 1;
    const ErrorCode rc =
        ExpectNumber(in.stmt.get(), &in.cursor, in.token.data(), &value, &type, &scale);
    EXPECT_EQ(rc, c.rc) << c.text;
    // On an error, only the argument is compared, since value, type and scale are not checked.
    if (rc != 0) {
      EXPECT_EQ(in.stmt->errorArg, c.token) << c.text;
      continue;
    }
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
    EXPECT_EQ(scale, c.scale) << c.text;
    EXPECT_STREQ(in.token.data(), c.token.c_str()) << c.text;
  }
}

// An exponent beyond a 16-bit net exponent is held at the limit instead of
// wrapping around to a small power of ten.
TEST(Lexer, HugeExponentsDoNotWrap) {
  // Exponents of 65536 or more are outside 16 bits. text[2] is '-' only for 1e-65537, which must
  // read as 0; the other two must read as infinity.
  for (const char* text : {"1e65536", "1e99999999999", "1e-65537"}) {
    Input in(text);
    double value;
    std::int16_t type;
    std::uint16_t scale;
    ASSERT_EQ(ExpectNumber(in.stmt.get(), &in.cursor, in.token.data(), &value, &type, &scale), 0);
    if (text[2] == '-') {
      EXPECT_EQ(value, 0.0) << text;
    } else {
      EXPECT_TRUE(std::isinf(value)) << text;
    }
  }
}

TEST(Lexer, EscapeClauses) {
  // Padding of 300 characters overflows the token. The argument keeps 255 characters: "{" plus
  // 254, or "--" plus 253. A braced clause of 256 characters in total is still returned whole.
  const std::string pad(300, 'p');
  // The clause is returned verbatim, spaces included, and leading whitespace and the text after it
  // are left out. "- x" is refused with 1013 but "x" with 1015.
  const TokenCase cases[] = {
      {"  {d '2001-02-03'} rest", "{d '2001-02-03'}"},
      {"--(*vendor(Microsoft),product(ODBC) d '2001-02-03'*)-- x",
       "--(*vendor(Microsoft),product(ODBC) d '2001-02-03'*)--"},
      {"- x", "!1013 "},
      {"x", "!1015 <escape-sequence>"},
      {"", "!1015 <escape-sequence>"},
      {"{fn f(a)", "!1013 "},
      {"--(*abc*)", "!1013 "},
      {"{" + pad + "}", "!1014 {" + pad.substr(0, 254)},
      {"--" + pad + "--", "!1014 --" + pad.substr(0, 253)},
      {"{" + std::string(254, 'k') + "}", "{" + std::string(254, 'k') + "}"},
  };
  for (const auto& c : cases) {
    Input in(c.text);
    const ErrorCode rc = ScanEscapeClause(in.stmt.get(), &in.cursor, in.token.data());
    // A successful scan shows the token buffer; a failure shows the error text.
    EXPECT_EQ(rc == 0 ? std::string(in.token.data()) : in.Error(rc), c.tokens) << c.text;
  }
}

}  // namespace
}  // namespace rz
