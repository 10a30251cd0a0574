// The outer-join optimisation: the first table's correlation name, the in-place
// rewrite of the FROM list, and the second parse that it triggers, on and off,
// blocked by a comparison of a first-table column with a constant.
#include <gtest/gtest.h>

#include <string>

#include "sql/outer_join_rewrite.h"
#include "tests/unit/sql/parse_helper.h"

namespace rz {
namespace {

using test::Parse;

struct NameCase {
  std::string fromList;  // the text after FROM
  std::string name;
};

TEST(OuterJoin, FirstTableName) {
  const NameCase cases[] = {
      {" t1, t2 WHERE a = 1", "t1"},
      {" t1 x, t2 WHERE a = 1", "x"},
      {" t1 x,t2 WHERE a = 1", "x"},
      {" t1 , t2 WHERE a = 1", "t1"},
      {" t1 WHERE a = 1", "t1"},
      {" \"Order Lines\" WHERE a = 1", "Order Lines"},
      {" \"Order Lines\" o WHERE a = 1", "o"},
      {" t1, t2", ""},           // no WHERE
      {" t1\nWHERE a = 1", ""},  // the WHERE must stand between blanks
      {" {oj a LEFT JOIN b ON a.k = b.k} WHERE a = 1", ""},
      {"  WHERE a = 1", ""},  // empty FROM list
      {" " + std::string(200, 'n') + " WHERE a = 1", std::string(128, 'n')},
  };
  for (const auto& c : cases) {
    ParserState st;
    DetermineFirstTableName(c.fromList.data(), c.fromList.size(), st.FirstTableName,
                            sizeof st.FirstTableName);
    EXPECT_EQ(st.FirstTableName, c.name) << c.fromList;
  }
}

struct RewriteCase {
  std::string text;
  std::string rewritten;  // empty: refused, text unchanged
};

TEST(OuterJoin, Rewrite) {
  const std::string oj = "{oj b LEFT JOIN c ON b.k = c.k}";
  const RewriteCase cases[] = {
      {"SELECT * FROM a, " + oj + " WHERE a.x = b.x ORDER BY a.x",
       "SELECT * FROM " + oj + ", a WHERE a.x = b.x ORDER BY a.x"},
      {"SELECT * FROM a x , \r\n " + oj + " ORDER BY 1",
       "SELECT * FROM " + oj + ",    a x  ORDER BY 1"},
      {"SELECT * FROM a, d, " + oj + " ORDER BY 1", "SELECT * FROM " + oj + ", a, d ORDER BY 1"},
      {"SELECT * FROM a, {oj b LEFT JOIN c ON b.k = {fn UCASE('}')}} ORDER BY 1",
       "SELECT * FROM {oj b LEFT JOIN c ON b.k = {fn UCASE('}')}}, a ORDER BY 1"},
      {"SELECT * FROM " + oj + ", a ORDER BY 1", ""},                      // already first
      {"SELECT * FROM a, " + oj, ""},                                      // no ORDER BY
      {"SELECT * FROM a CROSS JOIN " + oj + " ORDER BY 1", ""},            // no comma to cut at
      {"SELECT * FROM a, {fn x} ORDER BY 1", ""},                          // not an oj escape
      {"SELECT * FROM a, {oj b LEFT JOIN c ON b.k = c.k ORDER BY 1", ""},  // unclosed
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    const std::size_t from = text.find("FROM") + 4;
    const bool done = RewriteOuterJoin(text.data(), text.size(), from);
    EXPECT_EQ(done, !c.rewritten.empty()) << c.text;
    EXPECT_EQ(text, done ? c.rewritten : c.text) << c.text;
    EXPECT_EQ(text.size(), c.text.size());
  }
}

TEST(OuterJoin, SecondPassParsesTheRewrittenText) {
  const std::string sql =
      "SELECT a, ? FROM t1, {oj t2 LEFT OUTER JOIN t3 ON t2.a = t3.a} WHERE t1.x = t2.x AND "
      "t2.b = ? ORDER BY t1.a";
  const auto on = Parse(sql, 1);
  EXPECT_EQ(on.tree,
            "(select list=(a ?1) from=(t2 (LEFT t3 on=(= t2.a t3.a) left=t2) t1) where=(AND (= "
            "t1.x t2.x) (= t2.b ?2)) order=(t1.a))");
  EXPECT_EQ(on.text,
            "SELECT a, ? FROM {oj t2 LEFT OUTER JOIN t3 ON t2.a = t3.a}, t1 WHERE t1.x = t2.x AND "
            "t2.b = ? ORDER BY t1.a");

  // Level 0: the text is left alone and the FROM order kept.
  const auto off = Parse(sql, 0);
  EXPECT_EQ(off.text, sql);
  EXPECT_EQ(off.tree,
            "(select list=(a ?1) from=(t1 t2 (LEFT t3 on=(= t2.a t3.a) left=t2)) where=(AND (= "
            "t1.x t2.x) (= t2.b ?2)) order=(t1.a))");

  // Flags end with the statement.
  for (const auto* r : {&on, &off}) {
    EXPECT_EQ(r->state.OjRewritten + r->state.OjSecondPass + r->state.OjEscapeSeen +
                  r->state.OjBlocked + r->state.OrderBySeen,
              0u);
    EXPECT_STREQ(r->state.FirstTableName, "");
  }
}

struct PassCase {
  std::string sql;
  bool rewritten;
};

TEST(OuterJoin, WhenTheRewriteHappens) {
  const std::string from = " FROM t1 x, {oj t2 LEFT JOIN t3 ON t2.a = t3.a}";
  const PassCase cases[] = {
      {"SELECT *" + from + " WHERE x.k = t2.k ORDER BY x.a", true},
      {"SELECT *" + from + " WHERE 5 = x.k ORDER BY x.a", true},
      // A column of the first table compared with a constant or parameter blocks it.
      {"SELECT *" + from + " WHERE x.k = 5 ORDER BY x.a", false},
      {"SELECT *" + from + " WHERE x.k = ? ORDER BY x.a", false},
      {"SELECT *" + from + " WHERE x.k = 'a' AND t2.k = x.k ORDER BY x.a", false},
      // Needs an ORDER BY and an escape.
      {"SELECT *" + from + " WHERE x.k = t2.k", false},
      {"SELECT * FROM t1 x, t2 WHERE x.k = t2.k ORDER BY x.a", false},
      // Only SELECT statements.
      {"INSERT INTO u SELECT *" + from + " WHERE x.k = t2.k", false},
  };
  for (const auto& c : cases) {
    const auto r = Parse(c.sql, 1);
    EXPECT_EQ(r.rc, 0) << c.sql << " " << r.tree;
    EXPECT_EQ(r.text != c.sql, c.rewritten) << c.sql;
  }
}

}  // namespace
}  // namespace rz
