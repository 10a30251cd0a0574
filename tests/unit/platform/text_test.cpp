// Case folding and comparison: ASCII and Latin-1 letters fold, other bytes compare
// as themselves, and a length limit stops early.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace rz {
namespace {

int Sign(int v) {
  return (v > 0) - (v < 0);
}

struct CompareCase {
  const char* a;
  const char* b;
  int noCase;
  int exact;
};

TEST(CompareText, NoCaseAndExactTable) {
  const CompareCase cases[] = {
      {"customers", "CUSTOMERS", 0, 1},
      {"Abc", "abd", -1, -1},
      {"abc", "ab", 1, 1},
      {"", "", 0, 0},
      {"\xC4pfel", "\xE4PFEL", 0, -1},  // Latin-1 A-umlaut folds to a-umlaut
      {"\xD7", "\xF7", -1, -1},         // multiplication and division signs do not fold
      {"a_b", "A_B", 0, 1},
      {"\xFF", "a", 1, 1},  // bytes compare unsigned
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareNoCase(c.a, c.b)), c.noCase) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(CompareExact(c.a, c.b)), c.exact) << c.a << " / " << c.b;
  }
}

TEST(CompareText, LengthLimit) {
  EXPECT_EQ(CompareNoCaseN("ORDERS1", "orders2", 6), 0);
  EXPECT_NE(CompareNoCaseN("ORDERS1", "orders2", 7), 0);
  EXPECT_EQ(CompareNoCaseN("ab", "AB", 10), 0);  // the NUL ends both texts
}

TEST(CaseMapping, InPlace) {
  char text[] = "Korvala \xE9t\xE9 x\xF7y";
  UpperCaseText(text);
  EXPECT_STREQ(text, "KORVALA \xC9T\xC9 X\xF7Y");
  LowerCaseText(text);
  EXPECT_STREQ(text, "korvala \xE9t\xE9 x\xF7y");
}

}  // namespace
}  // namespace rz
