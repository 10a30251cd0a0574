// CHAR comparison with blank padding, and LIKE matching: the listed cases, then random
// texts and patterns checked against a plain recursive matcher that follows the
// matching rules one step at a time.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "exec/text_match.h"
#include "platform/text.h"

namespace rz {
namespace {

// Tests blank-padded CHAR ordering and LIKE matching. CompareText is checked on a table of pairs
// in both argument orders, with only the sign of its result compared. MatchPattern is checked on
// listed cases, on explicit text and pattern lengths, and then on 20000 random texts and patterns
// whose answer comes from ReferenceMatch. The reference trims trailing blanks and consumes one
// character or wildcard per recursive call, so it states the rules without any of the matcher's
// own shortcuts.
int Sign(int v) {
  return (v > 0) - (v < 0);
}

TEST(CompareText, BlankPaddedTable) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"abc", "abc  ", 0},     {"abc", "abcd", -1}, {"abd", "abc  ", 1}, {"", "   ", 0},
      {"", "a", -1},           {"ab", "abc", -1},   {"abc", "abd", -1},  {"b", "abc", 1},
      {"abc", "abc\t", 1},      // a character below the blank sorts before the padding
      {"abc", "abc \xE9", -1},  // bytes above 127 sort after the blank
  };
  // Each pair runs both ways, and the swapped call must give the negated sign; for example "abc"
  // vs "abcd" is -1 one way and 1 the other.
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareText(c.a, c.b)), c.order) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(Sign(CompareText(c.b, c.a)), -c.order) << '"' << c.b << "\" vs \"" << c.a << '"';
  }
}

// Length value that MatchPattern reads as "up to the terminating NUL"; the Lengths test shows that
// any other negative length counts as zero.
constexpr std::ptrdiff_t kNts = -3;

TEST(MatchPattern, Table) {
  struct Case {
    const char* text;
    const char* pattern;
    bool escape;
    bool caseSensitive;
    bool matches;
  };
  const Case cases[] = {
      {"abc", "a%c", false, true, true},
      {"abc", "a_c", false, true, true},
      {"abc", "%", false, true, true},
      {"abc", "abc%", false, true, true},
      {"abc", "ab", false, true, false},
      {"abc", "ABC", false, true, false},
      {"abc", "ABC", false, false, true},
      {"", "", false, true, true},
      {"   ", "", false, true, true},  // empty after its trailing blanks
      {"a", "", false, true, false},
      {"", "%", false, true, true},
      {"", "_", false, true, false},
      {"abc  ", "abc", false, true, true},
      {"abc", "abc   ", false, true, true},
      {"a c", "a_c", false, true, true},
      {"a_c", "a\\_c", true, true, true},
      {"abc", "a\\_c", true, true, false},
      {"abc", "a\\_c", false, true, false},  // without escape the backslash is literal
      {"a\\bc", "a\\_c", false, true, true},
      {"50%", "50\\%", true, true, true},
      {"500", "50\\%", true, true, false},
      {"a\\", "a\\", true, true, true},  // an escape with nothing behind it is literal
      {"CUSTOMERS", "cust%", false, false, true},
      {"\xC4pfel", "\xE4%", false, false, true},  // Latin-1 letters match their other case
      {"mississippi", "%iss%pi", false, true, true},
      {"mississippi", "%iss%ppx", false, true, false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "%a%a%a%a%a%a%a%a%a%a%c", false, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchPattern(c.escape, c.text, kNts, c.pattern, kNts, c.caseSensitive), c.matches)
        << '"' << c.text << "\" LIKE \"" << c.pattern << '"';
  }
}

TEST(MatchPattern, Lengths) {
  // Only the first 3 bytes, "abc", are read, so the pattern matches exactly.
  EXPECT_TRUE(MatchPattern(false, "abcdef", 3, "abc", kNts, true));
  // A pattern length of 2 leaves "a%", which matches any text starting with a.
  EXPECT_TRUE(MatchPattern(false, "abc", kNts, "a%xyz", 2, true));
  EXPECT_TRUE(MatchPattern(false, "abc", -1, "", kNts, true));  // other negatives count as 0
  // With -7 the pattern is empty, and a non-empty text cannot match an empty pattern.
  EXPECT_FALSE(MatchPattern(false, "abc", kNts, "abc", -7, true));
}

// Matching rules applied literally, one step per call.
bool ReferenceMatch(std::string text, std::string pattern, bool escape, bool caseSensitive) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
  // Both sides are already trimmed, so "   " against "" ends here as a match.
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '%') {
    // An empty text can only be matched by dropping the %.
    if (text.empty()) return ReferenceMatch(text, pattern.substr(1), escape, caseSensitive);
    return ReferenceMatch(text.substr(1), pattern, escape, caseSensitive) ||
           ReferenceMatch(text, pattern.substr(1), escape, caseSensitive);
  }
  if (text.empty()) return false;
  if (pattern[0] == '_') {
    return ReferenceMatch(text.substr(1), pattern.substr(1), escape, caseSensitive);
  }
  std::size_t skip = 0;
  // A backslash escapes only when escaping is on and a character follows it; a lone trailing
  // backslash is compared as itself.
  if (escape && pattern[0] == '\\' && pattern.size() > 1) skip = 1;
  const auto t = static_cast<unsigned char>(text[0]);
  const auto p = static_cast<unsigned char>(pattern[skip]);
  // The escaped character is compared literally, so an escaped % or _ must equal the text byte,
  // with case folding still applied.
  const bool same = t == p || (!caseSensitive && UpperCase(t) == UpperCase(p));
  return same && ReferenceMatch(text.substr(1), pattern.substr(skip + 1), escape, caseSensitive);
}

TEST(MatchPattern, AgreesWithStepByStepMatching) {
  // The fixed seed makes every failing case reproducible.
  std::mt19937 random(4242);
  const char textAlphabet[] = "abA \\%_";
  // % and _ appear twice to make wildcards more frequent in patterns.
  const char patternAlphabet[] = "abA \\%_%_";
  const auto make = [&](const char* alphabet, std::size_t size, std::size_t maxLength) {
    // The length is drawn from 0 to maxLength inclusive, so empty strings are also tested.
    std::string s(random() % (maxLength + 1), ' ');
    for (char& c : s) c = alphabet[random() % size];
    return s;
  };
  int matches = 0;
  for (int round = 0; round < 20000; ++round) {
    // sizeof minus one leaves out the terminating NUL of the alphabet.
    const std::string text = make(textAlphabet, sizeof textAlphabet - 1, 7);
    const std::string pattern = make(patternAlphabet, sizeof patternAlphabet - 1, 6);
    const bool escape = random() % 2 == 0;
    const bool caseSensitive = random() % 2 == 0;
    const bool expected = ReferenceMatch(text, pattern, escape, caseSensitive);
    matches += expected;
    ASSERT_EQ(
        MatchPattern(escape, text.c_str(), static_cast<std::ptrdiff_t>(text.size()),
                     pattern.c_str(), static_cast<std::ptrdiff_t>(pattern.size()), caseSensitive),
        expected)
        << '"' << text << "\" LIKE \"" << pattern << "\" escape " << escape << " case "
        << caseSensitive;
  }
  // Requiring more than 1000 matches out of 20000 keeps the random test from passing on mostly
  // non-matching cases.
  EXPECT_GT(matches, 1000);  // the random cases exercise both outcomes
}

}  // namespace
}  // namespace rz
