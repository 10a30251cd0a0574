// The encoders of gen-sample against the reading rules of the stored forms:
// calendar edges and one value per encoding, byte for byte.
#include <gtest/gtest.h>

#include "tools/sample_formats.h"

namespace {

using namespace rz::tools;

TEST(SampleCalendar, DayNumbers) {
  // The first day of year 1 is the number of days before it, and with no year 0, 31 December of
  // year -1 is one day earlier.
  EXPECT_EQ(DaysBeforeYear(1), 2921573);
  EXPECT_EQ(DayOfEpoch(1, 1, 1), 2921573);
  EXPECT_EQ(DayOfEpoch(-1, 12, 31), 2921572);  // no year 0
  // Year lengths are pinned: 4000 and 1900 get 365 days, 2000 gets 366.
  EXPECT_EQ(DaysBeforeYear(4001) - DaysBeforeYear(4000), 365);
  EXPECT_EQ(DaysBeforeYear(2001) - DaysBeforeYear(2000), 366);
  EXPECT_EQ(DaysBeforeYear(1901) - DaysBeforeYear(1900), 365);
  EXPECT_EQ(DateToDayNumber(0, 2000, 1, 1), 2451545);
  // A day that does not exist, 29 February 2023, yields -1.
  EXPECT_EQ(DayOfEpoch(2023, 2, 29), -1);
}

// Each case pairs an encoder's output with the exact bytes expected; strings holding zero bytes
// give their length explicitly, since construction from a C string would stop at the first zero.
TEST(SampleFormats, EncodingsByteForByte) {
  struct Case {
    const char* what;
    std::string got, want;
  } cases[] = {
      {"DATE", DatePlain(2024, 3, 5, 8), "20240305"},
      {"DATE short column", DatePlain(2024, 3, 5, 6), "240305"},
      {"DATE*SSI 2000-01-01", DateSsi(2000, 1, 1), "256859"},
      {"DATE*SSI 1999-12-31", DateSsi(1999, 12, 31), "256858"},
      {"DATE-JUL base 1967", DateJulian(1967, 1, 2, 1967), "1"},
      {"DATE-JUL base 1970", DateJulian(1970, 1, 11, 1970), "10"},
      {"DATE*ORMAK short", DateOrmak(1999, 12, 1, 4), std::string("\x3F\x2F") + "12"},
      {"DATE*ORMAK long", DateOrmak(2013, 7, 9, 6),
       std::string{char(31 + 32), char(29 + 32)} + "0709"},
      {"DATE-PACK", DatePack(2024, 3, 15, 4), std::string{52, 56, 35, 47}},
      {"N/F 12.5 in 6.2", NumberImplied(1250, 6), "001250"},
      {"N/G negative", NumberSignLast(-12550, 10), "000012550-"},
      {"N/G positive", NumberSignLast(7, 4), "007+"},
      {"N/C", NumberPointRight(12550, 2, 10), "    125.50"},
      {"N/D", NumberPoint(-5, 2), "-0.05"},
      {"B negative", BinarySigned(-2, 4), std::string("\xFF\xFF\xFF\xFE", 4)},
      {"B positive", BinarySigned(0x0102, 3), std::string("\x00\x01\x02", 3)},
      {"U 2 bytes, low first", BinaryUnsigned(0x1234, 2), std::string("\x34\x12", 2)},
      {"U 4 bytes", BinaryUnsigned(0x01020304, 4), std::string("\x04\x03\x02\x01", 4)},
      {"text", Text("Oulu", 6), "Oulu  "},
      {"RIGHT48", TextRight("7", 3, '0'), "007"},
      {"RIGHT", TextRight("10001", 8, ' '), "   10001"},
      {"mask", TextMasked("(358) 401-2345", "(999) 999-9999"), "3584012345"},
  };
  // The description is printed with a failure, so one wrong encoding does not hide the others.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace
