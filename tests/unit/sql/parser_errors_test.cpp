// Statements the parser refuses, with the error code and the message argument
// each must carry; over-long tokens at any place in a statement; and statements
// deep or long enough to exhaust a naive recursive parser.
#include <gtest/gtest.h>

#include <string>

#include "sql/lexer.h"
#include "tests/unit/sql/parse_helper.h"

namespace rz {
namespace {

using test::Parse;

// One refused statement and the exact tree string Parse must return. On failure that string is "!"
// plus the code, a blank and the context's error argument, so a code with an empty argument ends
// in a blank, as in "!1013 ".
struct ErrorCase {
  std::string sql;
  std::string error;  // "!code argument"
};

// gtest prints a failing parameter through this overload. Only the first 100 characters of the
// statement are shown, which keeps long statements from flooding the output.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.sql.substr(0, 100);
}

// The fixture holds no state; each INSTANTIATE below feeds it one table of cases.
class ParserError : public ::testing::TestWithParam<ErrorCase> {};

// Each parameter runs through Parse at its default level 1, so the outer-join rewrite is on. The
// test compares only the tree string, which carries both the error code and its argument.
TEST_P(ParserError, Refuses) {
  const auto r = Parse(GetParam().sql);
  EXPECT_EQ(r.tree, GetParam().error);
}

// In these cases 1017 carries the first token left over after a complete statement, such as ";",
// "y" or "AS". 1015 carries what was expected, which is a word or a list. 1016 carries the bad
// number text, and for "7.5" and "1.5" that is only ".5". 1013 with an empty argument comes where
// the text runs out, as in an empty or unclosed string.
const ErrorCase kStatementErrors[] = {
    {"", "!1013 "},
    {"   ", "!1013 "},
    {"WHERE x", "!1015 CREATE, DROP, SELECT, INSERT, UPDATE, or DELETE"},
    {"GRANT x", "!1015 <keyword>"},
    {"t1", "!1015 <keyword>"},
    {"\"SELECT\" a FROM t", "!1015 <keyword>"},
    {"SELECT a FROM t WHERE a = 1;", "!1017 ;"},
    {"SELECT a FROM t x y", "!1017 y"},
    {"SELECT a FROM t AS x", "!1017 AS"},
    {"SELECT a FROM t1 INNER JOIN t2 ON t1.a = t2.a", "!1017 INNER"},
    {"SELECT a FROM t1 JOIN t2 ON t1.a = t2.a", "!1017 JOIN"},
    {"SELECT a FROM t ORDER BY a 'extra'", "!1017 extra"},
    {"SQL x", "!1017 x"},
    {"SELECT a FROM t CROSS t2", "!1015 JOIN"},
    {"SELECT a t u", "!1015 FROM"},
    {"SELECT a t", "!1013 "},
    {"SELECT a FROM t ORDER a", "!1015 BY"},
    {"SELECT a FROM t GROUP a", "!1015 BY"},
    {"SELECT TOP 1.5 a FROM t", "!1016 1.5"},
    {"SELECT TOP -1 a FROM t", "!1016 -1"},
    {"SELECT TOP 1e5 a FROM t", "!1016 1e5"},
    {"SELECT TOP a FROM t", "!1015 <number>"},
    {"SELECT a FROM t ORDER BY 7.5", "!1016 .5"},
    {"SELECT 'abc FROM t", "!1013 "},
    {"SELECT \"abc FROM t", "!1013 "},
    {"SELECT a FROM t WHERE a = 1.2.3", "!1016 1.2"},
    {"SELECT a FROM t WHERE a = 1e+", "!1016 1e+"},
    {"INSERT t VALUES (1)", "!1015 INTO"},
    {"INSERT INTO t (a, b VALUES (1)", "!1015 )"},
    {"INSERT INTO t (a) VALUE (1)", "!1015 SELECT"},
    {"INSERT INTO t (a) VALUES 1", "!1015 ("},
    {"DELETE t", "!1015 FROM"},
    {"UPDATE t a = 1", "!1015 SET"},
    {"UPDATE t SET a 1", "!1015 ="},
    {"CREATE VIEW v", "!1015 TABLE"},
    {"CREATE SELECT", "!1015 TABLE"},
    {"CREATE UNIQUE TABLE t (a CHAR)", "!1015 UNIQUE"},
    {"CREATE TABLE t (a CHAR(10 x))", "!1015 )"},
    {"CREATE TABLE t (a CHAR(x))", "!1016 x"},
    {"CREATE TABLE t (a CHAR(1.5))", "!1016 .5"},
    {"CREATE INDEX i t (a)", "!1015 ON"},
    {"DROP VIEW v", "!1015 TABLE"},
    {"DROP", "!1015 TABLE"},
};
INSTANTIATE_TEST_SUITE_P(Statements, ParserError, ::testing::ValuesIn(kStatementErrors));

// A lone expression with no comparison reports the comparison operators it wanted. Once IS or NOT
// has been read, the report names the word that must follow. An invalid date such as February 30
// fails the same way as the unknown {x ...} escape, with "<identifier>".
const ErrorCase kConditionErrors[] = {
    {"SELECT a FROM t WHERE 1 + a IS NULL",
     "!1015 IN, NOT IN, LIKE, NOT LIKE, BETWEEN, NOT BETWEEN"},
    {"SELECT a FROM t WHERE a IS 5", "!1015 <keyword>"},
    {"SELECT a FROM t WHERE a IS NOT LIKE", "!1015 NULL"},
    {"SELECT a FROM t WHERE a IS", "!1013 "},
    {"SELECT a FROM t WHERE a NOT b", "!1015 IN, NOT IN, LIKE, NOT LIKE, BETWEEN, NOT BETWEEN"},
    {"SELECT a FROM t WHERE a ORDER BY a",
     "!1015 IN, NOT IN, LIKE, NOT LIKE, BETWEEN, NOT BETWEEN"},
    {"SELECT a FROM t WHERE a", "!1015 =, <>, <, <=, >, or >="},
    {"SELECT a FROM t WHERE a -- b", "!1015 =, <>, <, <=, >, or >="},
    {"SELECT a FROM t WHERE a. = 1", "!1015 =, <>, <, <=, >, or >="},
    {"SELECT a FROM t WHERE a LIKE b", "!1015 <string>"},
    {"SELECT a FROM t WHERE a BETWEEN 1 OR 2", "!1015 AND"},
    {"SELECT a FROM t WHERE a = ALL 5", "!1015 ("},
    {"SELECT a FROM t WHERE a = ANY (1, 2)", "!1015 SELECT"},
    {"SELECT a FROM t WHERE NOT NOT a = 1", "!1015 <identifier>"},
    {"SELECT COUNT(DISTINCT a) FROM t", "!1015 <identifier>"},
    {"SELECT a FROM t WHERE a = (1", "!1015 <identifier>"},
    {"SELECT a FROM t WHERE a = {x '2001-02-03'}", "!1015 <identifier>"},
    {"SELECT a FROM t WHERE a = {d '2001-02-30'}", "!1015 <identifier>"},
    {"SELECT a FROM t WHERE a = * 2", "!1015 <identifier>"},
};
INSTANTIATE_TEST_SUITE_P(Conditions, ParserError, ::testing::ValuesIn(kConditionErrors));

// INNER inside or around a parenthesised outer-join escape is refused with its own name. After a
// table and alias only LEFT or INNER may follow, and RIGHT, being no keyword, becomes an alias.
// Unclosed escapes report the "}" they need.
const ErrorCase kJoinErrors[] = {
    {"SELECT a FROM {oj (t1 INNER JOIN t2 ON t1.a = t2.a) LEFT JOIN t3 ON t2.b = t3.b}",
     "!1015 INNER"},
    {"SELECT a FROM {oj (t1 LEFT JOIN t2 ON t1.a = t2.a) INNER JOIN t3 ON t2.b = t3.b}",
     "!1015 INNER"},
    {"SELECT a FROM {oj (t1 INNER JOIN t2 ON t1.a = t2.a) INNER JOIN t3 LEFT JOIN t4 ON t3.c = "
     "t4.c ON t2.b = t3.b}",
     "!1015 INNER"},
    {"SELECT a FROM {oj t1 x CROSS JOIN t2 ON t1.a = t2.a}", "!1015 LEFT, INNER"},
    // RIGHT is no keyword: it is taken as the alias of t1.
    {"SELECT a FROM {oj t1 RIGHT JOIN t2 ON t1.a = t2.a} x", "!1017 x"},
    {"SELECT a FROM {oj t1 LEFT JOIN t2 ON t1.a = t2.a LEFT JOIN t3 ON t2.a = t3.a}", "!1015 }"},
    {"SELECT a FROM {oj t1 LEFT JOIN t2}", "!1015 ON"},
    {"SELECT a FROM {oj t1 LEFT JOIN t2 ON t1.a = t2.a", "!1015 }"},
    {"SELECT a FROM --(*vendor(Microsoft),product(ODBC) oj t1 LEFT JOIN t2 ON t1.a = t2.a)--",
     "!1015 *"},
};
INSTANTIATE_TEST_SUITE_P(Joins, ParserError, ::testing::ValuesIn(kJoinErrors));

// Over-long tokens give 1014 wherever they stand, and the argument is the start
// of the token cut to 255 bytes.
TEST(ParserLimits, LongTokensGive1014) {
  const std::string lit(kMaxLiteralLength, 'x');
  // A 256-byte word is one past the limit for identifiers and numbers. The 255-byte strings are
  // the expected error arguments, since the argument is cut to 255 bytes.
  const std::string word(256, 'w');
  const std::string w255(255, 'w');
  const std::string x255(255, 'x');
  EXPECT_EQ(Parse("SELECT '" + lit + "' FROM t").rc, 0);
  // The over-long token sits in the select list, FROM, WHERE, LIKE, VALUES, ORDER BY and a join
  // escape. The last case is also unterminated, so the length error must win over running out of
  // text.
  const ErrorCase cases[] = {
      {"SELECT '" + lit + "x' FROM t", "!1014 " + x255},
      {"SELECT a FROM t WHERE a LIKE '" + lit + "xx'", "!1014 " + x255},
      {"INSERT INTO t VALUES (1, '" + lit + lit + "')", "!1014 " + x255},
      {"SELECT " + word + " FROM t", "!1014 " + w255},
      {"SELECT a FROM " + word, "!1014 " + w255},
      {"SELECT a FROM t WHERE \"" + word + "\" = 1", "!1014 " + w255},
      {"SELECT a FROM t ORDER BY " + std::string(300, '9'), "!1014 " + std::string(255, '9')},
      {"SELECT a FROM {oj t1 LEFT JOIN " + word + " ON a = b}", "!1014 " + w255},
      {"SELECT a FROM t WHERE a = '" + std::string(70000, 'x'), "!1014 " + x255},
  };
  // The message shows only the first 60 characters, because the statements run to tens of
  // kilobytes.
  for (const auto& c : cases) EXPECT_EQ(Parse(c.sql).tree, c.error) << c.sql.substr(0, 60);
}

// Nesting beyond the parser's depth limit is refused; long flat chains are not
// nesting and parse without recursion.
TEST(ParserLimits, DepthAndLongChains) {
  // This parenthesis nesting of half the depth limit must still parse, both as an expression in
  // the select list and inside a WHERE comparison.
  const std::string deep =
      std::string(kMaxParseDepth / 2, '(') + "a" + std::string(kMaxParseDepth / 2, ')');
  EXPECT_EQ(Parse("SELECT " + deep + " FROM t").rc, 0);
  EXPECT_EQ(Parse("SELECT a FROM t WHERE " + deep + " = 1").rc, 0);

  // Five thousand levels exceed the limit in both places and give 1001 with an empty argument,
  // rather than overflowing the stack.
  const std::string tooDeep = std::string(5000, '(') + "a" + std::string(5000, ')');
  EXPECT_EQ(Parse("SELECT " + tooDeep + " FROM t").tree, "!1001 ");
  EXPECT_EQ(Parse("SELECT a FROM t WHERE " + tooDeep + " = 1").tree, "!1001 ");
  // Five hundred nested IN subqueries are refused too, so depth builds up across subqueries and
  // not only across parentheses.
  std::string subqueries = "SELECT a FROM t";
  for (int i = 0; i < 500; ++i) subqueries += " WHERE a IN (SELECT a FROM t";
  EXPECT_EQ(Parse(subqueries + std::string(500, ')')).tree, "!1001 ");

  // i % 3 is zero for every third term, which joins it with OR, and all others use AND. This gives
  // 5000 comparisons in mixed chains that must parse flat.
  std::string chain = "SELECT a FROM t WHERE a = 0";
  for (int i = 1; i < 5000; ++i) chain += (i % 3 ? " AND a = " : " OR a = ") + std::to_string(i);
  EXPECT_EQ(Parse(chain).rc, 0);
  // A sum of 5000 terms is a long left-leaning chain and must parse without hitting the depth
  // limit.
  std::string sum = "SELECT 0";
  for (int i = 1; i < 5000; ++i) sum += " + " + std::to_string(i);
  EXPECT_EQ(Parse(sum + " FROM t").rc, 0);
}

}  // namespace
}  // namespace rz
