// The conversion matrix as a table of cases: a source value (type and bytes), the
// C type and buffer length asked for, and the code, the bytes delivered and the
// length reported. Bytes beyond the delivered ones must stay untouched, so a case
// also shows that nothing is written after an error. Further tests cover piecewise
// delivery with the running offset, the text routines and SQL_C_DEFAULT.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "driver/convert.h"

namespace rz {
namespace {

using namespace std::string_literals;

// Sentinel preloaded into the length argument before each call. A case that expects this value
// proves that ConvertValue left the length alone. It is distinct from SQL_NTS and SQL_NULL_DATA
// and from every byte count the tables expect.
constexpr SQLLEN kUntouched = -99;
// Pattern written over every byte of a target buffer before a call, so any byte the conversion
// wrote past the expected ones shows up as a mismatch.
constexpr unsigned char kFill = 0xCC;

// Copies the object representation of a value in host byte order, so expected bytes follow the
// machine's endianness. Raw(std::int32_t{42}) gives four bytes, not the text "42".
template <typename T>
std::string Raw(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A source column value as the tests describe it. It is turned into a SourceValue just before each
// call, with a pointer into bytes.
struct Source {
  SQLSMALLINT sqlType;
  bool isUnsigned;
  std::string bytes;
  SQLLEN length;  // SQL_NTS, SQL_NULL_DATA or a byte count
};

// Character source whose length is the explicit byte count, not SQL_NTS. An empty string gives
// length 0, not a null value.
Source Chr(const std::string& text) {
  return {SQL_VARCHAR, false, text, static_cast<SQLLEN>(text.size())};
}
// Decimal source carried as text. Dec("") is read as zero and Dec(".50") as one half, so the text
// need not have a digit before the point.
Source Dec(const std::string& text) {
  return {SQL_DECIMAL, false, text, static_cast<SQLLEN>(text.size())};
}
// Variable binary source. Build the argument with the s suffix when it holds a zero byte, or the
// string stops at that byte.
Source Bin(const std::string& bytes) {
  return {SQL_VARBINARY, false, bytes, static_cast<SQLLEN>(bytes.size())};
}
// Signed 32-bit integer source, four bytes in host order.
Source Int(std::int32_t v) {
  return {SQL_INTEGER, false, Raw(v), 4};
}
// Same SQL type as Int, but the flag makes the four bytes read as unsigned, so 4294967295 is not
// -1.
Source UInt(std::uint32_t v) {
  return {SQL_INTEGER, true, Raw(v), 4};
}
// Takes raw bits rather than a number, so one pattern can be read both ways: 0xFFFF gives "65535"
// with the flag set and "-1" without it.
Source Small(std::uint16_t bits, bool isUnsigned) {
  return {SQL_SMALLINT, isUnsigned, Raw(bits), 2};
}
// One-byte integer. 0x80 is 128 when unsigned and -128 when signed, which decides whether the
// tiny-integer targets accept it.
Source Tiny(std::uint8_t bits, bool isUnsigned) {
  return {SQL_TINYINT, isUnsigned, Raw(bits), 1};
}
// One-byte bit source. Bit(1) converts to the bit target and to the text "1".
Source Bit(std::uint8_t v) {
  return {SQL_BIT, false, Raw(v), 1};
}
// Eight-byte double source in host representation.
Source Dbl(double v) {
  return {SQL_DOUBLE, false, Raw(v), 8};
}
// Four-byte float source. Its text form is expected to come from the float value ("0.1"), not from
// its widened double.
Source Real(float v) {
  return {SQL_REAL, false, Raw(v), 4};
}
// Date source of six bytes: a signed 16-bit year and unsigned 16-bit month and day. Values are
// narrowed by casts and are not checked here.
Source Date(int y, int m, int d) {
  const DateValue v{static_cast<std::int16_t>(y), static_cast<std::uint16_t>(m),
                    static_cast<std::uint16_t>(d)};
  return {SQL_TYPE_DATE, false, Raw(v), 6};
}
// Time source of six bytes: hour, minute and second as unsigned 16-bit fields.
Source Time(int h, int mi, int s) {
  const TimeValue v{static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(mi),
                    static_cast<std::uint16_t>(s)};
  return {SQL_TYPE_TIME, false, Raw(v), 6};
}
// Returns the structure rather than a Source, so one value serves both as a source (through Stamp)
// and as expected bytes. The fraction is in nanoseconds: 500000000 goes with the text ".5".
TimestampValue Ts(int y, int m, int d, int h, int mi, int s, std::uint32_t fraction) {
  return {static_cast<std::int16_t>(y),
          static_cast<std::uint16_t>(m),
          static_cast<std::uint16_t>(d),
          static_cast<std::uint16_t>(h),
          static_cast<std::uint16_t>(mi),
          static_cast<std::uint16_t>(s),
          fraction};
}
// Timestamp source of 16 bytes: six 16-bit fields followed by the 32-bit fraction.
Source Stamp(const TimestampValue& v) {
  return {SQL_TYPE_TIMESTAMP, false, Raw(v), 16};
}

// Expected-side date value whose raw bytes a case compares against the buffer.
DateValue D(int y, int m, int d) {
  return {static_cast<std::int16_t>(y), static_cast<std::uint16_t>(m),
          static_cast<std::uint16_t>(d)};
}
// Expected-side time value, built the same way as the one inside Time().
TimeValue T(int h, int mi, int s) {
  return {static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(mi),
          static_cast<std::uint16_t>(s)};
}

// An ODBC numeric structure: precision, scale, sign (1 positive), then the
// magnitude's bytes little-endian, zero-filled to 16.
std::string Numeric(int precision, int scale, int sign, const std::string& magnitude) {
  // Built byte by byte so the expected structure does not rely on the layout of
  // SQL_NUMERIC_STRUCT.
  std::string s;
  s += static_cast<char>(precision);
  s += static_cast<char>(scale);
  s += static_cast<char>(sign);
  // The caller passes the magnitude already little-endian. For 123.45 at scale 2 the magnitude is
  // 12345 = 0x3039, passed as "\x39\x30".
  s += magnitude;
  // Three header bytes plus 16 magnitude bytes make 19. The resize pads a short magnitude with
  // zeros, and a magnitude longer than 16 would be cut here.
  s.resize(19, '\0');
  return s;
}

// One row of the conversion matrix. A row expecting an error carries empty delivered bytes, so the
// whole buffer must still hold kFill.
struct Case {
  const char* name;
  Source source;
  SQLSMALLINT cType;
  // Passed straight through as the target length. Fixed-size targets use 0 in these tables and
  // still receive their full value.
  SQLLEN bufferLength;
  // Compared with ConvertValue's return. 0 goes with a complete value; other numbers are matched
  // exactly as listed.
  std::uint16_t code;
  std::string delivered;  // bytes expected at the start of the buffer
  SQLLEN resultLength;    // kUntouched: the length must not be written
  // Null leaves the default character set in force. The Windows1252Default row shows that default
  // decoding 0x80 to U+20AC.
  const char* charset = nullptr;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Value-parameterised fixture; each INSTANTIATE below feeds one table of Case rows through the
// single test.
class ConvertMatrix : public ::testing::TestWithParam<Case> {};

TEST_P(ConvertMatrix, DeliversTheExpectedBytes) {
  const Case& c = GetParam();
  // 96 bytes is larger than any delivered value in the tables; the ASSERT below stops a longer
  // expectation before it reads out of bounds.
  unsigned char buffer[96];
  std::memset(buffer, kFill, sizeof buffer);
  // Starts at the sentinel so a row can require the length to stay unwritten.
  SQLLEN length = kUntouched;
  // The data pointer refers to the bytes of the static table row, which outlive the call.
  const SourceValue source{c.source.sqlType, c.source.isUnsigned, c.source.bytes.data(),
                           c.source.length};
  ConvertOptions options;
  options.charset = c.charset;
  // Every matrix row is a first call with offset 0; delivery in pieces with an advancing offset is
  // covered by ExpectPieces.
  std::uint32_t offset = 0;
  const std::uint16_t code =
      ConvertValue(source, &offset, c.cType, buffer, c.bufferLength, &length, options);
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(length, c.resultLength);
  ASSERT_LE(c.delivered.size(), sizeof buffer);
  // Only the first delivered.size() bytes are compared, so a terminator belongs in delivered when
  // one is expected, as in "hello\0"s.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), c.delivered.size()), c.delivered);
  // ASSERT rather than EXPECT stops at the first stray byte instead of reporting up to 96.
  for (std::size_t i = c.delivered.size(); i < sizeof buffer; ++i)
    ASSERT_EQ(buffer[i], kFill) << "byte " << i << " written beyond the delivered value";
}

// clang-format off
const Case kCharacterCases[] = {
    {"BlanksAround", Chr(" 42 "), SQL_C_SLONG, 0, 0, Raw(std::int32_t{42}), 4},
    {"FractionDropped", Chr("42.7"), SQL_C_SLONG, 0, 1002, Raw(std::int32_t{42}), 4},
    {"NegativeFractionDropped", Chr("-42.7"), SQL_C_SSHORT, 0, 1002, Raw(std::int16_t{-42}), 2},
    {"DigitThenLetter", Chr("4x"), SQL_C_SLONG, 0, 1012, "", kUntouched},
    {"AboveSlong", Chr("2147483648"), SQL_C_SLONG, 0, 1011, "", kUntouched},
    {"SlongMinimum", Chr("-2147483648"), SQL_C_LONG, 0, 0, Raw(std::int32_t{-2147483647 - 1}), 4},
    {"UlongMaximum", Chr("4294967295"), SQL_C_ULONG, 0, 0, Raw(std::uint32_t{4294967295u}), 4},
    {"AboveUlong", Chr("4294967296"), SQL_C_ULONG, 0, 1011, "", kUntouched},
    {"WholePartFitsByte", Chr("255.5"), SQL_C_UTINYINT, 0, 1002, "\xFF", 1},
    {"AboveByte", Chr("256"), SQL_C_UTINYINT, 0, 1011, "", kUntouched},
    {"NegativeToUnsigned", Chr("-1"), SQL_C_USHORT, 0, 1011, "", kUntouched},
    {"SmallNegativeFractionToUnsigned", Chr("-0.5"), SQL_C_UTINYINT, 0, 1002, "\x00"s, 1},
    {"SignedByteLimits", Chr("-128"), SQL_C_STINYINT, 0, 0, "\x80", 1},
    {"AboveSignedByte", Chr("128"), SQL_C_TINYINT, 0, 1011, "", kUntouched},
    {"UshortMaximum", Chr("65535"), SQL_C_USHORT, 0, 0, "\xFF\xFF", 2},
    {"AboveSshort", Chr("32768"), SQL_C_SSHORT, 0, 1011, "", kUntouched},
    {"ShortMinimum", Chr("-32768"), SQL_C_SHORT, 0, 0, "\x00\x80"s, 2},
    {"BitOne", Chr("1"), SQL_C_BIT, 0, 0, "\x01", 1},
    {"BitHalf", Chr("0.5"), SQL_C_BIT, 0, 1002, "\x00"s, 1},
    {"BitTwo", Chr("2"), SQL_C_BIT, 0, 1011, "", kUntouched},
    {"SbigintMaximum", Chr("9223372036854775807"), SQL_C_SBIGINT, 0, 0,
     Raw(std::numeric_limits<std::int64_t>::max()), 8},
    {"AboveSbigint", Chr("9223372036854775808"), SQL_C_SBIGINT, 0, 1011, "", kUntouched},
    {"SbigintMinimum", Chr("-9223372036854775808"), SQL_C_SBIGINT, 0, 0,
     Raw(std::numeric_limits<std::int64_t>::min()), 8},
    {"BelowSbigint", Chr("-9223372036854775809"), SQL_C_SBIGINT, 0, 1011, "", kUntouched},
    {"UbigintMaximum", Chr("18446744073709551615"), SQL_C_UBIGINT, 0, 0,
     Raw(std::numeric_limits<std::uint64_t>::max()), 8},
    {"AboveUbigint", Chr("18446744073709551616"), SQL_C_UBIGINT, 0, 1011, "", kUntouched},
    {"NegativeToUbigint", Chr("-1"), SQL_C_UBIGINT, 0, 1011, "", kUntouched},
    // Beyond the 53 bits of a double: read exactly, fraction dropped.
    {"SbigintExactWithFraction", Chr("12345678901234567.9"), SQL_C_SBIGINT, 0, 1002,
     Raw(std::int64_t{12345678901234567}), 8},
    {"SbigintExponent", Chr("1.5E3"), SQL_C_SBIGINT, 0, 0, Raw(std::int64_t{1500}), 8},
    {"SbigintExponentFraction", Chr("1.25E1"), SQL_C_SBIGINT, 0, 1002, Raw(std::int64_t{12}), 8},
    {"SbigintNotANumber", Chr("12-"), SQL_C_SBIGINT, 0, 1012, "", kUntouched},
    {"FloatValue", Chr("2.5"), SQL_C_FLOAT, 0, 0, Raw(2.5f), 4},
    {"AboveFloat", Chr("3.5e38"), SQL_C_FLOAT, 0, 1011, "", kUntouched},
    {"DoubleExponent", Chr("-2.5e3"), SQL_C_DOUBLE, 0, 0, Raw(-2500.0), 8},
    {"AboveDouble", Chr("1e309"), SQL_C_DOUBLE, 0, 1011, "", kUntouched},
    {"DoubleNotANumber", Chr("abc"), SQL_C_DOUBLE, 0, 1012, "", kUntouched},
    {"NumericStruct", Chr("123.45"), SQL_C_NUMERIC, 0, 0, Numeric(5, 2, 1, "\x39\x30"), 19},
    {"NumericNegativeFraction", Chr("-0.05"), SQL_C_NUMERIC, 0, 0, Numeric(2, 2, 0, "\x05"), 19},
    {"NumericMaximum", Chr("340282366920938463463374607431768211455"), SQL_C_NUMERIC, 0, 0,
     Numeric(39, 0, 1, std::string(16, '\xFF')), 19},
    {"NumericTooLarge", Chr("340282366920938463463374607431768211456"), SQL_C_NUMERIC, 0, 1011,
     "", kUntouched},
    {"NumericNotANumber", Chr("12a"), SQL_C_NUMERIC, 0, 1012, "", kUntouched},
    {"DatePlain", Chr("2001-02-03"), SQL_C_TYPE_DATE, 0, 0, Raw(D(2001, 2, 3)), 6},
    {"DateEscapeLeapDay", Chr("{d '2000-02-29'}"), SQL_C_DATE, 0, 0, Raw(D(2000, 2, 29)), 6},
    {"DateEscapeThirtiethFebruary", Chr("{d '2001-02-30'}"), SQL_C_DATE, 0, 1009, "", kUntouched},
    {"DateLongEscape", Chr("--(*vendor(Microsoft),product(ODBC) d '2001-02-03'*)--"),
     SQL_C_TYPE_DATE, 0, 0, Raw(D(2001, 2, 3)), 6},
    {"TimeEscape", Chr("{t '23:59:59'}"), SQL_C_TIME, 0, 0, Raw(T(23, 59, 59)), 6},
    {"TimeHourOutOfRange", Chr("24:00:00"), SQL_C_TYPE_TIME, 0, 1009, "", kUntouched},
    {"TimestampPlain", Chr("2001-02-03 04:05:06.5"), SQL_C_TYPE_TIMESTAMP, 0, 0,
     Raw(Ts(2001, 2, 3, 4, 5, 6, 500000000)), 16},
    {"TimestampMalformed", Chr("2001-02-03T04:05:06"), SQL_C_TIMESTAMP, 0, 1009, "", kUntouched},
    {"CharFits", Chr("hello"), SQL_C_CHAR, 6, 0, "hello\0"s, 5},
    {"CharCut", Chr("hello"), SQL_C_CHAR, 3, 1002, "he\0"s, 5},
    {"CharNoRoom", Chr("hello"), SQL_C_CHAR, 0, 1002, "", 5},
    {"CharEmpty", Chr(""), SQL_C_CHAR, 4, 0, "\0"s, 0},
    {"CharKeepsStoredBytes", Chr("caf\xE9 \x80"), SQL_C_CHAR, 10, 0, "caf\xE9 \x80\0"s, 6},
    {"CharDeclaredLengthKeepsBlanks", {SQL_CHAR, false, "ab  ", 4}, SQL_C_CHAR, 10, 0,
     "ab  \0"s, 4},
    {"CharNulEndsText", {SQL_CHAR, false, "ab\0cd"s, 5}, SQL_C_CHAR, 10, 0, "ab\0"s, 2},
    {"CharZeroTerminated", {SQL_LONGVARCHAR, false, "xyz", SQL_NTS}, SQL_C_CHAR, 10, 0,
     "xyz\0"s, 3},
    {"DefaultIsChar", Chr("hello"), SQL_C_DEFAULT, 3, 1002, "he\0"s, 5},
    {"BinaryCut", Chr("hello"), SQL_C_BINARY, 3, 1002, "hel", 5},
    {"Null", {SQL_VARCHAR, false, "", SQL_NULL_DATA}, SQL_C_SLONG, 0, 0, "", SQL_NULL_DATA},
    {"NullChar", {SQL_CHAR, false, "", SQL_NULL_DATA}, SQL_C_CHAR, 10, 0, "", SQL_NULL_DATA},
    {"UnknownCType", Chr("1"), SQL_C_GUID, 16, 1009, "", kUntouched},
};

// Exact numeric sources given as decimal text. Text output gains a leading "0" before the point
// and keeps the scale's trailing zeros. The numeric structure for -12.50 holds 1250 = 0x04E2 at
// scale 2 with sign 0.
const Case kExactCases[] = {
    {"ZeroAsChar", Dec(""), SQL_C_CHAR, 10, 0, "0\0"s, 1},
    {"ZeroAsWchar", Dec(""), SQL_C_WCHAR, 10, 0, "0\0\0\0"s, 2},
    {"ZeroAsSlong", Dec(""), SQL_C_SLONG, 0, 0, Raw(std::int32_t{0}), 4},
    {"ZeroAsNumeric", {SQL_NUMERIC, false, "", 0}, SQL_C_NUMERIC, 0, 0, Numeric(1, 0, 1, ""), 19},
    {"ZeroAtScaleTwo", Dec(".00"), SQL_C_CHAR, 10, 0, "0.00\0"s, 4},
    {"FractionAsChar", Dec(".50"), SQL_C_CHAR, 10, 0, "0.50\0"s, 4},
    {"NegativeFractionAsChar", Dec("-.5"), SQL_C_CHAR, 10, 0, "-0.5\0"s, 4},
    {"FractionAsWchar", Dec(".5"), SQL_C_WCHAR, 10, 0, "0\0.\0005\0\0\0"s, 6},
    {"NegativeAsChar", Dec("-12.50"), SQL_C_CHAR, 10, 0, "-12.50\0"s, 6},
    {"FractionAsDouble", Dec(".50"), SQL_C_DOUBLE, 0, 0, Raw(0.5), 8},
    {"AsNumericStruct", Dec("-12.50"), SQL_C_NUMERIC, 0, 0, Numeric(4, 2, 0, "\xE2\x04"), 19},
    {"AsSbigint", Dec("-9000000000000000001"), SQL_C_SBIGINT, 0, 0,
     Raw(std::int64_t{-9000000000000000001}), 8},
    {"FractionToInteger", Dec("7.25"), SQL_C_SLONG, 0, 1002, Raw(std::int32_t{7}), 4},
    {"Null", {SQL_NUMERIC, false, "", SQL_NULL_DATA}, SQL_C_CHAR, 10, 0, "", SQL_NULL_DATA},
};

// Binary sources. Character targets get two upper-case hex digits per byte, so the length counts
// digits: 3 bytes report 6. Fixed-size number targets take the leading bytes as stored,
// zero-filled when the source is shorter. Numeric, date and timestamp targets are refused with
// 1009.
const Case kBinaryCases[] = {
    {"HexText", Bin("\x01\xAB\xFF"), SQL_C_CHAR, 10, 0, "01ABFF\0"s, 6},
    {"HexTextCut", Bin("\x01\xAB\xFF"), SQL_C_CHAR, 4, 1002, "01A\0"s, 6},
    {"HexWide", Bin("\x0F"), SQL_C_WCHAR, 10, 0, "0\0F\0\0\0"s, 4},
    {"Bytes", Bin("\x01\x00\x02"s), SQL_C_BINARY, 10, 0, "\x01\x00\x02"s, 3},
    {"BytesCut", Bin("\x01\x00\x02"s), SQL_C_BINARY, 2, 1002, "\x01\x00"s, 3},
    {"DefaultIsBinary", Bin("\x01\x02"), SQL_C_DEFAULT, 10, 0, "\x01\x02", 2},
    {"FirstBytesAsSlong", Bin("\x01\x02\x03\x04\x05"), SQL_C_SLONG, 0, 0, "\x01\x02\x03\x04", 4},
    {"ShortValueZeroFilled", Bin("\x07"), SQL_C_SHORT, 0, 0, "\x07\x00"s, 2},
    {"FirstByteAsBit", Bin("\x05\x09"), SQL_C_BIT, 0, 0, "\x05", 1},
    {"FirstBytesAsDouble", Bin(Raw(2.5) + "xx"), SQL_C_DOUBLE, 0, 0, Raw(2.5), 8},
    {"FirstBytesAsUbigint", Bin(std::string(8, '\xFF')), SQL_C_UBIGINT, 0, 0,
     std::string(8, '\xFF'), 8},
    {"NoNumeric", Bin("\x01"), SQL_C_NUMERIC, 0, 1009, "", kUntouched},
    {"NoDate", Bin("\x01"), SQL_C_TYPE_DATE, 0, 1009, "", kUntouched},
    {"NoTimestamp", Bin("\x01"), SQL_C_TIMESTAMP, 0, 1009, "", kUntouched},
};

// Integer sources, read signed or unsigned according to the flag. A value outside the target's
// range yields 1011 with nothing written, and 2 is out of range for the bit target. Binary and
// default targets receive the stored bytes unchanged.
const Case kIntegerCases[] = {
    {"NegativeText", Int(-5), SQL_C_CHAR, 10, 0, "-5\0"s, 2},
    {"UnsignedText", UInt(4294967295u), SQL_C_CHAR, 20, 0, "4294967295\0"s, 10},
    {"TextCut", Int(123456), SQL_C_CHAR, 4, 1002, "123\0"s, 6},
    {"UnsignedSmallText", Small(0xFFFF, true), SQL_C_CHAR, 10, 0, "65535\0"s, 5},
    {"SignedSmallText", Small(0xFFFF, false), SQL_C_CHAR, 10, 0, "-1\0"s, 2},
    {"WideText", Int(-5), SQL_C_WCHAR, 10, 0, "-\0" "5\0\0\0"s, 4},
    {"AboveSshort", Int(70000), SQL_C_SSHORT, 0, 1011, "", kUntouched},
    {"Slong", Int(70000), SQL_C_SLONG, 0, 0, Raw(std::int32_t{70000}), 4},
    {"NegativeToUlong", Int(-1), SQL_C_ULONG, 0, 1011, "", kUntouched},
    {"UnsignedAboveSlong", UInt(4294967295u), SQL_C_SLONG, 0, 1011, "", kUntouched},
    {"UnsignedUlong", UInt(4294967295u), SQL_C_ULONG, 0, 0, "\xFF\xFF\xFF\xFF", 4},
    {"UnsignedSbigint", UInt(4294967295u), SQL_C_SBIGINT, 0, 0, Raw(std::int64_t{4294967295}), 8},
    {"NegativeSbigint", Int(-1), SQL_C_SBIGINT, 0, 0, Raw(std::int64_t{-1}), 8},
    {"NegativeToUbigint", Int(-1), SQL_C_UBIGINT, 0, 1011, "", kUntouched},
    {"SignedTinyToUnsigned", Tiny(0x80, false), SQL_C_UTINYINT, 0, 1011, "", kUntouched},
    {"UnsignedTiny", Tiny(0x80, true), SQL_C_UTINYINT, 0, 0, "\x80", 1},
    {"UnsignedTinyToSigned", Tiny(0x80, true), SQL_C_STINYINT, 0, 1011, "", kUntouched},
    {"BitToBit", Bit(1), SQL_C_BIT, 0, 0, "\x01", 1},
    {"BitText", Bit(1), SQL_C_CHAR, 4, 0, "1\0"s, 1},
    {"TwoToBit", Int(2), SQL_C_BIT, 0, 1011, "", kUntouched},
    {"ToDouble", Int(-7), SQL_C_DOUBLE, 0, 0, Raw(-7.0), 8},
    {"ToFloat", Int(7), SQL_C_FLOAT, 0, 0, Raw(7.0f), 4},
    {"ToNumeric", Int(-12345), SQL_C_NUMERIC, 0, 0, Numeric(5, 0, 0, "\x39\x30"), 19},
    {"RawBinary", Int(0x01020304), SQL_C_BINARY, 10, 0, "\x04\x03\x02\x01", 4},
    {"RawDefault", Int(-2), SQL_C_DEFAULT, 0, 0, Raw(std::int32_t{-2}), 4},
    {"RawDefaultSmall", Small(0x1234, false), SQL_C_DEFAULT, 0, 0, "\x34\x12", 2},
    {"NoDate", Int(1), SQL_C_TYPE_DATE, 0, 1009, "", kUntouched},
    {"NoTime", Small(1, false), SQL_C_TIME, 0, 1009, "", kUntouched},
    {"NoTimestamp", Bit(1), SQL_C_TYPE_TIMESTAMP, 0, 1009, "", kUntouched},
};

// Floating sources. Very small magnitudes use the exponent form with six decimals, and a value
// whose plain text does not fit also switches to it. Conversion to integer targets drops the
// fraction toward zero and yields 1002. NaN and infinity yield 1011 for integer, double and
// numeric targets.
const Case kFloatingCases[] = {
    {"TinyValueExponent", Dbl(0.0000001), SQL_C_CHAR, 32, 0, "1.000000E-07\0"s, 12},
    {"TwoAndAHalf", Dbl(2.5), SQL_C_CHAR, 32, 0, "2.5\0"s, 3},
    {"Hundred", Dbl(100.0), SQL_C_CHAR, 32, 0, "100\0"s, 3},
    {"Negative", Dbl(-3.25), SQL_C_CHAR, 32, 0, "-3.25\0"s, 5},
    {"RealText", Real(0.1f), SQL_C_CHAR, 32, 0, "0.1\0"s, 3},
    // 13 plain characters do not fit in 12: the 12-character exponent form is used.
    {"ExponentWhenPlainDoesNotFit", Dbl(123456789.125), SQL_C_CHAR, 13, 0, "1.234568E+08\0"s, 12},
    // Neither form fits in 9: the plain text is cut.
    {"PlainCut", Dbl(123456789.125), SQL_C_CHAR, 10, 1002, "123456789\0"s, 13},
    {"Wide", Dbl(2.5), SQL_C_WCHAR, 32, 0, "2\0.\0" "5\0\0\0"s, 6},
    {"FractionDropped", Dbl(42.9), SQL_C_SLONG, 0, 1002, Raw(std::int32_t{42}), 4},
    {"NegativeFractionDropped", Dbl(-42.9), SQL_C_SLONG, 0, 1002, Raw(std::int32_t{-42}), 4},
    {"SlongMaximumWithFraction", Dbl(2147483647.5), SQL_C_SLONG, 0, 1002,
     Raw(std::int32_t{2147483647}), 4},
    {"AboveSlong", Dbl(2147483648.0), SQL_C_SLONG, 0, 1011, "", kUntouched},
    {"BelowUshort", Dbl(-1.0), SQL_C_USHORT, 0, 1011, "", kUntouched},
    {"Sbigint", Dbl(9.2e18), SQL_C_SBIGINT, 0, 0, Raw(std::int64_t{9200000000000000000}), 8},
    {"AboveSbigint", Dbl(9223372036854775808.0), SQL_C_SBIGINT, 0, 1011, "", kUntouched},
    {"Ubigint", Dbl(1.8e19), SQL_C_UBIGINT, 0, 0, Raw(std::uint64_t{18000000000000000000u}), 8},
    {"AboveUbigint", Dbl(18446744073709551616.0), SQL_C_UBIGINT, 0, 1011, "", kUntouched},
    {"NotANumberToInteger", Dbl(std::nan("")), SQL_C_SLONG, 0, 1011, "", kUntouched},
    {"InfinityToDouble", Dbl(HUGE_VAL), SQL_C_DOUBLE, 0, 1011, "", kUntouched},
    {"AboveFloat", Dbl(1e39), SQL_C_FLOAT, 0, 1011, "", kUntouched},
    {"RealMaximumToFloat", Real(FLT_MAX), SQL_C_FLOAT, 0, 0, Raw(FLT_MAX), 4},
    {"RealToDouble", Real(0.5f), SQL_C_DOUBLE, 0, 0, Raw(0.5), 8},
    {"BitFromHalf", Dbl(0.5), SQL_C_BIT, 0, 1002, "\x00"s, 1},
    {"ToNumeric", Dbl(2.5), SQL_C_NUMERIC, 0, 0, Numeric(2, 1, 1, "\x19"), 19},
    {"InfinityToNumeric", Dbl(HUGE_VAL), SQL_C_NUMERIC, 0, 1011, "", kUntouched},
    {"RawBinary", Dbl(2.5), SQL_C_BINARY, 16, 0, Raw(2.5), 8},
    {"RawDefaultReal", Real(1.5f), SQL_C_DEFAULT, 0, 0, Raw(1.5f), 4},
    {"NoDate", Dbl(1.0), SQL_C_DATE, 0, 1009, "", kUntouched},
};

// Date, time and timestamp sources. Text is zero-padded ISO form, and the timestamp fraction is
// cut to three digits: 123999999 gives ".123". A date widens to a timestamp at midnight. A
// timestamp narrows to its date or time part with code 0. Numeric, bit and cross date/time targets
// yield 1009.
const Case kDateTimeCases[] = {
    {"DateText", Date(2001, 2, 3), SQL_C_CHAR, 20, 0, "2001-02-03\0"s, 10},
    {"DateTextCut", Date(2001, 2, 3), SQL_C_CHAR, 5, 1002, "2001\0"s, 10},
    {"DateWide", Date(2001, 2, 3), SQL_C_WCHAR, 40, 0,
     "2\0" "0\0" "0\0" "1\0-\0" "0\0" "2\0-\0" "0\0" "3\0\0\0"s, 20},
    {"DateCopy", Date(2001, 2, 3), SQL_C_TYPE_DATE, 0, 0, Raw(D(2001, 2, 3)), 6},
    {"DateOdbc2Code", Date(2001, 2, 3), SQL_C_DATE, 0, 0, Raw(D(2001, 2, 3)), 6},
    {"DateDefault", Date(2001, 2, 3), SQL_C_DEFAULT, 0, 0, Raw(D(2001, 2, 3)), 6},
    {"DateToTimestamp", Date(2001, 2, 3), SQL_C_TYPE_TIMESTAMP, 0, 0,
     Raw(Ts(2001, 2, 3, 0, 0, 0, 0)), 16},
    {"DateRaw", Date(2001, 2, 3), SQL_C_BINARY, 10, 0, Raw(D(2001, 2, 3)), 6},
    {"DateNoTime", Date(2001, 2, 3), SQL_C_TYPE_TIME, 0, 1009, "", kUntouched},
    {"DateNoNumber", Date(2001, 2, 3), SQL_C_SLONG, 0, 1009, "", kUntouched},
    {"DateNoNumeric", Date(2001, 2, 3), SQL_C_NUMERIC, 0, 1009, "", kUntouched},
    {"TimeText", Time(13, 5, 9), SQL_C_CHAR, 20, 0, "13:05:09\0"s, 8},
    {"TimeCopy", Time(13, 5, 9), SQL_C_TIME, 0, 0, Raw(T(13, 5, 9)), 6},
    {"TimeDefault", Time(13, 5, 9), SQL_C_DEFAULT, 0, 0, Raw(T(13, 5, 9)), 6},
    {"TimeRaw", Time(13, 5, 9), SQL_C_BINARY, 10, 0, Raw(T(13, 5, 9)), 6},
    {"TimeNoDate", Time(13, 5, 9), SQL_C_DATE, 0, 1009, "", kUntouched},
    {"TimeNoDouble", Time(13, 5, 9), SQL_C_DOUBLE, 0, 1009, "", kUntouched},
    {"TimestampText", Stamp(Ts(2001, 2, 3, 4, 5, 6, 123999999)), SQL_C_CHAR, 30, 0,
     "2001-02-03 04:05:06.123\0"s, 23},
    {"TimestampDatePart", Stamp(Ts(2001, 2, 3, 4, 5, 6, 7)), SQL_C_TYPE_DATE, 0, 0,
     Raw(D(2001, 2, 3)), 6},
    {"TimestampTimePart", Stamp(Ts(2001, 2, 3, 4, 5, 6, 7)), SQL_C_TIME, 0, 0, Raw(T(4, 5, 6)),
     6},
    {"TimestampCopy", Stamp(Ts(2001, 2, 3, 4, 5, 6, 7)), SQL_C_TIMESTAMP, 0, 0,
     Raw(Ts(2001, 2, 3, 4, 5, 6, 7)), 16},
    {"TimestampRaw", Stamp(Ts(2001, 2, 3, 4, 5, 6, 7)), SQL_C_BINARY, 20, 0,
     Raw(Ts(2001, 2, 3, 4, 5, 6, 7)), 16},
    {"TimestampNoBit", Stamp(Ts(2001, 2, 3, 4, 5, 6, 7)), SQL_C_BIT, 0, 1009, "", kUntouched},
    {"NullDate", {SQL_DATE, false, "", SQL_NULL_DATA}, SQL_C_DATE, 0, 0, "", SQL_NULL_DATA},
};

// Character data decoded from its code page into UTF-16LE (byte lengths).
const Case kWideCases[] = {
    {"Windows1252Default", Chr("a\xE9\x80"), SQL_C_WCHAR, 20, 0, "a\0\xE9\0\xAC\x20\0\0"s, 6},
    {"Windows1252Named", Chr("\xA4"), SQL_C_WCHAR, 20, 0, "\xA4\0\0\0"s, 2, "windows-1252"},
    {"Windows1252Undefined", Chr("x\x81y"), SQL_C_WCHAR, 20, 0, "x\0\xFD\xFFy\0\0\0"s, 6},
    {"Iso885915Euro", Chr("\xA4"), SQL_C_WCHAR, 20, 0, "\xAC\x20\0\0"s, 2, "ISO-8859-15"},
    {"Cp437", Chr("\x82\xE1"), SQL_C_WCHAR, 20, 0, "\xE9\0\xDF\0\0\0"s, 4, "CP437"},
    {"Utf8Accent", Chr("\xC3\xA9"), SQL_C_WCHAR, 20, 0, "\xE9\0\0\0"s, 2, "UTF-8"},
    {"Utf8CutSequence", Chr("a\xC3"), SQL_C_WCHAR, 20, 0, "a\0\xFD\xFF\0\0"s, 4, "UTF-8"},
    {"SurrogatePair", Chr("\xF0\x9F\x98\x80"), SQL_C_WCHAR, 20, 0, "\x3D\xD8\x00\xDE\0\0"s, 4,
     "UTF-8"},
    // Room for one unit only: the pair is not split, only the terminator is written.
    {"SurrogatePairNotSplit", Chr("\xF0\x9F\x98\x80"), SQL_C_WCHAR, 4, 1002, "\0\0"s, 4, "UTF-8"},
    {"CutAtCharacter", Chr("\xE9t\xE9"), SQL_C_WCHAR, 6, 1002, "\xE9\0t\0\0\0"s, 6},
    {"OddBufferLength", Chr("ab"), SQL_C_WCHAR, 5, 1002, "a\0\0\0"s, 4},
    {"NoRoom", Chr("ab"), SQL_C_WCHAR, 0, 1002, "", 4},
    {"DeclaredLength", {SQL_CHAR, false, "ab  ", 4}, SQL_C_WCHAR, 20, 0, "a\0b\0 \0 \0\0\0"s, 8},
    {"Empty", Chr(""), SQL_C_WCHAR, 4, 0, "\0\0"s, 0},
    {"UnknownCharset", Chr("a"), SQL_C_WCHAR, 20, 1010, "", kUntouched, "NO-SUCH-CHARSET"},
    {"Null", {SQL_VARCHAR, false, "", SQL_NULL_DATA}, SQL_C_WCHAR, 20, 0, "", SQL_NULL_DATA},
};

// Source types with no conversion yield 1010 for a non-null value. A null value of the same type
// still reports SQL_NULL_DATA with code 0, so the null check is made before the type is looked at.
const Case kUnknownSourceCases[] = {
    {"Bigint", {SQL_BIGINT, false, Raw(std::int64_t{1}), 8}, SQL_C_CHAR, 10, 1010, "", kUntouched},
    {"WideSource", {SQL_WVARCHAR, false, "a\0"s, 2}, SQL_C_CHAR, 10, 1010, "", kUntouched},
    {"NullOfAnyType", {SQL_BIGINT, false, "", SQL_NULL_DATA}, SQL_C_CHAR, 10, 0, "", SQL_NULL_DATA},
};
// clang-format on

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  // The row name becomes the gtest test name, so names must be unique within a table and use only
  // letters, digits and underscores. The same name may recur across tables because each
  // instantiation adds its own prefix.
  return info.param.name;
}

// The prefix given here leads each generated test name, for example
// Character/ConvertMatrix.DeliversTheExpectedBytes/BlanksAround.
INSTANTIATE_TEST_SUITE_P(Character, ConvertMatrix, ::testing::ValuesIn(kCharacterCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Exact, ConvertMatrix, ::testing::ValuesIn(kExactCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Binary, ConvertMatrix, ::testing::ValuesIn(kBinaryCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Integer, ConvertMatrix, ::testing::ValuesIn(kIntegerCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Floating, ConvertMatrix, ::testing::ValuesIn(kFloatingCases), CaseName);
INSTANTIATE_TEST_SUITE_P(DateTime, ConvertMatrix, ::testing::ValuesIn(kDateTimeCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Wide, ConvertMatrix, ::testing::ValuesIn(kWideCases), CaseName);
INSTANTIATE_TEST_SUITE_P(UnknownSource, ConvertMatrix, ::testing::ValuesIn(kUnknownSourceCases),
                         CaseName);

// One piece of a value delivered by repeated calls with the running offset.
struct Piece {
  // Expected return of this one call in the sequence.
  std::uint16_t code;
  // Bytes expected at the start of the buffer for this call, terminator included where one is
  // written.
  std::string delivered;
  // Length expected for this call. Each piece reports what remains from the offset at the start of
  // that call, not the total.
  SQLLEN resultLength;
};

// The offset variable lives across the loop, so each call resumes where the previous one stopped.
// The buffer and the length are reset on every call. The check after the delivered bytes looks at
// one byte only, which bufferLength below 64 keeps within the buffer.
void ExpectPieces(const Source& s, SQLSMALLINT cType, SQLLEN bufferLength,
                  const std::vector<Piece>& pieces, const char* charset = nullptr) {
  const SourceValue source{s.sqlType, s.isUnsigned, s.bytes.data(), s.length};
  ConvertOptions options;
  options.charset = charset;
  std::uint32_t offset = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE("piece " + std::to_string(i));
    unsigned char buffer[64];
    std::memset(buffer, kFill, sizeof buffer);
    SQLLEN length = kUntouched;
    const std::uint16_t code =
        ConvertValue(source, &offset, cType, buffer, bufferLength, &length, options);
    EXPECT_EQ(code, pieces[i].code);
    EXPECT_EQ(length, pieces[i].resultLength);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), pieces[i].delivered.size()),
              pieces[i].delivered);
    EXPECT_EQ(buffer[pieces[i].delivered.size()], kFill);
  }
}

TEST(ConvertPieces, CharacterToCharFromTheRunningOffset) {
  // Ten characters with a 4-byte buffer give three characters plus a terminator per call. The
  // remaining counts run 10, 7, 4 and then 1, which fits with code 0. A further call after the end
  // returns only a terminator, with length 0 and code 0.
  ExpectPieces(Chr("abcdefghij"), SQL_C_CHAR, 4,
               {{1002, "abc\0"s, 10},
                {1002, "def\0"s, 7},
                {1002, "ghi\0"s, 4},
                {0, "j\0"s, 1},
                {0, "\0"s, 0}});
}

TEST(ConvertPieces, CharacterToBinaryWithoutTerminator) {
  // Without a terminator each call takes the full 4 bytes. The remaining lengths are 10, 6 and 2,
  // and the last piece fits.
  ExpectPieces(Chr("abcdefghij"), SQL_C_BINARY, 4,
               {{1002, "abcd", 10}, {1002, "efgh", 6}, {0, "ij", 2}});
}

TEST(ConvertPieces, BinaryToBinaryAndToHexText) {
  // Binary to binary advances by bytes: 5, 3 and then 1 remaining with a 2-byte buffer.
  ExpectPieces(Bin("\x00\x01\x02\x03\x04"s), SQL_C_BINARY, 2,
               {{1002, "\x00\x01"s, 5}, {1002, "\x02\x03", 3}, {0, "\x04", 1}});
  // The offset counts hexadecimal characters.
  ExpectPieces(Bin("\xAB\xCD\xEF"), SQL_C_CHAR, 5, {{1002, "ABCD\0"s, 6}, {0, "EF\0"s, 2}});
}

TEST(ConvertPieces, WideFromTheRunningOffsetInBytes) {
  // Four source characters decode to four UTF-16 units, which is 8 bytes. A 6-byte buffer holds
  // two units and the terminator, leaving 4 bytes. The offset is kept in bytes of the decoded
  // text, not of the source.
  ExpectPieces(Chr("\xE9t\xE9\x80"), SQL_C_WCHAR, 6,
               {{1002, "\xE9\0t\0\0\0"s, 8}, {0, "\xE9\0\xAC\x20\0\0"s, 4}});
  // A surrogate pair that would be split waits for the next piece.
  ExpectPieces(Chr("a\xF0\x9F\x98\x80"
                   "b"),
               SQL_C_WCHAR, 6,
               {{1002, "a\0\0\0"s, 8}, {1002, "\x3D\xD8\x00\xDE\0\0"s, 6}, {0, "b\0\0\0"s, 2}},
               "UTF-8");
}

// A null offset pointer is accepted and treated as starting from the first byte. The buffer is a
// plain array because no fill check is made here.
TEST(ConvertPieces, NullOffsetReadsAsZero) {
  const std::string text = "hello";
  const SourceValue source{SQL_VARCHAR, false, text.data(), 5};
  char buffer[8];
  SQLLEN length = 0;
  EXPECT_EQ(ConvertValue(source, nullptr, SQL_C_CHAR, buffer, 3, &length, {}), 1002);
  EXPECT_STREQ(buffer, "he");
  EXPECT_EQ(length, 5);
}

// With no target buffer, only the length is reported. The offset stays at 0, so nothing counts as
// delivered. For fixed-size targets the range is still checked: 7 converts to an unsigned tiny
// integer but 300 yields 1011.
TEST(ConvertValueTest, NullTargetReportsTheLengthOnly) {
  const std::string text = "hello";
  const SourceValue source{SQL_VARCHAR, false, text.data(), 5};
  SQLLEN length = 0;
  std::uint32_t offset = 0;
  EXPECT_EQ(ConvertValue(source, &offset, SQL_C_CHAR, nullptr, 0, &length, {}), 1002);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(offset, 0u);
  const std::int32_t v = 7;
  const SourceValue number{SQL_INTEGER, false, &v, 4};
  EXPECT_EQ(ConvertValue(number, nullptr, SQL_C_SLONG, nullptr, 0, &length, {}), 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(ConvertValue(number, nullptr, SQL_C_UTINYINT, nullptr, 0, &length, {}), 0);
  const std::int32_t big = 300;
  const SourceValue bigNumber{SQL_INTEGER, false, &big, 4};
  EXPECT_EQ(ConvertValue(bigNumber, nullptr, SQL_C_UTINYINT, nullptr, 0, &length, {}), 1011);
}

// Converting a time to a timestamp takes the date part from the local clock. The test compares
// against localtime_r taken around the call, and the fraction comes out as 0.
TEST(ConvertValueTest, TimeToTimestampTakesTodaysDate) {
  const TimeValue time = T(13, 5, 9);
  const SourceValue source{SQL_TIME, false, &time, 6};
  // Two attempts, because the expected date is only known when the clock reads the same day before
  // and after the call.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::time_t before = std::time(nullptr);
    TimestampValue ts{};
    SQLLEN length = 0;
    ASSERT_EQ(ConvertValue(source, nullptr, SQL_C_TYPE_TIMESTAMP, &ts, 0, &length, {}), 0);
    const std::time_t after = std::time(nullptr);
    std::tm a{}, b{};
    localtime_r(&before, &a);
    localtime_r(&after, &b);
    // A date change between the two readings means the expected date is unknown, so the attempt is
    // repeated.
    if (a.tm_mday != b.tm_mday) continue;  // midnight passed during the call
    EXPECT_EQ(length, 16);
    EXPECT_EQ(ts.year, a.tm_year + 1900);
    EXPECT_EQ(ts.month, a.tm_mon + 1);
    EXPECT_EQ(ts.day, a.tm_mday);
    EXPECT_EQ(ts.hour, 13);
    EXPECT_EQ(ts.minute, 5);
    EXPECT_EQ(ts.second, 9);
    EXPECT_EQ(ts.fraction, 0u);
    return;
  }
}

// kDateTimeTextSize must hold the longest form, the 23-character timestamp, plus its terminator.
// Each formatter returns the length without the terminator and zero-pads every field, so year 1
// prints as "0001".
TEST(ConvertText, DatesAndTimesFormat) {
  char text[kDateTimeTextSize];
  EXPECT_EQ(FormatDate(D(1, 1, 1), text), 10u);
  EXPECT_STREQ(text, "0001-01-01");
  EXPECT_EQ(FormatTime(T(0, 0, 0), text), 8u);
  EXPECT_STREQ(text, "00:00:00");
  // The fraction is cut to milliseconds, not rounded.
  EXPECT_EQ(FormatTimestamp(Ts(1999, 12, 31, 23, 59, 59, 123999999), text), 23u);
  EXPECT_STREQ(text, "1999-12-31 23:59:59.123");
  EXPECT_EQ(FormatTimestamp(Ts(2024, 2, 29, 0, 0, 0, 999999999), text), 23u);
  EXPECT_STREQ(text, "2024-02-29 00:00:00.999");
  // Round trip through the readers.
  TimestampValue back{};
  // Parses the text left by the second FormatTimestamp call. The three printed digits come back as
  // 999000000 nanoseconds, not the original 999999999.
  ASSERT_EQ(ParseTimestamp(text, SQL_NTS, &back), 0);
  EXPECT_EQ(back.year, 2024);
  EXPECT_EQ(back.fraction, 999000000u);
}

// Each formatter returns the digit count, sign included, and leaves a terminated string. INT64_MIN
// is printed in full, 20 characters.
TEST(ConvertText, SixtyFourBitText) {
  char text[kInt64TextSize];
  EXPECT_EQ(FormatUInt64(0, text), 1u);
  EXPECT_STREQ(text, "0");
  EXPECT_EQ(FormatUInt64(9999999999u, text), 10u);
  EXPECT_STREQ(text, "9999999999");
  // A high part with a remainder that needs its leading zeros.
  EXPECT_EQ(FormatUInt64(10000000007u, text), 11u);
  EXPECT_STREQ(text, "10000000007");
  EXPECT_EQ(FormatUInt64(18446744073709551615u, text), 20u);
  EXPECT_STREQ(text, "18446744073709551615");
  EXPECT_EQ(FormatInt64(std::numeric_limits<std::int64_t>::min(), text), 20u);
  EXPECT_STREQ(text, "-9223372036854775808");
  EXPECT_EQ(FormatInt64(-10000000000, text), 12u);
  EXPECT_STREQ(text, "-10000000000");
}

// Blanks around the text and leading zeros are accepted, and empty text parses as 0 with code 0. A
// blank inside the digits or a second point yields 1012.
TEST(ConvertText, SixtyFourBitParse) {
  std::int64_t s = 5;
  EXPECT_EQ(ParseInt64("  -0012 ", SQL_NTS, &s), 0);
  EXPECT_EQ(s, -12);
  EXPECT_EQ(ParseInt64("", SQL_NTS, &s), 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(ParseInt64("12 3", SQL_NTS, &s), 1012);
  EXPECT_EQ(ParseInt64("1.2.3", SQL_NTS, &s), 1012);
  // Reset to 5 so the check after the overflow shows that a value yielding 1011 leaves the output
  // unchanged.
  s = 5;
  EXPECT_EQ(ParseInt64("99999999999999999999999999", SQL_NTS, &s), 1011);
  EXPECT_EQ(s, 5);
  // The length bounds the text.
  EXPECT_EQ(ParseInt64("123456", 3, &s), 0);
  EXPECT_EQ(s, 123);
  std::uint64_t u = 0;
  // The unsigned parser accepts "-0" as zero. "-0.5" gives 0 with code 1002, matching the
  // character-matrix case for unsigned targets. An exponent is applied exactly: 1e19 fits in 64
  // bits and 1e20 yields 1011.
  EXPECT_EQ(ParseUInt64("-0", SQL_NTS, &u), 0);
  EXPECT_EQ(u, 0u);
  EXPECT_EQ(ParseUInt64("-0.5", SQL_NTS, &u), 1002);
  EXPECT_EQ(u, 0u);
  EXPECT_EQ(ParseUInt64("1e19", SQL_NTS, &u), 0);
  EXPECT_EQ(u, 10000000000000000000u);
  EXPECT_EQ(ParseUInt64("1e20", SQL_NTS, &u), 1011);
}

// The exponent is folded into the digits: "1.5E2" becomes 150 at scale 0 with precision 3. For "
// +0.001" the precision is 3, the same as the scale, and the magnitude is 1. An exponent with no
// mantissa digits yields 1012.
TEST(ConvertText, NumericStructFromExponentText) {
  SQL_NUMERIC_STRUCT n{};
  ASSERT_EQ(ParseNumeric("1.5E2", SQL_NTS, &n), 0);
  EXPECT_EQ(n.precision, 3);
  EXPECT_EQ(n.scale, 0);
  EXPECT_EQ(n.sign, 1);
  EXPECT_EQ(n.val[0], 150);
  EXPECT_EQ(n.val[1], 0);
  ASSERT_EQ(ParseNumeric(" +0.001 ", SQL_NTS, &n), 0);
  EXPECT_EQ(n.precision, 3);
  EXPECT_EQ(n.scale, 3);
  EXPECT_EQ(n.val[0], 1);
  EXPECT_EQ(ParseNumeric("E5", SQL_NTS, &n), 1012);
}

// One expectation for DefaultCType: the SQL type and sign flag in, the code and the chosen C type
// out.
struct DefaultCase {
  SQLSMALLINT sqlType;
  bool isUnsigned;
  std::uint16_t code;
  SQLSMALLINT cType;
};

// Big integers and exact numerics default to character data, and unsigned flags pick the unsigned
// C types. Date and time types return 1003 and unhandled types return 1020. For both, the expected
// C type equals the -1 preloaded below, which is consistent with the output being left unset.
TEST(DefaultCTypeTest, FollowsTheTypeTable) {
  const DefaultCase cases[] = {
      {SQL_BIT, false, 0, SQL_C_BIT},          {SQL_TINYINT, false, 0, SQL_C_STINYINT},
      {SQL_TINYINT, true, 0, SQL_C_UTINYINT},  {SQL_BIGINT, false, 0, SQL_C_CHAR},
      {SQL_CHAR, false, 0, SQL_C_CHAR},        {SQL_VARCHAR, false, 0, SQL_C_CHAR},
      {SQL_LONGVARCHAR, false, 0, SQL_C_CHAR}, {SQL_NUMERIC, false, 0, SQL_C_CHAR},
      {SQL_DECIMAL, false, 0, SQL_C_CHAR},     {SQL_BINARY, false, 0, SQL_C_BINARY},
      {SQL_VARBINARY, false, 0, SQL_C_BINARY}, {SQL_LONGVARBINARY, false, 0, SQL_C_BINARY},
      {SQL_INTEGER, false, 0, SQL_C_SLONG},    {SQL_INTEGER, true, 0, SQL_C_ULONG},
      {SQL_SMALLINT, false, 0, SQL_C_SSHORT},  {SQL_SMALLINT, true, 0, SQL_C_USHORT},
      {SQL_FLOAT, false, 0, SQL_C_DOUBLE},     {SQL_DOUBLE, false, 0, SQL_C_DOUBLE},
      {SQL_REAL, false, 0, SQL_C_FLOAT},       {SQL_DATE, false, 1003, -1},
      {SQL_TYPE_TIME, false, 1003, -1},        {SQL_TYPE_TIMESTAMP, false, 1003, -1},
      {SQL_WVARCHAR, false, 1020, -1},         {SQL_GUID, false, 1020, -1},
  };
  for (const auto& c : cases) {
    // Reset on every row so a value from the previous row cannot satisfy the check for a type that
    // does not set it.
    SQLSMALLINT cType = -1;
    EXPECT_EQ(DefaultCType(c.sqlType, c.isUnsigned, &cType), c.code) << c.sqlType;
    EXPECT_EQ(cType, c.cType) << c.sqlType;
  }
}

}  // namespace
}  // namespace rz
