// Stored date forms: decoding every tag from known bytes (with the NULL rules and
// the edge cases of each form), encoding to known bytes, the refusals, and a round
// trip encode -> decode over a sweep of dates for every writable form.
#include "isam/date_field.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "isam/calendar.h"
#include "tests/unit/isam/column_fixture.h"

namespace rz {
namespace {

using test::Bytes;
using test::Data;
using test::MakeColumn;

// Builds a 'D' column whose length is the byte count and whose format is "DATE" followed by the
// tag, so the tag "" gives the default form and "*SSI" gives "DATE*SSI", then returns the decoded
// text, which is empty when the field reads as NULL.
std::string Decode(const std::string& format, const std::string& bytes, int decimals = 0) {
  const ColumnDef column =
      MakeColumn('D', 0, static_cast<int>(bytes.size()), decimals, "DATE" + format);
  char text[kDateTextSize];
  const std::size_t n = DecodeDateField(column, Data(bytes), bytes.size(), text);
  // The returned count must equal the length of the text written, so every table row also checks
  // the return value against the terminated string.
  EXPECT_EQ(n, std::strlen(text));
  return text;
}

// One decode row: the tag appended to "DATE", the raw field bytes and the expected text; the
// decimals matter only for the scaled binary row.
struct DecodeCase {
  const char* tag;
  std::string bytes;
  const char* expected;  // "" = NULL
  int decimals = 0;
};

TEST(DecodeDateField, Table) {
  // Worked values: "256859" is hexadecimal 0x256859 = 2451545, the Julian Day Number of 2000-01-01
  // in the calendar tests; the scaled "-BIN" row holds 0x7728329C = 1999123100, which divided by
  // 10^2 gives 19991231; "-BIN-JUL" holds 0x2ACD = 10957, the days from 1970-01-01 to 2000-01-01;
  // "-PAW" holds 0x07CF = 1999, low byte first.
  const DecodeCase cases[] = {
      // Julian Day Numbers in hexadecimal.
      {"*SSI", "256858", "1999-12-31"},
      {"*SSI", "256859", "2000-01-01"},
      {"*SSI", "25685a", "2000-01-02"},
      {"*SSI", "      ", ""},
      {"*SSI", "25685G", ""},
      // Two year characters, month, day; a 4-byte field has day 1.
      {"*ORMAK", Bytes({63, 47, '1', '2'}), "1999-12-01"},
      {"*ORMAK", Bytes({63, 47, '1', '2', '3', '1'}), "1999-12-31"},
      {"*ORMAK", Bytes({125, 80, '0', '1', '0', '1'}), ""},  // year 6000
      {"*ORMAK", Bytes({55, 59, '0', '1', '0', '1'}), ""},   // year 1499
      {"*ORMAK", Bytes({55, 60, '0', '1', '0', '1'}), "1500-01-01"},
      {"*ORMAK", Bytes({63, 47, '1', '3', '0', '1'}), ""},
      {"*ORMAK", Bytes({32, 47, '1', '2'}), ""},
      // Default picture YYYYMMDD; blanks, "0" and month 0 are NULL.
      {"", "19991231", "1999-12-31"},
      {"", "        ", ""},
      {"", "0", ""},
      {"", "00000000", ""},
      {"", "20000100", "2000-01-00"},  // only a month of 0 makes NULL
      // Pictures and the year window.
      {"-YYMMDD", "691231", "2069-12-31"},
      {"-YYMMDD", "700101", "1970-01-01"},
      {"-DDMMYYYY", "31121999", "1999-12-31"},
      {"-MM/DD/YY", "12/31/99", "1999-12-31"},
      {"YYYY.MM.DD", "1999.12.31", "1999-12-31"},
      {"-AAMMDD", "991231", "1999-12-31"},
      {"-AAMMDD", "B31231", "2013-12-31"},
      {"-AAMMDD", " 31231", ""},
      {"-KKMMDD", "J91231", "1999-12-31"},
      {"-KKMMDD", "K01231", "2000-12-31"},
      // Packed digit pairs; a last byte equal to a blank is data.
      {"-PACK", Bytes({51, 131, 44, 63}), "1999-12-31"},
      {"-PACK", Bytes({32, 32, 32, 32}), ""},
      {"-PACK-DDMMYYYY", Bytes({33, 33, 52, 32}), "2000-01-01"},
      {"-PACK48", Bytes({67, 147, 60, 79}), "1999-12-31"},
      // BCD, high half first; a half above 9 is NULL.
      {"-BCD", Bytes({0x19, 0x99, 0x12, 0x31}), "1999-12-31"},
      {"-BCD", Bytes({0x20, 0x23, 0x05, 0x20}), "2023-05-20"},
      {"-BCD", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), ""},
      // Big-endian integers, scaled by the decimals; leading zeros restored for the
      // picture (1012000 is 01012000).
      {"-BIN", Bytes({0x01, 0x31, 0x0A, 0xBF}), "1999-12-31"},
      {"-BIN", Bytes({0x00, 0x77, 0x28, 0x32, 0x9C}), "1999-12-31", 2},
      {"-BIN-DDMMYYYY", Bytes({0x00, 0x0F, 0x71, 0x20}), "2000-01-01"},
      {"-BIN", Bytes({0x00, 0x00, 0x00, 0x00}), ""},
      {"-BIN", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), ""},
      // Day, month, year low byte first.
      {"-PAW", Bytes({31, 12, 0xCF, 0x07}), "1999-12-31"},
      {"-PAW", Bytes({0, 0, 0, 0}), ""},
      // Day counts.
      {"-JUL1967", "1", "1967-01-02"},
      {"-JUL1967", "0", ""},
      {"-JUL-1967", "1", "1967-01-02"},
      {"-JUL", "1", "1970-01-02"},
      {"-JUL", "10957", "2000-01-01"},
      {"-JUL", "00", "1970-01-01"},
      {"-JUL", "-1", "1969-12-31"},
      {"-JUL0000", "2451545", "2000-01-01"},
      {"-JUL", "abc", ""},
      {"-BIN-JUL", Bytes({0x00, 0x00, 0x2A, 0xCD}), "2000-01-01"},
      {"-PACK-JUL", Bytes({32, 33, 41, 89}), "2000-01-01"},
  };
  // Each row builds its own column through Decode, and a failure message names the tag.
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.tag, c.bytes, c.decimals), c.expected) << "tag " << c.tag;
  }
}

// With a null pointer and a zero length the decoder returns 0, and the buffer prefilled with "x"
// must come back empty, so NULL is written as an empty string rather than leaving the buffer as it
// was.
TEST(DecodeDateField, NoBytesIsNull) {
  const ColumnDef column = MakeColumn('D', 0, 8, 0, "DATE");
  char text[kDateTextSize] = "x";
  EXPECT_EQ(DecodeDateField(column, nullptr, 0, text), 0u);
  EXPECT_STREQ(text, "");
}

// One encode row: expected is compared only with the first n bytes the encoder reports, and rc is
// the ErrorCode the call must return, 0 for success.
struct EncodeCase {
  const char* tag;
  int length;
  const char* value;
  std::string expected;
  ErrorCode rc = 0;
  int decimals = 0;
};

// Among the refusals, impossible dates or a year of 0 or 10000 give kMsgInvalidDate, a column too
// short or a year outside a form's range gives kErrOutOfRange, and two stored forms combined in
// one tag give kMsgTypeNotSupported.
TEST(EncodeDateField, Table) {
  const EncodeCase cases[] = {
      {"*SSI", 6, "2000-01-01", "256859"},
      {"*SSI", 6, "", "      "},
      {"*ORMAK", 4, "1999-12-31", Bytes({63, 47, '1', '2'})},
      {"*ORMAK", 6, "1999-12-31", Bytes({63, 47, '1', '2', '3', '1'})},
      {"", 8, "1999-12-31", "19991231"},
      {"", 8, "stamp 1999/12/31", "19991231"},  // the last three digit groups
      {"-PACK", 4, "1999-12-31", Bytes({51, 131, 44, 63})},
      {"-PACK", 4, "", Bytes({32, 32, 32, 32})},
      {"-PACK48", 4, "1999-12-31", Bytes({67, 147, 60, 79})},
      {"-BCD", 4, "1999-12-31", Bytes({0x19, 0x99, 0x12, 0x31})},
      {"-BCD", 5, "1999-12-31", Bytes({0x19, 0x99, 0x12, 0x31, 0x00})},
      {"-BIN", 4, "1999-12-31", Bytes({0x01, 0x31, 0x0A, 0xBF})},
      {"-BIN", 5, "1999-12-31", Bytes({0x00, 0x77, 0x28, 0x32, 0x9C}), 0, 2},
      {"-PAW", 4, "1999-12-31", Bytes({31, 12, 0xCF, 0x07})},
      {"-JUL1967", 8, "1967-01-02", "1"},
      {"-JUL", 8, "2000-01-01", "10957"},
      {"-JUL", 8, "1970-01-01", "00"},
      {"-JUL", 8, "1969-12-31", "-1"},
      {"-BIN-JUL", 4, "2000-01-01", Bytes({0x00, 0x00, 0x2A, 0xCD})},
      {"-PACK-JUL", 4, "2000-01-01", Bytes({32, 33, 41, 89})},
      {"-YYMMDD", 6, "1999-12-31", "991231"},
      {"-AAMMDD", 6, "2013-12-31", "B31231"},
      {"-AAMMDD", 6, "1999-12-31", "991231"},
      {"-KKMMDD", 6, "1999-12-31", "J91231"},
      {"-MM/DD/YYYY", 10, "1999-12-31", "12/31/1999"},
      {"-MM/DD/YYYY", 12, "1999-12-31", "12/31/1999"},  // caller fills the rest
      // Refusals.
      {"", 8, "1999-02-30", "", kMsgInvalidDate},
      {"", 8, "12/31", "", kMsgInvalidDate},
      {"", 8, "10000-01-01", "", kMsgInvalidDate},
      {"", 8, "0000-01-01", "", kMsgInvalidDate},
      {"", 6, "1999-12-31", "", kErrOutOfRange},
      {"*SSI", 5, "1999-12-31", "", kErrOutOfRange},
      {"*ORMAK", 6, "1499-12-31", "", kErrOutOfRange},
      {"*ORMAK", 3, "1999-12-31", "", kErrOutOfRange},
      {"-AAMMDD", 6, "1899-12-31", "", kErrOutOfRange},
      {"-AAMMDD", 6, "2260-01-01", "", kErrOutOfRange},
      {"-KKMMDD", 6, "1249-12-31", "", kErrOutOfRange},
      {"-BIN", 3, "1999-12-31", "", kErrOutOfRange},
      {"-BCD", 3, "1999-12-31", "", kErrOutOfRange},
      {"-PACK-JUL", 4, "1969-12-31", "", kErrOutOfRange},
      {"-PAW", 3, "1999-12-31", "", kErrOutOfRange},
      {"-BCD-PAW", 4, "1999-12-31", "", kMsgTypeNotSupported},
      {"-PACK-BCD", 4, "1999-12-31", "", kMsgTypeNotSupported},
  };
  for (const auto& c : cases) {
    const ColumnDef column = MakeColumn('D', 0, c.length, c.decimals, std::string("DATE") + c.tag);
    // The buffer is prefilled with '#' so that, after a refusal, the check can see whether any
    // byte was written.
    std::string out(static_cast<std::size_t>(c.length), '#');
    // n starts at 99, a count no row expects, so a success must set it.
    std::size_t n = 99;
    const ErrorCode rc =
        EncodeDateField(column, c.value, reinterpret_cast<std::uint8_t*>(out.data()), &n);
    EXPECT_EQ(rc, c.rc) << c.tag << " " << c.value;
    // Only the n reported bytes are compared: a text picture shorter than the column leaves the
    // rest alone, as the 12-byte "-MM/DD/YYYY" row with its 10 written bytes shows.
    if (c.rc == 0) {
      EXPECT_EQ(out.substr(0, n), c.expected) << c.tag << " " << c.value;
    } else {
      // A refusal must leave every byte of the buffer as it was, with no partly written field.
      EXPECT_EQ(out, std::string(out.size(), '#')) << "untouched on failure: " << c.tag;
    }
  }
}

// Encoding the empty string must succeed for each form, report the whole column length as written,
// and decode back with a return of 0, the NULL result; "-BCD-JUL" appears only here.
TEST(EncodeDateField, NullFormsReadBackAsNull) {
  const struct {
    const char* tag;
    int length;
  } forms[] = {{"*SSI", 6},    {"*ORMAK", 6},  {"", 8},        {"-PACK", 4},
               {"-PACK48", 4}, {"-BCD", 4},    {"-BIN", 4},    {"-PAW", 4},
               {"-JUL", 8},    {"-YYMMDD", 6}, {"-KKMMDD", 6}, {"-BCD-JUL", 4}};
  for (const auto& f : forms) {
    const ColumnDef column = MakeColumn('D', 0, f.length, 0, std::string("DATE") + f.tag);
    std::string out(static_cast<std::size_t>(f.length), '#');
    std::size_t n = 0;
    ASSERT_EQ(EncodeDateField(column, "", reinterpret_cast<std::uint8_t*>(out.data()), &n), 0);
    // Unlike text pictures, which may write fewer bytes, the NULL form of each of these fills the
    // whole column.
    EXPECT_EQ(n, out.size()) << f.tag;
    char text[kDateTextSize];
    EXPECT_EQ(DecodeDateField(column, Data(out), out.size(), text), 0u) << f.tag << " " << text;
  }
}

// A form to sweep: the tag, the column length and decimals, and the inclusive range of years the
// form can hold.
struct RoundTripForm {
  const char* tag;
  int length;
  int decimals;
  int firstYear;
  int lastYear;
};

// Every writable form over a sweep of dates within the years it can hold; text
// forms shorter than the column are blank-filled as a record writer fills them.
TEST(EncodeDateField, RoundTrip) {
  // The year ranges follow the limits in the encode table: "-PACK-JUL" starts at 1970 because
  // 1969-12-31 is out of range there, "-YYMMDD" matches the two-digit window of the decode table,
  // and the three-byte "-PACK48-DDMMYY" is swept over the same 1970 to 2069.
  const RoundTripForm forms[] = {
      {"", 8, 0, 100, 9999},
      {"*SSI", 6, 0, 100, 9999},  // years below 100 read back windowed
      {"*ORMAK", 6, 0, 1500, 5999},
      {"-PACK", 4, 0, 100, 9999},
      {"-PACK48-DDMMYY", 3, 0, 1970, 2069},
      {"-BCD", 4, 0, 100, 9999},
      {"-BCD-DDMMYYYY", 5, 0, 100, 9999},
      {"-BIN", 4, 0, 100, 9999},
      {"-BIN", 5, 2, 100, 9999},
      {"-BIN-DDMMYYYY", 4, 0, 100, 9999},
      {"-PAW", 4, 0, 100, 9999},
      {"-JUL", 8, 0, 100, 9999},
      {"-JUL1967", 8, 0, 100, 9999},
      {"-JUL-1900", 8, 0, 100, 9999},
      {"-JUL0000", 8, 0, 100, 9999},
      {"-BIN-JUL", 4, 0, 100, 9999},
      {"-PACK-JUL", 4, 0, 1970, 9999},
      {"-BCD-JUL0000", 4, 0, 100, 9999},
      {"-YYYY-MM-DD", 10, 0, 100, 9999},
      {"YYYYMMDD", 8, 0, 100, 9999},
      {"-YYMMDD", 6, 0, 1970, 2069},
      {"-AAMMDD", 6, 0, 1900, 2259},
      {"-KKMMDD", 6, 0, 1250, 3809},
  };
  for (const auto& f : forms) {
    const ColumnDef column = MakeColumn('D', 0, f.length, f.decimals, std::string("DATE") + f.tag);
    // Both ends are day numbers counted from 1970-01-01, so days before 1970 are negative; the
    // optional is dereferenced unchecked because every row names valid years.
    const std::int64_t first = *DateToDayNumber(1970, f.firstYear, 1, 1);
    const std::int64_t last = *DateToDayNumber(1970, f.lastYear, 12, 31);
    int checked = 0;
    // A step of 389 days moves each sample to a different month and day: from 1970-01-01 the next
    // sample is 1971-01-25, since 389 - 365 = 24. The narrowest range, 1970 to 2069, holds 36525
    // days and so gives more than 90 samples.
    for (std::int64_t k = first;; k += 389) {
      if (k > last) k = last;  // the last day of the range is always tried
      const CalendarDate date = *DayNumberToDate(k, 1970);
      char value[kDateTextSize];
      // "%04d" keeps four year digits, so year 100 is written "0100-01-01", the same text the
      // decoder is expected to produce.
      std::snprintf(value, sizeof value, "%04d-%02d-%02d", date.year, date.month, date.day);
      std::string out(static_cast<std::size_t>(f.length), ' ');
      std::size_t n = 0;
      ASSERT_EQ(EncodeDateField(column, value, reinterpret_cast<std::uint8_t*>(out.data()), &n), 0)
          << f.tag << " " << value;
      ASSERT_LE(n, out.size());
      char text[kDateTextSize];
      // The whole column is decoded, blank fill included, so each text form must read a
      // blank-filled tail as part of the same date.
      DecodeDateField(column, Data(out), out.size(), text);
      ASSERT_STREQ(text, value) << f.tag;
      ++checked;
      // The loop has no condition of its own; this break, reached only once k has been clamped to
      // last, ends it.
      if (k == last) break;
    }
    // More than 50 samples per form shows that the range and the step give a real sweep rather
    // than a handful of dates.
    EXPECT_GT(checked, 50) << f.tag;
  }
}

}  // namespace
}  // namespace rz
