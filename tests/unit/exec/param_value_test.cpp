// Parameter values on hand-made parameter nodes: each C type into each value
// class, read back from the value slot as the executor reads it; NULL and the
// refused indicators; ranges, cut fractions and digits; hexadecimal text; pieces
// put at execution, past the string-space buffers; wide text in the code page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <ostream>
#include <string>

#include "exec/execution.h"
#include "exec/param_value.h"
#include "isam/session.h"

namespace rz {
namespace {

// Copies the object's bytes as they lie in memory, in host byte order, so each C-type case passes
// what an application buffer would hold. The binary expectations depend on this: binSlong's int32
// of 1 is expected as 01000000, low byte first.
template <class T>
std::string Bytes(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
// Two bytes per UTF-16 unit and no terminator; the SQL_NTS rows get their 16-bit zero from the
// test body, which appends two zero bytes.
std::string Wide(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}
// Builds a numeric struct for a magnitude of at most 32 bits. Sign 1 means positive and 0
// negative, and the value is magnitude divided by 10 to the power of scale. For example,
// Numeric(12345, 2, true) is -123.45 in charNumeric, and a scale of -2 multiplies instead, so 12
// becomes 1200.
SQL_NUMERIC_STRUCT Numeric(unsigned magnitude, int scale, bool negative) {
  SQL_NUMERIC_STRUCT n{};
  n.precision = 10;
  n.scale = static_cast<SQLSCHAR>(scale);
  n.sign = negative ? 0 : 1;
  // Little-endian bytes, low byte first: 12345 is 0x3039, giving val[0] = 0x39 and val[1] = 0x30.
  // The zero-initialised struct leaves the upper twelve bytes at zero.
  for (int i = 0; i < 4; ++i) n.val[i] = static_cast<SQLCHAR>(magnitude >> (8 * i));
  return n;
}

// The largest magnitude the structure holds: 2^128 - 1.
SQL_NUMERIC_STRUCT Largest() {
  // Precision and scale stay zero. With all sixteen bytes set, charNumeric128Bits expects all 39
  // digits of 2^128 - 1, so the conversion has to keep more than 64 bits.
  SQL_NUMERIC_STRUCT n{};
  n.sign = 1;
  std::memset(n.val, 0xFF, sizeof n.val);
  return n;
}

// Each test gets a parse tree created from its own session and freed after the test.
// Value-parameterized cases reuse this through ParamCaseTest.
class ParamTest : public ::testing::Test {
 protected:
  // ASSERT inside SetUp ends the test before any node is allocated from a tree that failed to
  // build.
  void SetUp() override { ASSERT_EQ(CreateTree(&session, &tree), 0); }
  void TearDown() override { FreeTree(tree); }

  // A parameter marker as analysis and preparation leave it.
  NodeIndex Param(std::int16_t valueClass, std::int16_t sqlType, std::uint32_t precision = 0,
                  std::int16_t scale = -1) {
    // Allocates the node and sets the type fields. Only CHAR, BINARY and NUMERIC get a
    // string-space buffer; the other classes keep their value in the node's value fields. CHAR
    // always gets kCharParamBuffer, whatever its precision, so a LONGVARCHAR of 65535 gets that
    // same buffer.
    NodeIndex p = kNoNode;
    EXPECT_EQ(AllocNode(tree, NODE_PARAMETER, &p), 0);
    Node& n = (*tree)[p];
    n.valueClass = valueClass;
    n.sqlType = sqlType;
    n.precision = precision;
    n.scale = scale;
    std::size_t size = 0;
    if (valueClass == kClassChar) size = kCharParamBuffer;
    // 259 is 255 data bytes plus the 4-byte length prefix that Slot reads before the bytes.
    if (valueClass == kClassBinary) size = 259;
    // Room for the sign, the point and a terminator beside the digits. For NUMERIC(5,2) that is 8
    // bytes, exactly enough for "-123.45" and its NUL.
    if (valueClass == kClassNumeric) size = precision + 3;
    if (size != 0) {
      StrOffset at = kNoString;
      EXPECT_EQ(AllocString(tree, size, &at), 0);
      (*tree)[p].parameter.valueBuffer = at;
    }
    return p;
  }

  // The value slot as the executor reads it.
  std::string Slot(NodeIndex p) {
    // NULL is tested first, so a NULL node reads as "NULL" whatever its value fields still hold.
    // The error cases rely on this: a refused call leaves a fresh marker NULL.
    const Node& n = (*tree)[p];
    if (n.isNull) return "NULL";
    char text[64];
    switch (n.valueClass) {
      case kClassChar:
      case kClassNumeric:
        // NUMERIC is kept as normalised text, not as a number, so it reads the same way as CHAR.
        return tree->text(n.value.text);
      case kClassBinary: {
        std::int32_t length = 0;
        // The slot starts with a 4-byte length, copied out with memcpy rather than read through a
        // cast pointer. The data bytes start at offset 4 and are shown as uppercase hex, two
        // digits per byte.
        std::memcpy(&length, tree->text(n.value.text), sizeof length);
        std::string hex;
        for (std::int32_t i = 0; i < length; ++i) {
          std::snprintf(text, sizeof text, "%02X",
                        static_cast<unsigned char>(tree->text(n.value.text)[4 + i]));
          hex += text;
        }
        return hex;
      }
      case kClassInteger:
      case kClassDouble:
        // %.17g prints enough digits to show the exact double. That is why dblText's "12.7" reads
        // back as 12.699999999999999 and INTEGER rows show whole numbers with no point.
        std::snprintf(text, sizeof text, "%.17g", n.value.number);
        return text;
      case kClassDate:
        // Month and day are widened to unsigned to match %u; the year is printed signed.
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", n.value.date.year,
                      unsigned{n.value.date.month}, unsigned{n.value.date.day});
        return text;
      case kClassTime:
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{n.value.time.hour},
                      unsigned{n.value.time.minute}, unsigned{n.value.time.second});
        return text;
      case kClassTimestamp: {
        const TimestampValue& t = n.value.timestamp;
        // The fraction is printed as nine digits of nanoseconds, so tsText's ".5" reads back as
        // .500000000 and the struct's 7 reads as .000000007.
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%09u", t.year,
                      unsigned{t.month}, unsigned{t.day}, unsigned{t.hour}, unsigned{t.minute},
                      unsigned{t.second}, unsigned{t.fraction});
        return text;
      }
      default:
        // Only a node whose value class is outside the switch lands here. The one such row,
        // unknownClass, fails and is checked as "NULL", so no case expects "?".
        return "?";
    }
  }

  // What the evaluator sees of a CHAR or BINARY parameter.
  std::string Evaluated(NodeIndex p) {
    // A fresh context holding only the tree. Reading the slot after Evaluate shows what
    // expressions see: in the long-value tests below, the first 32,766 characters of CHAR text, or
    // the first 255 bytes of BINARY data.
    ExecutionContext ctx;
    ctx.tree = tree;
    EXPECT_EQ(Evaluate(&ctx, p), 0);
    return Slot(p);
  }

  // Tests write this session's charset after SetUp has created the tree, and the conversion still
  // follows the new value.
  IsamSession session;
  ParseTree* tree = nullptr;
};

// One row per conversion, run by SlotAsTheExecutorReadsIt. The first five fields build the marker;
// cType, data and length are passed to SetParamValue.
struct Case {
  const char* name;
  std::int16_t valueClass;
  std::int16_t sqlType;
  std::uint32_t precision;
  std::int16_t scale;
  SQLSMALLINT cType;
  std::string data;
  // The length can also be kWhole, an explicit byte count, a negative count (charNegativeLength
  // stores empty text), SQL_NULL_DATA or SQL_DEFAULT_PARAM.
  SQLLEN length;  // SQL_NTS: data is given NUL-terminated (a 16-bit zero for WCHAR)
  ErrorCode code;
  // Compared only when the call returns 0 or kErrTruncated; for any other code the test expects
  // "NULL", so the "" here is never compared.
  const char* slot;  // the slot after the call; "" with an error other than 1002
};

// A failing case is named, not dumped as bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Any value distinct from the ODBC length indicators works. The test body swaps it for data.size()
// before the call, so the length is the struct's own sizeof.
constexpr SQLLEN kWhole = -100;  // the data's own size as the length

// D, T and Ts narrow plain ints into the 16-bit fields of the ODBC date, time and timestamp
// structs. Each D or T struct is six bytes, two per field, which is the length timeBinary passes
// and the byte count binDate expects.
DateValue D(int y, int m, int d) {
  return {static_cast<std::int16_t>(y), static_cast<std::uint16_t>(m),
          static_cast<std::uint16_t>(d)};
}
TimeValue T(int h, int m, int s) {
  return {static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(m),
          static_cast<std::uint16_t>(s)};
}
// Six 16-bit fields and a 32-bit fraction: 16 bytes. tsBinary passes all 16, while tsBinaryShort
// passes only 6 and is refused with kErrConversion.
TimestampValue Ts(int y, int mo, int d, int h, int mi, int s, unsigned fraction) {
  return {static_cast<std::int16_t>(y),
          static_cast<std::uint16_t>(mo),
          static_cast<std::uint16_t>(d),
          static_cast<std::uint16_t>(h),
          static_cast<std::uint16_t>(mi),
          static_cast<std::uint16_t>(s),
          fraction};
}

// Cut digits are dropped, not rounded. charTimestamp's 123999999 nanoseconds shows as .123,
// numText's 12.345 at scale 2 becomes 12.34 with kErrTruncated, and numDoubleCut's 1.125 becomes
// 1.12. numZero shows NUMERIC text losing both the sign and the leading zero of a zero. binHexOdd
// shows an odd final hex digit becoming the high half of its byte: 0A1 is stored as 0A 10.
const Case kCases[] = {
    // CHAR: text copied, numbers and dates written as text, bytes copied.
    {"char", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_CHAR, "abc", SQL_NTS, 0, "abc"},
    {"charLength", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_CHAR, "abcdef", 3, 0, "abc"},
    {"charNegativeLength", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_CHAR, "abc", -7, 0, ""},
    {"charDefault", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_DEFAULT, "xyz", SQL_NTS, 0, "xyz"},
    {"charSlong", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_SLONG, Bytes(std::int32_t{-42}), kWhole,
     0, "-42"},
    {"charUlong", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_ULONG, Bytes(std::uint32_t{4000000000u}),
     kWhole, 0, "4000000000"},
    {"charSbigint", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_SBIGINT,
     Bytes(std::int64_t{-9000000000000000001}), kWhole, 0, "-9000000000000000001"},
    {"charUbigint", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_UBIGINT,
     Bytes(std::uint64_t{18446744073709551615u}), kWhole, 0, "18446744073709551615"},
    {"charStinyint", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_STINYINT, Bytes(std::int8_t{-5}),
     kWhole, 0, "-5"},
    {"charUshort", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_USHORT, Bytes(std::uint16_t{65535}),
     kWhole, 0, "65535"},
    {"charShortSigned", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_SHORT, Bytes(std::int16_t{-300}),
     kWhole, 0, "-300"},
    {"charBit", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_BIT, Bytes(std::uint8_t{1}), kWhole, 0,
     "1"},
    {"charDouble", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_DOUBLE, Bytes(2.5), kWhole, 0, "2.5"},
    {"charDoubleTiny", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_DOUBLE, Bytes(0.0000001), kWhole, 0,
     "1.000000E-07"},
    {"charFloat", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_FLOAT, Bytes(0.5f), kWhole, 0, "0.5"},
    {"charNumeric", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_NUMERIC, Bytes(Numeric(12345, 2, true)),
     kWhole, 0, "-123.45"},
    {"charNumericSmall", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_NUMERIC,
     Bytes(Numeric(5, 2, false)), kWhole, 0, "0.05"},
    {"charNumericNegativeScale", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_NUMERIC,
     Bytes(Numeric(12, -2, false)), kWhole, 0, "1200"},
    {"charNumeric128Bits", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_NUMERIC, Bytes(Largest()),
     kWhole, 0, "340282366920938463463374607431768211455"},
    {"charStinyintMinimum", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_STINYINT,
     Bytes(std::int8_t{-128}), kWhole, 0, "-128"},
    {"charDate", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_TYPE_DATE, Bytes(D(2024, 2, 29)), kWhole,
     0, "2024-02-29"},
    {"charTime", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_TIME, Bytes(T(7, 8, 9)), kWhole, 0,
     "07:08:09"},
    {"charTimestamp", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_TIMESTAMP,
     Bytes(Ts(2001, 2, 3, 4, 5, 6, 123999999)), kWhole, 0, "2001-02-03 04:05:06.123"},
    {"charBinary", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_BINARY, "ab!", 3, 0, "ab!"},
    {"charWide", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_WCHAR, Wide(u"caf\u00e9 \u20ac5"), kWhole,
     0,
     "caf\xE9 \x80"
     "5"},
    {"charWideNts", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_WCHAR, Wide(u"ab"), SQL_NTS, 0, "ab"},
    {"charWideNotInCodePage", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_WCHAR, Wide(u"a\u03a9"),
     kWhole, kErrAssignment, ""},
    {"charWideLookAlike", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_WCHAR, Wide(u"\uff21"), kWhole,
     kErrAssignment, ""},
    {"charWideOddLength", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_WCHAR, Wide(u"ab"), 3,
     kErrAssignment, ""},
    {"charWideLoneSurrogate", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_WCHAR,
     Wide(u"a\xd800"
          u"b"),
     kWhole, kErrAssignment, ""},
    {"charGuidRefused", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_GUID, std::string(16, 'x'), kWhole,
     kErrNotSupported, ""},
    {"charDefaultParam", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_CHAR, "abc", SQL_DEFAULT_PARAM,
     kErrNotSupported, ""},
    {"charNull", kClassChar, SQL_VARCHAR, 254, -1, SQL_C_CHAR, "abc", SQL_NULL_DATA, 0, "NULL"},

    // NUMERIC(5,2): normalised; digits cut 1002; too many integer digits 1011.
    {"numText", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_CHAR, "12.345", SQL_NTS, kErrTruncated,
     "12.34"},
    {"numCut", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_CHAR, "123.456", SQL_NTS, kErrTruncated,
     "123.45"},
    {"numTooLarge", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_CHAR, "1234", SQL_NTS, kErrOutOfRange,
     ""},
    {"numBlanksSign", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_CHAR, "  -001.5 ", SQL_NTS, 0,
     "-1.50"},
    {"numZero", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_CHAR, "-0.00", SQL_NTS, 0, ".00"},
    {"numExponent", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_CHAR, "1.5e1", SQL_NTS, 0, "15.00"},
    {"numNotANumber", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_CHAR, "12abc", SQL_NTS,
     kErrAssignment, ""},
    {"numDefault", kClassNumeric, SQL_DECIMAL, 5, 2, SQL_C_DEFAULT, "7", SQL_NTS, 0, "7.00"},
    {"numSlong", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_SLONG, Bytes(std::int32_t{-42}), kWhole, 0,
     "-42.00"},
    {"numSlongTooLarge", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_SLONG, Bytes(std::int32_t{100000}),
     kWhole, kErrOutOfRange, ""},
    {"numDouble", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_DOUBLE, Bytes(2.5), kWhole, 0, "2.50"},
    {"numDoubleCut", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_DOUBLE, Bytes(1.125), kWhole,
     kErrTruncated, "1.12"},
    {"numNumericStruct", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_NUMERIC,
     Bytes(Numeric(12345, 3, false)), kWhole, kErrTruncated, "12.34"},
    {"numWide", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_WCHAR, Wide(u" 12.5"), kWhole, 0, "12.50"},
    {"numDate", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_DATE, Bytes(D(2000, 1, 1)), kWhole,
     kErrConversion, ""},
    {"numBinary", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_BINARY, "12", 2, kErrInternal, ""},
    {"numNull", kClassNumeric, SQL_NUMERIC, 5, 2, SQL_C_SLONG, Bytes(std::int32_t{1}),
     SQL_NULL_DATA, 0, "NULL"},

    // INTEGER: a double holding a whole number; a fraction is dropped with 1002.
    {"intText", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_CHAR, " 42 ", SQL_NTS, 0, "42"},
    {"intTextFraction", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_CHAR, "12.7", SQL_NTS,
     kErrTruncated, "12"},
    {"intTextNegativeFraction", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_CHAR, "-12.7", SQL_NTS,
     kErrTruncated, "-12"},
    {"intTextExponent", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_CHAR, "1e3", SQL_NTS, 0, "1000"},
    {"intTextNotANumber", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_CHAR, "4x", SQL_NTS,
     kErrAssignment, ""},
    {"intTextOutOfRange", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_CHAR, "1e309", SQL_NTS,
     kErrOutOfRange, ""},
    {"intSlong", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_SLONG, Bytes(std::int32_t{-7}), kWhole, 0,
     "-7"},
    {"intDefault", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_DEFAULT, Bytes(std::int32_t{-5}),
     kWhole, 0, "-5"},
    {"intLong", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_LONG, Bytes(std::int32_t{-6}), kWhole, 0,
     "-6"},
    {"intSmallintDefault", kClassInteger, SQL_SMALLINT, 5, 0, SQL_C_DEFAULT,
     Bytes(std::int16_t{-9}), kWhole, 0, "-9"},
    {"intUlong", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_ULONG, Bytes(std::uint32_t{4294967295u}),
     kWhole, 0, "4294967295"},
    {"intDoubleFraction", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_DOUBLE, Bytes(3.9), kWhole,
     kErrTruncated, "3"},
    {"intBit", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_BIT, Bytes(std::uint8_t{1}), kWhole, 0,
     "1"},
    {"intNumericStruct", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_NUMERIC,
     Bytes(Numeric(12345, 2, true)), kWhole, kErrTruncated, "-123"},
    {"intWide", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_WCHAR, Wide(u"77"), kWhole, 0, "77"},
    {"intDate", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_DATE, Bytes(D(2000, 1, 1)), kWhole,
     kErrConversion, ""},
    {"intBinary", kClassInteger, SQL_INTEGER, 10, 0, SQL_C_BINARY, Bytes(std::int32_t{1}), 4,
     kErrInternal, ""},

    // DOUBLE.
    {"dblText", kClassDouble, SQL_DOUBLE, 15, -1, SQL_C_CHAR, "12.7", SQL_NTS, 0,
     "12.699999999999999"},
    {"dblFloat", kClassDouble, SQL_REAL, 7, -1, SQL_C_FLOAT, Bytes(0.25f), kWhole, 0, "0.25"},
    {"dblDefault", kClassDouble, SQL_DOUBLE, 15, -1, SQL_C_DEFAULT, Bytes(1.25), kWhole, 0, "1.25"},
    {"dblRealDefault", kClassDouble, SQL_REAL, 7, -1, SQL_C_DEFAULT, Bytes(0.5f), kWhole, 0, "0.5"},
    {"dblSbigint", kClassDouble, SQL_DOUBLE, 15, -1, SQL_C_SBIGINT, Bytes(std::int64_t{-1} << 40),
     kWhole, 0, "-1099511627776"},
    {"dblTime", kClassDouble, SQL_DOUBLE, 15, -1, SQL_C_TIME, Bytes(T(1, 2, 3)), kWhole,
     kErrConversion, ""},

    // DATE.
    {"dateText", kClassDate, SQL_DATE, 10, -1, SQL_C_CHAR, "2024-02-29", SQL_NTS, 0, "2024-02-29"},
    {"dateEscape", kClassDate, SQL_TYPE_DATE, 10, -1, SQL_C_CHAR, " {d '2024-03-01'}", SQL_NTS, 0,
     "2024-03-01"},
    {"dateNoLeapDay", kClassDate, SQL_DATE, 10, -1, SQL_C_CHAR, "2023-02-29", SQL_NTS,
     kErrConversion, ""},
    {"dateStruct", kClassDate, SQL_DATE, 10, -1, SQL_C_DATE, Bytes(D(1999, 12, 31)), kWhole, 0,
     "1999-12-31"},
    {"dateDefault", kClassDate, SQL_TYPE_DATE, 10, -1, SQL_C_DEFAULT, Bytes(D(1999, 12, 30)),
     kWhole, 0, "1999-12-30"},
    {"dateFromTimestamp", kClassDate, SQL_DATE, 10, -1, SQL_C_TYPE_TIMESTAMP,
     Bytes(Ts(2001, 2, 3, 4, 5, 6, 7)), kWhole, 0, "2001-02-03"},
    {"dateFromTime", kClassDate, SQL_DATE, 10, -1, SQL_C_TIME, Bytes(T(1, 2, 3)), kWhole,
     kErrConversion, ""},
    {"dateBinary", kClassDate, SQL_DATE, 10, -1, SQL_C_BINARY, Bytes(D(2010, 5, 6)) + "zz", 8, 0,
     "2010-05-06"},
    {"dateBinaryShort", kClassDate, SQL_DATE, 10, -1, SQL_C_BINARY, "abc", 3, kErrConversion, ""},
    {"dateNumber", kClassDate, SQL_DATE, 10, -1, SQL_C_SLONG, Bytes(std::int32_t{1}), kWhole,
     kErrConversion, ""},
    {"dateWide", kClassDate, SQL_DATE, 10, -1, SQL_C_WCHAR, Wide(u"2024-01-02"), kWhole, 0,
     "2024-01-02"},

    // TIME.
    {"timeText", kClassTime, SQL_TIME, 8, -1, SQL_C_CHAR, "12:30:45", SQL_NTS, 0, "12:30:45"},
    {"timeBadHour", kClassTime, SQL_TIME, 8, -1, SQL_C_CHAR, "25:00:00", SQL_NTS, kErrConversion,
     ""},
    {"timeStruct", kClassTime, SQL_TIME, 8, -1, SQL_C_TYPE_TIME, Bytes(T(23, 59, 58)), kWhole, 0,
     "23:59:58"},
    {"timeFromTimestamp", kClassTime, SQL_TIME, 8, -1, SQL_C_TIMESTAMP,
     Bytes(Ts(2001, 2, 3, 4, 5, 6, 7)), kWhole, 0, "04:05:06"},
    {"timeFromDate", kClassTime, SQL_TIME, 8, -1, SQL_C_DATE, Bytes(D(2001, 2, 3)), kWhole,
     kErrConversion, ""},
    {"timeBinary", kClassTime, SQL_TIME, 8, -1, SQL_C_BINARY, Bytes(T(1, 2, 3)), 6, 0, "01:02:03"},

    // TIMESTAMP.
    {"tsText", kClassTimestamp, SQL_TIMESTAMP, 23, 3, SQL_C_CHAR, "2001-02-03 04:05:06.5", SQL_NTS,
     0, "2001-02-03 04:05:06.500000000"},
    {"tsEscape", kClassTimestamp, SQL_TYPE_TIMESTAMP, 23, 3, SQL_C_CHAR,
     "{ts '2001-02-03 04:05:06'}", SQL_NTS, 0, "2001-02-03 04:05:06.000000000"},
    {"tsBadText", kClassTimestamp, SQL_TIMESTAMP, 23, 3, SQL_C_CHAR, "2001-13-03 04:05:06", SQL_NTS,
     kErrConversion, ""},
    {"tsStruct", kClassTimestamp, SQL_TIMESTAMP, 23, 3, SQL_C_TIMESTAMP,
     Bytes(Ts(2001, 2, 3, 4, 5, 6, 7)), kWhole, 0, "2001-02-03 04:05:06.000000007"},
    {"tsFromDate", kClassTimestamp, SQL_TIMESTAMP, 23, 3, SQL_C_TYPE_DATE, Bytes(D(2020, 6, 7)),
     kWhole, 0, "2020-06-07 00:00:00.000000000"},
    {"tsBinary", kClassTimestamp, SQL_TIMESTAMP, 23, 3, SQL_C_BINARY,
     Bytes(Ts(2001, 2, 3, 4, 5, 6, 8)), 16, 0, "2001-02-03 04:05:06.000000008"},
    {"tsBinaryShort", kClassTimestamp, SQL_TIMESTAMP, 23, 3, SQL_C_BINARY, Bytes(D(2001, 2, 3)), 6,
     kErrConversion, ""},
    {"tsDouble", kClassTimestamp, SQL_TIMESTAMP, 23, 3, SQL_C_DOUBLE, Bytes(1.0), kWhole,
     kErrConversion, ""},
    {"tsNull", kClassTimestamp, SQL_TIMESTAMP, 23, 3, SQL_C_TIMESTAMP,
     Bytes(Ts(2001, 2, 3, 4, 5, 6, 7)), SQL_NULL_DATA, 0, "NULL"},

    // BINARY: hexadecimal text, or the C value's own bytes.
    {"binHex", kClassBinary, SQL_VARBINARY, 255, -1, SQL_C_CHAR, "0aFf", SQL_NTS, 0, "0AFF"},
    {"binHexOdd", kClassBinary, SQL_VARBINARY, 255, -1, SQL_C_CHAR, "0A1", SQL_NTS, 0, "0A10"},
    {"binHexBadDigit", kClassBinary, SQL_VARBINARY, 255, -1, SQL_C_CHAR, "0G", SQL_NTS,
     kErrConversion, ""},
    {"binHexWide", kClassBinary, SQL_VARBINARY, 255, -1, SQL_C_WCHAR, Wide(u"c0ffee"), kWhole, 0,
     "C0FFEE"},
    {"binBytes", kClassBinary, SQL_BINARY, 255, -1, SQL_C_BINARY, std::string("\x01\x00\xff", 3), 3,
     0, "0100FF"},
    {"binDefault", kClassBinary, SQL_LONGVARBINARY, 255, -1, SQL_C_DEFAULT, "AB", 2, 0, "4142"},
    {"binBit", kClassBinary, SQL_BINARY, 255, -1, SQL_C_BIT, Bytes(std::uint8_t{1}), kWhole, 0,
     "01"},
    {"binSshort", kClassBinary, SQL_BINARY, 255, -1, SQL_C_SSHORT, Bytes(std::int16_t{0x0102}),
     kWhole, 0, "0201"},
    {"binSlong", kClassBinary, SQL_BINARY, 255, -1, SQL_C_SLONG, Bytes(std::int32_t{1}), kWhole, 0,
     "01000000"},
    {"binDouble", kClassBinary, SQL_BINARY, 255, -1, SQL_C_DOUBLE, Bytes(1.0), kWhole, 0,
     "000000000000F03F"},
    {"binDate", kClassBinary, SQL_BINARY, 255, -1, SQL_C_DATE, Bytes(D(2000, 1, 2)), kWhole, 0,
     "D00701000200"},
    {"binTimestamp", kClassBinary, SQL_BINARY, 255, -1, SQL_C_TIMESTAMP,
     Bytes(Ts(2000, 1, 2, 3, 4, 5, 6)), kWhole, 0, "D0070100020003000400050006000000"},
    {"binNull", kClassBinary, SQL_BINARY, 255, -1, SQL_C_BINARY, "x", SQL_NULL_DATA, 0, "NULL"},

    // A value class outside the value table.
    {"unknownClass", 77, SQL_VARCHAR, 10, -1, SQL_C_CHAR, "a", SQL_NTS, kErrNotSupported, ""},
};

// Mixes the fixture into a value-parameterized suite, so every Case row gets a fresh tree and
// marker.
class ParamCaseTest : public ParamTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ParamCaseTest, SlotAsTheExecutorReadsIt) {
  const Case& c = GetParam();
  const NodeIndex p = Param(c.valueClass, c.sqlType, c.precision, c.scale);
  std::string data = c.data;
  SQLLEN length = c.length;
  // kWhole becomes the exact byte count of data, so struct rows pass their sizeof and wide rows
  // twice their unit count.
  if (length == kWhole) length = static_cast<SQLLEN>(data.size());
  // std::string already ends in one NUL; appending two zero bytes puts a whole 16-bit zero after
  // even-length wide data too, so SQL_NTS ends correctly for both narrow and WCHAR text.
  if (length == SQL_NTS) data.append(2, '\0');
  // A null offset pointer passes the value whole, not as one piece of data put at execution.
  const ErrorCode rc = SetParamValue(tree, p, nullptr, c.cType, data.data(), length);
  EXPECT_EQ(rc, c.code);
  // After an error nothing was stored: the marker still holds no value.
  EXPECT_EQ(Slot(p), rc == 0 || rc == kErrTruncated ? c.slot : "NULL");
}

// Each instance is named after Case::name, so names must be unique and made of letters, digits or
// underscores for gtest to accept them.
INSTANTIATE_TEST_SUITE_P(AllClasses, ParamCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& each) { return std::string(each.param.name); });

TEST_F(ParamTest, TimeIntoTimestampTakesTodaysDate) {
  const NodeIndex p = Param(kClassTimestamp, SQL_TIMESTAMP, 23, 3);
  const TimeValue t = T(13, 14, 15);
  // The clock is read before the call, and its local calendar day supplies the expected date
  // beside the bound time with a zero fraction.
  std::time_t before = std::time(nullptr);
  // 6 is the size of the time struct: three 16-bit fields.
  ASSERT_EQ(SetParamValue(tree, p, nullptr, SQL_C_TIME, &t, 6), 0);
  std::tm local{};
  localtime_r(&before, &local);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%04d-%02d-%02d 13:14:15.000000000",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  EXPECT_EQ(Slot(p), expected);
}

// Covers both storage kinds: text in string space, and a number held in the node itself.
TEST_F(ParamTest, NullAfterAValueClearsTheSlot) {
  const NodeIndex c = Param(kClassChar, SQL_VARCHAR, 254);
  ASSERT_EQ(SetParamValue(tree, c, nullptr, SQL_C_CHAR, "abc", SQL_NTS), 0);
  ASSERT_EQ(SetParamValue(tree, c, nullptr, SQL_C_CHAR, "abc", SQL_NULL_DATA), 0);
  // NULL sets the flag and also empties the stored text, so no old value stays behind the flag.
  EXPECT_EQ((*tree)[c].isNull, 1u);
  EXPECT_STREQ(tree->text((*tree)[c].value.text), "");
  const NodeIndex i = Param(kClassInteger, SQL_INTEGER, 10, 0);
  const std::int32_t v = 5;
  ASSERT_EQ(SetParamValue(tree, i, nullptr, SQL_C_SLONG, &v, 4), 0);
  ASSERT_EQ(SetParamValue(tree, i, nullptr, SQL_C_SLONG, &v, SQL_NULL_DATA), 0);
  // For a number, NULL resets the stored double to zero.
  EXPECT_EQ((*tree)[i].value.number, 0.0);
  // A value after NULL is not NULL any more; a refused one leaves the slot as it was.
  ASSERT_EQ(SetParamValue(tree, i, nullptr, SQL_C_SLONG, &v, 4), 0);
  EXPECT_EQ(Slot(i), "5");
  // "x" is not a number, so the call fails with kErrAssignment and the earlier 5 survives.
  EXPECT_EQ(SetParamValue(tree, i, nullptr, SQL_C_CHAR, "x", SQL_NTS), kErrAssignment);
  EXPECT_EQ(Slot(i), "5");
}

// 40,000 characters in two pieces of 20,000: the whole value in the own buffer,
// its first 32,766 characters where expressions read them.
TEST_F(ParamTest, CharPiecesPastTheStringSpaceBuffer) {
  // The offset counts the bytes stored so far. After the first 20,000 the value still fits in
  // string space, so no own buffer is made. The second piece brings the total to 40,000, past
  // 32,766, and the whole value moves to an own buffer of 40,001 bytes: the text plus a
  // terminator.
  const NodeIndex p = Param(kClassChar, SQL_LONGVARCHAR, 65535);
  const std::string first(20000, 'a');
  const std::string second(20000, 'b');
  std::int32_t offset = 0;
  ASSERT_EQ(SetParamValue(tree, p, &offset, SQL_C_CHAR, first.data(), 20000), 0);
  EXPECT_EQ(offset, 20000);
  EXPECT_EQ((*tree)[p].parameter.ownBuffer, nullptr);
  ASSERT_EQ(SetParamValue(tree, p, &offset, SQL_C_CHAR, second.data(), 20000), 0);
  EXPECT_EQ(offset, 40000);
  const ParameterFields& fields = (*tree)[p].parameter;
  ASSERT_NE(fields.ownBuffer, nullptr);
  EXPECT_EQ(fields.ownBufferSize, 40001u);
  EXPECT_EQ(std::string(static_cast<const char*>(fields.ownBuffer)), first + second);
  const std::string seen = Evaluated(p);
  EXPECT_EQ(seen.size(), 32766u);
  EXPECT_EQ(seen, (first + second).substr(0, 32766));
  // A third piece grows the own buffer to the exact new size.
  ASSERT_EQ(SetParamValue(tree, p, &offset, SQL_C_CHAR, "xyz", SQL_NTS), 0);
  EXPECT_EQ(offset, 40003);
  EXPECT_EQ((*tree)[p].parameter.ownBufferSize, 40004u);
  EXPECT_EQ(std::string(static_cast<const char*>((*tree)[p].parameter.ownBuffer)).substr(39998),
            "bbxyz");

  // The next execution's short value replaces the long one everywhere.
  ASSERT_EQ(SetParamValue(tree, p, nullptr, SQL_C_CHAR, "short", SQL_NTS), 0);
  EXPECT_EQ((*tree)[p].parameter.ownBuffer, nullptr);
  EXPECT_EQ(Evaluated(p), "short");
  // As does a first piece (offset 0) of data put at execution.
  offset = 0;
  ASSERT_EQ(SetParamValue(tree, p, &offset, SQL_C_CHAR, first.data(), 20000), 0);
  ASSERT_EQ(SetParamValue(tree, p, &offset, SQL_C_CHAR, second.data(), 20000), 0);
  // Resetting the offset to 0 starts a new value: the 40,000 bytes already stored are dropped
  // rather than appended to.
  offset = 0;
  ASSERT_EQ(SetParamValue(tree, p, &offset, SQL_C_CHAR, "new", SQL_NTS), 0);
  EXPECT_EQ(offset, 3);
  EXPECT_EQ(Evaluated(p), "new");
}

// A bound value longer than the string-space buffer moves to an own buffer at once.
TEST_F(ParamTest, LongBoundCharValue) {
  // 32,767 characters is one more than string space keeps, so even a single bound value gets an
  // own buffer. The evaluator still sees only 32,766 characters.
  const NodeIndex p = Param(kClassChar, SQL_LONGVARCHAR, 65535);
  const std::string text(32767, 'q');
  ASSERT_EQ(SetParamValue(tree, p, nullptr, SQL_C_CHAR, text.c_str(), SQL_NTS), 0);
  ASSERT_NE((*tree)[p].parameter.ownBuffer, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>((*tree)[p].parameter.ownBuffer)), text);
  EXPECT_EQ(Evaluated(p).size(), 32766u);
  // Exactly 32,766 stays in string space.
  ASSERT_EQ(SetParamValue(tree, p, nullptr, SQL_C_CHAR, text.c_str(), 32766), 0);
  EXPECT_EQ((*tree)[p].parameter.ownBuffer, nullptr);
  EXPECT_EQ(Evaluated(p).size(), 32766u);
}

// 200 bytes fit the 255-byte binary buffer. At 300 the value moves to an own buffer of 304 bytes,
// which has the same 4-byte length prefix as the string-space slot.
TEST_F(ParamTest, BinaryPiecesPast255Bytes) {
  const NodeIndex p = Param(kClassBinary, SQL_LONGVARBINARY, 65535);
  std::string first(200, '\x11');
  std::string second(100, '\x22');
  std::int32_t offset = 0;
  ASSERT_EQ(SetParamValue(tree, p, &offset, SQL_C_BINARY, first.data(), 200), 0);
  EXPECT_EQ(offset, 200);
  EXPECT_EQ((*tree)[p].parameter.ownBuffer, nullptr);
  ASSERT_EQ(SetParamValue(tree, p, &offset, SQL_C_BINARY, second.data(), 100), 0);
  EXPECT_EQ(offset, 300);
  const ParameterFields& fields = (*tree)[p].parameter;
  ASSERT_NE(fields.ownBuffer, nullptr);
  EXPECT_EQ(fields.ownBufferSize, 304u);
  std::int32_t length = 0;
  std::memcpy(&length, fields.ownBuffer, 4);
  EXPECT_EQ(length, 300);
  EXPECT_EQ(std::string(static_cast<const char*>(fields.ownBuffer) + 4, 300), first + second);
  // The evaluator sees 255 bytes, which is 510 hex digits. Position 398 is the hex for byte 199,
  // the last byte of the first piece, so "1122" spans the join between the pieces.
  const std::string seen = Evaluated(p);  // hexadecimal, two digits per byte
  EXPECT_EQ(seen.size(), 510u);
  EXPECT_EQ(seen.substr(398, 4), "1122");

  // Hexadecimal pieces append the bytes they stand for.
  offset = 0;
  ASSERT_EQ(SetParamValue(tree, p, &offset, SQL_C_CHAR, "0A1B", SQL_NTS), 0);
  EXPECT_EQ((*tree)[p].parameter.ownBuffer, nullptr);
  ASSERT_EQ(SetParamValue(tree, p, &offset, SQL_C_CHAR, "2c", SQL_NTS), 0);
  EXPECT_EQ(offset, 3);
  EXPECT_EQ(Slot(p), "0A1B2C");
  // A refused piece leaves the value and the offset alone.
  EXPECT_EQ(SetParamValue(tree, p, &offset, SQL_C_CHAR, "zz", SQL_NTS), kErrConversion);
  EXPECT_EQ(offset, 3);
  EXPECT_EQ(Slot(p), "0A1B2C");
}

TEST_F(ParamTest, WidePiecesInTheCodePage) {
  const NodeIndex p = Param(kClassChar, SQL_VARCHAR, 254);
  std::int32_t offset = 0;
  // Four UTF-16 units, 8 bytes in, each becoming one code-page byte, so the offset moves to 4.
  const std::u16string e = u"\u00e9t\u00e9 ";
  const std::u16string euro = u"\u20ac";
  ASSERT_EQ(
      SetParamValue(tree, p, &offset, SQL_C_WCHAR, e.data(), static_cast<SQLLEN>(e.size() * 2)), 0);
  EXPECT_EQ(offset, 4);  // code-page bytes, not UTF-16 bytes
  // The euro sign is one UTF-16 unit that becomes one code-page byte, taking the offset from 4 to
  // 5.
  ASSERT_EQ(SetParamValue(tree, p, &offset, SQL_C_WCHAR, euro.c_str(), SQL_NTS), 0);
  EXPECT_EQ(offset, 5);
  EXPECT_EQ(Slot(p), "\xE9t\xE9 \x80");
  // A character that windows-1252 lacks is refused; the value stays as it was.
  const std::u16string han = u"\u4e2d";
  // Length 2 is a single UTF-16 unit, and it has no code-page byte.
  EXPECT_EQ(SetParamValue(tree, p, &offset, SQL_C_WCHAR, han.data(), 2), kErrAssignment);
  EXPECT_EQ(offset, 5);
  EXPECT_EQ(Slot(p), "\xE9t\xE9 \x80");
}

// With a UTF-8 data source, characters beyond the 16-bit range are stored whole;
// a piece that ends inside a character (half a surrogate pair, or an odd byte)
// is refused rather than stored as something else.
TEST_F(ParamTest, WideTextInUtf8) {
  // The charset is changed before the marker is made, and the expected output shows that
  // SetParamValue follows it.
  std::strcpy(session.charset, "UTF-8");
  const NodeIndex p = Param(kClassChar, SQL_VARCHAR, 254);
  // Three UTF-16 units: one 16-bit character, then a surrogate pair. The UTF-8 result is seven
  // bytes, three for the first character and four for the second.
  const std::u16string text = u"\u4e2d\U0001F600";
  ASSERT_EQ(SetParamValue(tree, p, nullptr, SQL_C_WCHAR, text.c_str(), SQL_NTS), 0);
  EXPECT_EQ(Slot(p), "\xE4\xB8\xAD\xF0\x9F\x98\x80");
  std::int32_t offset = 0;
  // 4 bytes end after the high surrogate, and 3 bytes end in the middle of a unit. Both are
  // refused, and the offset stays at 0 each time.
  EXPECT_EQ(SetParamValue(tree, p, &offset, SQL_C_WCHAR, text.data(), 4), kErrAssignment);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(SetParamValue(tree, p, &offset, SQL_C_WCHAR, text.data(), 3), kErrAssignment);
  EXPECT_EQ(offset, 0);
}

TEST_F(ParamTest, UnknownCodePage) {
  // No converter exists for this name, so wide text fails with kErrNotCapable instead of being
  // stored unconverted.
  std::strcpy(session.charset, "no-such-code-page");
  const NodeIndex p = Param(kClassChar, SQL_VARCHAR, 254);
  EXPECT_EQ(SetParamValue(tree, p, nullptr, SQL_C_WCHAR, u"a", SQL_NTS), kErrNotCapable);
  // Narrow text is stored as it comes, whatever the code page.
  EXPECT_EQ(SetParamValue(tree, p, nullptr, SQL_C_CHAR, "a", SQL_NTS), 0);
}

}  // namespace
}  // namespace rz
