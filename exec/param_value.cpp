// Converts an application's C value into the value class of its parameter marker
// node. The C value is first read into one of a few shapes (text, bytes, an
// integer, a double, a date, a time or a timestamp); the value class then says
// what each shape becomes.
#include "exec/param_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>

#include "exec/decimal_text.h"
#include "exec/number_text.h"
#include "exec/param_wide.h"
#include "isam/session.h"
#include "resources/sql_types.h"
#include "sql/datetime_text.h"

namespace rz {
namespace {

// The longest CHAR value kept in string space; the one byte below kCharParamBuffer is left for the
// NUL that Finish writes after the text.
constexpr std::size_t kMaxCharValue = kCharParamBuffer - 1;  // in string space
constexpr std::size_t kMaxBinaryValue = 255;                 // in string space, behind the length
// Binary values, in string space and in an own buffer alike, begin with this 32-bit length, which
// Finish writes and StoredLength reads back.
constexpr std::size_t kLengthField = 4;  // the 32-bit length in front of binary bytes
// Bound handed to ParseNumber and checked in ToNumber; a double outside ±1.7e308 is refused with
// kErrOutOfRange.
constexpr double kDoubleLimit = 1.7e308;
// Long enough for any FormatDouble text without exponent ("%lf" of 1.7e308).
constexpr std::size_t kNumberTextSize = 400;

// The shapes a C value is read into.
enum class Shape { kText, kBytes, kSigned, kUnsigned, kFloating, kDate, kTime, kTimestamp };

// One C value as ReadCValue leaves it: shape says which field carries it, and the others keep
// their defaults. bytes views the caller's data or the scratch string, so a CValue must not
// outlive either of them.
struct CValue {
  Shape shape = Shape::kText;
  SQLSMALLINT cType = SQL_C_CHAR;  // resolved C type; SQL_C_CHAR for encoded wide text
  std::string_view bytes;          // kText, kBytes; also the raw bytes of fixed types
  std::int64_t integer = 0;        // kSigned
  // Filled for kUnsigned, which also covers SQL_C_BIT.
  std::uint64_t unsignedInteger = 0;
  // Filled for kFloating; an SQL_C_FLOAT is widened to double here.
  double floating = 0.0;
  bool isNumericStruct = false;  // kText made from an SQL_NUMERIC_STRUCT
  DateValue date{};
  TimeValue time{};
  TimestampValue timestamp{};
};

template <class T>
T Load(const void* data) {
  // Copied with memcpy rather than read through a cast pointer, so the application's buffer need
  // not be aligned for T.
  T value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

// A byte read as a two's-complement number.
int SignedByte(unsigned char byte) {
  // Example: 200 gives -56, and 127 stays 127.
  return byte < 128 ? byte : byte - 256;
}

// Decimal text ("-12.34", "0.05", "1200") of an SQL_NUMERIC_STRUCT.
std::string NumericStructText(const SQL_NUMERIC_STRUCT& n) {
  // val holds the magnitude least significant byte first, so folding from the last byte down
  // rebuilds it, eight bits at a time.
  unsigned __int128 magnitude = 0;
  for (int i = SQL_MAX_NUMERIC_LEN - 1; i >= 0; --i) magnitude = (magnitude << 8) | n.val[i];
  std::string digits;
  // A do/while loop, so that a zero magnitude still yields the digit "0".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  const int scale = SignedByte(static_cast<unsigned char>(n.scale));
  // A negative scale multiplies by powers of ten: magnitude 12 with scale -2 reads "1200".
  if (scale < 0) {
    digits.append(static_cast<std::size_t>(-scale), '0');
  } else if (scale > 0) {
    // Example: magnitude 1234 with scale 2 gives "12.34"; with scale 5 the digits are first padded
    // to "001234", so one digit stays before the point, giving "0.01234".
    const auto s = static_cast<std::size_t>(scale);
    if (digits.size() <= s) digits.insert(0, s - digits.size() + 1, '0');
    digits.insert(digits.size() - s, 1, '.');
  }
  // A sign of 0 marks a negative value; the minus is added only when some digit is non-zero, so
  // zero never reads "-0".
  if (n.sign == 0 && digits.find_first_not_of("0.") != std::string::npos) digits.insert(0, 1, '-');
  return digits;
}

// Reads the C value into its shape. `scratch` keeps encoded wide text and the
// text of a numeric structure alive.
ErrorCode ReadCValue(SQLSMALLINT cType, const void* data, SQLLEN length, const char* charset,
                     std::string* scratch, CValue* v) {
  // Set first so the resolved type is recorded; wide text overwrites it with SQL_C_CHAR below.
  v->cType = cType;
  // Shared by the fixed-size types: it records the shape and views size raw bytes of data, which
  // ToBinary stores as they are. Null data gives kErrInternal, and every caller returns on it
  // before Load reads the data.
  const auto fixed = [&](Shape shape, std::size_t size) {
    v->shape = shape;
    v->bytes = std::string_view(static_cast<const char*>(data), size);
    return data == nullptr ? kErrInternal : ErrorCode{};
  };
  switch (cType) {
    case SQL_C_CHAR: {
      v->shape = Shape::kText;
      const auto* text = static_cast<const char*>(data);
      std::size_t size = 0;
      // SQL_NTS means NUL-terminated; null data or any other non-positive length gives the empty
      // text.
      if (text != nullptr && length == SQL_NTS)
        size = std::strlen(text);
      else if (text != nullptr && length > 0)
        size = static_cast<std::size_t>(length);
      v->bytes = std::string_view(text ? text : "", size);
      return 0;
    }
    case SQL_C_WCHAR: {
      // Wide text is encoded into scratch with the session charset and from then on is treated
      // exactly like narrow text, with bytes pointing into scratch.
      const std::size_t size = WideTextBytes(data, length);
      if (const ErrorCode rc = EncodeWideText(data, size, charset, scratch)) return rc;
      v->shape = Shape::kText;
      v->cType = SQL_C_CHAR;
      v->bytes = *scratch;
      return 0;
    }
    // Binary bytes are taken as given, embedded NULs included; null data or a non-positive length
    // gives an empty value.
    case SQL_C_BINARY:
      v->shape = Shape::kBytes;
      v->bytes =
          std::string_view(static_cast<const char*>(data ? data : ""),
                           data != nullptr && length > 0 ? static_cast<std::size_t>(length) : 0);
      return 0;
    // A bit is read as one unsigned byte, so whatever number that byte holds is passed on
    // unchanged.
    case SQL_C_BIT:
    case SQL_C_UTINYINT:
      if (const ErrorCode rc = fixed(Shape::kUnsigned, 1)) return rc;
      v->unsignedInteger = Load<unsigned char>(data);
      return 0;
    case SQL_C_STINYINT:
      if (const ErrorCode rc = fixed(Shape::kSigned, 1)) return rc;
      v->integer = SignedByte(Load<unsigned char>(data));
      return 0;
    case SQL_C_SSHORT:
      if (const ErrorCode rc = fixed(Shape::kSigned, 2)) return rc;
      v->integer = Load<std::int16_t>(data);
      return 0;
    case SQL_C_USHORT:
      if (const ErrorCode rc = fixed(Shape::kUnsigned, 2)) return rc;
      v->unsignedInteger = Load<std::uint16_t>(data);
      return 0;
    case SQL_C_SLONG:
      if (const ErrorCode rc = fixed(Shape::kSigned, 4)) return rc;
      v->integer = Load<std::int32_t>(data);
      return 0;
    case SQL_C_ULONG:
      if (const ErrorCode rc = fixed(Shape::kUnsigned, 4)) return rc;
      v->unsignedInteger = Load<std::uint32_t>(data);
      return 0;
    case SQL_C_SBIGINT:
      if (const ErrorCode rc = fixed(Shape::kSigned, 8)) return rc;
      v->integer = Load<std::int64_t>(data);
      return 0;
    case SQL_C_UBIGINT:
      if (const ErrorCode rc = fixed(Shape::kUnsigned, 8)) return rc;
      v->unsignedInteger = Load<std::uint64_t>(data);
      return 0;
    case SQL_C_FLOAT:
      if (const ErrorCode rc = fixed(Shape::kFloating, 4)) return rc;
      v->floating = static_cast<double>(Load<float>(data));
      return 0;
    case SQL_C_DOUBLE:
      if (const ErrorCode rc = fixed(Shape::kFloating, 8)) return rc;
      v->floating = Load<double>(data);
      return 0;
    case SQL_C_NUMERIC:
      // Exact: carried as its decimal text, but still a numeric C type.
      if (const ErrorCode rc = fixed(Shape::kText, sizeof(SQL_NUMERIC_STRUCT))) return rc;
      *scratch = NumericStructText(Load<SQL_NUMERIC_STRUCT>(data));
      // The shape stays kText, but this flag makes IsText false and IsNumber true. The decimal
      // text lives in scratch, while bytes still views the raw structure.
      v->isNumericStruct = true;
      return 0;
    case SQL_C_DATE:
    case SQL_C_TYPE_DATE:
      if (const ErrorCode rc = fixed(Shape::kDate, sizeof(DateValue))) return rc;
      v->date = Load<DateValue>(data);
      return 0;
    case SQL_C_TIME:
    case SQL_C_TYPE_TIME:
      if (const ErrorCode rc = fixed(Shape::kTime, sizeof(TimeValue))) return rc;
      v->time = Load<TimeValue>(data);
      return 0;
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_TIMESTAMP:
      if (const ErrorCode rc = fixed(Shape::kTimestamp, sizeof(TimestampValue))) return rc;
      v->timestamp = Load<TimestampValue>(data);
      return 0;
    // Any C type without a case here is refused, SQL_C_DEFAULT included; ResolveParamCType has
    // already replaced the generic and default types.
    default:
      return kErrNotSupported;
  }
}

// A numeric structure counts as a number, not as text. It therefore takes the number paths in
// ToNumber and ToNumeric, and gives its raw bytes in ToBinary.
bool IsNumber(const CValue& v) {
  return v.shape == Shape::kSigned || v.shape == Shape::kUnsigned || v.shape == Shape::kFloating ||
         v.isNumericStruct;
}
bool IsText(const CValue& v) {
  return v.shape == Shape::kText && !v.isNumericStruct;
}

// The text form of a number, a date, a time or a timestamp (never of text or bytes).
// Doubles keep an exponent only when exponentAllowed.
std::string TextOf(const CValue& v, const std::string& scratch, bool exponentAllowed) {
  // 400 bytes hold any "%lf" text that FormatDouble writes without an exponent, and every other
  // case below is far shorter.
  char text[kNumberTextSize];
  switch (v.shape) {
    case Shape::kSigned:
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v.integer));
      break;
    case Shape::kUnsigned:
      std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(v.unsignedInteger));
      break;
    case Shape::kFloating:
      // A double that does not fit becomes the empty text rather than a cut-off one.
      if (FormatDouble(v.floating, exponentAllowed, text, sizeof text) != 0) text[0] = '\0';
      break;
    case Shape::kDate:
      std::snprintf(text, sizeof text, "%04d-%02u-%02u", v.date.year, unsigned{v.date.month},
                    unsigned{v.date.day});
      break;
    case Shape::kTime:
      std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{v.time.hour},
                    unsigned{v.time.minute}, unsigned{v.time.second});
      break;
    case Shape::kTimestamp: {
      const TimestampValue& t = v.timestamp;
      // The fraction is read as nanoseconds; dividing by 1000000 keeps milliseconds, so 123456789
      // prints as ".123".
      std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%03lu", t.year,
                    unsigned{t.month}, unsigned{t.day}, unsigned{t.hour}, unsigned{t.minute},
                    unsigned{t.second}, static_cast<unsigned long>(t.fraction / 1000000u));
      break;
    }
    // Only a numeric structure reaches this case: every caller handles plain text before calling
    // TextOf.
    case Shape::kText:  // a numeric structure
      return scratch;
    case Shape::kBytes:
      return {};
  }
  return text;
}

double DoubleOf(const CValue& v) {
  // kFloating, and any other shape, gives v.floating. ToNumber calls this only for numbers other
  // than the numeric structure.
  switch (v.shape) {
    case Shape::kSigned:
      return static_cast<double>(v.integer);
    case Shape::kUnsigned:
      return static_cast<double>(v.unsignedInteger);
    default:
      return v.floating;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal digit pairs to bytes; a last lone digit is the high half of a byte.
ErrorCode HexBytes(std::string_view text, std::string* bytes) {
  // Sized up front to half the digit count, rounded up, and zero-filled so each digit can be ORed
  // into place. Example: "ABC" gives the bytes 0xAB and 0xC0.
  bytes->assign((text.size() + 1) / 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    // Any character that is not a hex digit refuses the whole value, blanks and an "x" included.
    if (digit < 0) return kErrConversion;
    auto& b = (*bytes)[i / 2];
    b = static_cast<char>(static_cast<unsigned char>(b) | (i % 2 == 0 ? digit << 4 : digit));
  }
  return 0;
}

// --- Storing CHAR and BINARY values ---------------------------------------------

struct ByteStore {
  std::size_t limit;   // longest value held in string space
  std::size_t header;  // bytes in front of the value (the binary length)
  std::size_t tail;    // bytes behind it (the text's NUL)
};
// CHAR layout: no header, and one NUL byte after the text.
constexpr ByteStore kCharStore{kMaxCharValue, 0, 1};
// BINARY layout: a 4-byte length in front, and no terminator.
constexpr ByteStore kBinaryStore{kMaxBinaryValue, kLengthField, 0};

// Length of the value stored now. For binary it is the length field, taken from the own buffer if
// there is one, else from string space and capped at limit, with a negative field read as 0. For
// text it is the own buffer's size less its NUL, else strnlen in string space up to limit.
std::size_t StoredLength(const ParseTree& tree, const Node& n, const ByteStore& s) {
  const ParameterFields& p = n.parameter;
  if (s.header != 0) {
    const char* block =
        p.ownBuffer ? static_cast<const char*>(p.ownBuffer) : tree.text(p.valueBuffer);
    const auto length = static_cast<std::size_t>(std::max(Load<std::int32_t>(block), 0));
    return p.ownBuffer != nullptr ? length : std::min(length, s.limit);
  }
  if (p.ownBuffer != nullptr) return p.ownBufferSize - 1;
  return strnlen(tree.text(p.valueBuffer), s.limit);
}

// Ends a value of `length` bytes in a block laid out as `s` says.
void Finish(char* block, std::size_t length, const ByteStore& s) {
  if (s.header != 0) {
    const auto field = static_cast<std::int32_t>(length);
    std::memcpy(block, &field, sizeof field);
  } else {
    block[length] = '\0';
  }
}

// Writes `bytes` at byte `at` of the parameter's value (at most its stored length;
// 0 starts a new value), moving the value to or from an own buffer as its total
// length requires. Gives the total length.
ErrorCode StoreBytes(ParseTree* tree, NodeIndex parameter, std::size_t at, std::string_view bytes,
                     const ByteStore& s, std::size_t* total) {
  Node& n = (*tree)[parameter];
  ParameterFields& p = n.parameter;
  if (p.valueBuffer == kNoString) return kErrInternal;
  // An offset past the stored value is pulled back to its end, so an append never leaves a gap of
  // unset bytes.
  if (at != 0) at = std::min(at, StoredLength(*tree, n, s));
  const std::size_t length = at + bytes.size();
  char* inSpace = tree->text(p.valueBuffer);
  auto* own = static_cast<char*>(p.ownBuffer);
  // The whole value fits in string space. A prefix held in an own buffer is moved back first, and
  // the own buffer is then released.
  if (length <= s.limit) {
    if (own != nullptr && at != 0) std::memmove(inSpace + s.header, own + s.header, at);
    if (!bytes.empty()) std::memcpy(inSpace + s.header + at, bytes.data(), bytes.size());
    Finish(inSpace, length, s);
    // Runs in every case that fits; free does nothing when there was no own buffer.
    std::free(own);
    p.ownBuffer = nullptr;
    p.ownBufferSize = 0;
  } else {
    // Too long for string space, so an own block holds the header, all the bytes and the tail.
    // Example: 300 text bytes need 301 bytes, and 300 binary bytes need 304.
    const std::size_t size = s.header + length + s.tail;
    // ownBufferSize is 32-bit, so a size it cannot hold is refused as out of memory.
    if (size > std::numeric_limits<std::uint32_t>::max()) return kErrMemory;
    char* block = nullptr;
    // An append to a value already in an own buffer grows it with realloc, which keeps the prefix.
    // Otherwise a fresh block copies the prefix from string space, and any old own buffer is
    // freed, since at 0 starts a new value.
    if (own != nullptr && at != 0) {
      block = static_cast<char*>(std::realloc(own, size));
      // When realloc fails it leaves own allocated and p unchanged, so the earlier value stays
      // whole.
      if (block == nullptr) return kErrMemory;
    } else {
      block = static_cast<char*>(std::malloc(size));
      if (block == nullptr) return kErrMemory;
      if (at != 0) std::memcpy(block + s.header, inSpace + s.header, at);
      std::free(own);
    }
    std::memcpy(block + s.header + at, bytes.data(), bytes.size());
    Finish(block, length, s);
    p.ownBuffer = block;
    p.ownBufferSize = static_cast<std::uint32_t>(size);
    // Expressions see the value's beginning, kept in string space.
    std::memcpy(inSpace + s.header, block + s.header, s.limit);
    // The copy in string space is ended at limit, so a binary length field there reads limit;
    // StoredLength reads the own buffer's field instead.
    Finish(inSpace, s.limit, s);
  }
  // The node's value always points at string space, whether or not an own buffer holds the rest.
  n.value.text = p.valueBuffer;
  *total = length;
  return 0;
}

// Stores a CHAR or BINARY value at the offset, advancing it.
ErrorCode Append(ParseTree* tree, NodeIndex parameter, std::int32_t* appendOffset,
                 std::string_view bytes, const ByteStore& s) {
  // A null or non-positive offset starts a new value.
  const std::size_t at =
      appendOffset != nullptr && *appendOffset > 0 ? static_cast<std::size_t>(*appendOffset) : 0;
  // The running offset is 32-bit: a value it cannot count is refused whole.
  if (at + bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return kErrMemory;
  std::size_t total = 0;
  if (const ErrorCode rc = StoreBytes(tree, parameter, at, bytes, s, &total)) return rc;
  // The offset becomes the new total, so the next call with the same offset continues after these
  // bytes.
  if (appendOffset != nullptr) *appendOffset = static_cast<std::int32_t>(total);
  return 0;
}

// --- One function per value class ------------------------------------------------

ErrorCode ToChar(ParseTree* tree, NodeIndex parameter, std::int32_t* appendOffset, const CValue& v,
                 const std::string& scratch) {
  // Text and binary C data go in byte for byte. Numbers, dates and times become their text, and a
  // double uses the exponent form when "%lf" would read 0 or would not fit.
  if (IsText(v) || v.shape == Shape::kBytes)
    return Append(tree, parameter, appendOffset, v.bytes, kCharStore);
  const std::string text = TextOf(v, scratch, true);
  return Append(tree, parameter, appendOffset, text, kCharStore);
}

ErrorCode ToNumeric(ParseTree* tree, NodeIndex parameter, const CValue& v,
                    const std::string& scratch) {
  Node& n = (*tree)[parameter];
  // A NUMERIC value is written only into string space, so a node without a buffer there cannot
  // take one.
  if (n.parameter.valueBuffer == kNoString) return kErrInternal;
  if (v.shape == Shape::kBytes) return kErrInternal;
  if (!IsText(v) && !IsNumber(v)) return kErrConversion;
  // Numbers are rendered without an exponent here, so their text can be normalised as decimal.
  std::string text = IsText(v) ? std::string(v.bytes) : TextOf(v, scratch, false);
  // Decimal text is normalised as it is; another number form (an exponent) goes
  // through a double; anything else is not a number.
  text.resize(strnlen(text.c_str(), text.size()));
  // Example: "1.5E3" is not decimal text, so it is parsed to 1500 and rewritten as "1500" before
  // normalising.
  if (!ViewDecimal(text).valid) {
    double value = 0.0;
    const ErrorCode rc = ParseNumber(text.data(), static_cast<std::ptrdiff_t>(text.size()), false,
                                     -kDoubleLimit, kDoubleLimit, &value);
    if (rc != 0) return rc;
    char buffer[kNumberTextSize];
    // Without the exponent form, a text too long for 400 bytes counts as out of range.
    if (FormatDouble(value, false, buffer, sizeof buffer) != 0) return kErrOutOfRange;
    text = buffer;
  }
  // A negative scale is treated as 0.
  const int scale = n.scale < 0 ? 0 : n.scale;
  const ErrorCode rc = NormaliseDecimal(text, tree->text(n.parameter.valueBuffer), n.precision + 3,
                                        static_cast<int>(n.precision), scale);
  // Only on success or truncation is the node's value pointed at the normalised text.
  if (rc != 0 && rc != kErrTruncated) return rc;
  n.value.text = n.parameter.valueBuffer;
  return rc;
}

ErrorCode ToNumber(Node& n, const CValue& v, const std::string& scratch) {
  // The integer class parses with integerTarget set, so a fraction is reported.
  const bool whole = n.valueClass == kClassInteger;
  double value = 0.0;
  ErrorCode rc = 0;
  // Plain text and the numeric structure's text are parsed; malformed or out-of-range text returns
  // before the node is changed.
  if (IsText(v) || v.isNumericStruct) {
    const std::string_view text = IsText(v) ? v.bytes : std::string_view(scratch);
    rc = ParseNumber(text.data(), static_cast<std::ptrdiff_t>(text.size()), whole, -kDoubleLimit,
                     kDoubleLimit, &value);
    if (rc != 0 && rc != kErrTruncated) return rc;
  } else if (IsNumber(v)) {
    value = DoubleOf(v);
    // NaN and infinities from a float or double are refused as out of range.
    if (!std::isfinite(value) || value < -kDoubleLimit || value > kDoubleLimit)
      return kErrOutOfRange;
    // Example: 2.7 sent to the integer class stores 2 and returns kErrTruncated, and -2.7 stores
    // -2.
    if (whole && value != std::trunc(value)) rc = kErrTruncated;
  } else if (v.shape == Shape::kBytes) {
    return kErrInternal;
  } else {
    return kErrConversion;
  }
  // The integer class holds whole numbers: a fraction is dropped with 1002.
  n.value.number = whole ? std::trunc(value) : value;
  return rc;
}

// Only text reaches this function; the default branch parses a timestamp, which is also what
// kClassTimestamp needs.
ErrorCode ParseText(const CValue& v, std::int16_t valueClass, NodeValue* value) {
  const auto size = static_cast<std::int64_t>(v.bytes.size());
  switch (valueClass) {
    case kClassDate:
      return ParseDate(v.bytes.data(), size, &value->date);
    case kClassTime:
      return ParseTime(v.bytes.data(), size, &value->time);
    default:
      return ParseTimestamp(v.bytes.data(), size, &value->timestamp);
  }
}

// Today's date from the local clock.
DateValue Today() {
  // localtime_r is the POSIX reentrant form, so no static tm buffer is shared with other threads.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {static_cast<std::int16_t>(local.tm_year + 1900),
          static_cast<std::uint16_t>(local.tm_mon + 1), static_cast<std::uint16_t>(local.tm_mday)};
}

ErrorCode ToDateTime(Node& n, const CValue& v) {
  // Built in a zeroed local and assigned only at the end, so a refused conversion leaves the
  // node's value unchanged.
  NodeValue value{};
  if (IsText(v)) {
    if (const ErrorCode rc = ParseText(v, n.valueClass, &value)) return rc;
  } else if (v.shape == Shape::kBytes) {
    // Binary C data is copied raw: a timestamp takes a whole TimestampValue, and a date or time
    // its first 6 bytes. Shorter data is refused.
    const std::size_t size = n.valueClass == kClassTimestamp ? sizeof(TimestampValue) : 6;
    if (v.bytes.size() < size) return kErrConversion;
    std::memcpy(value.bytes, v.bytes.data(), size);
  } else if (n.valueClass == kClassDate && v.shape == Shape::kDate) {
    value.date = v.date;
  } else if (n.valueClass == kClassDate && v.shape == Shape::kTimestamp) {
    value.date = {v.timestamp.year, v.timestamp.month, v.timestamp.day};
  } else if (n.valueClass == kClassTime && v.shape == Shape::kTime) {
    value.time = v.time;
  } else if (n.valueClass == kClassTime && v.shape == Shape::kTimestamp) {
    value.time = {v.timestamp.hour, v.timestamp.minute, v.timestamp.second};
  } else if (n.valueClass == kClassTimestamp && v.shape == Shape::kTimestamp) {
    value.timestamp = v.timestamp;
  } else if (n.valueClass == kClassTimestamp && v.shape == Shape::kDate) {
    value.timestamp = {v.date.year, v.date.month, v.date.day, 0, 0, 0, 0};
  } else if (n.valueClass == kClassTimestamp && v.shape == Shape::kTime) {
    // A time alone becomes a timestamp on today's local date, with fraction 0.
    const DateValue today = Today();
    value.timestamp = {today.year,    today.month,   today.day, v.time.hour,
                       v.time.minute, v.time.second, 0};
  } else {
    // Numbers, for example, never convert to a date, a time or a timestamp.
    return kErrConversion;
  }
  n.value = value;
  return 0;
}

ErrorCode ToBinary(ParseTree* tree, NodeIndex parameter, std::int32_t* appendOffset,
                   const CValue& v) {
  // Text is read as hexadecimal, two digits per byte.
  if (IsText(v)) {
    std::string bytes;
    if (const ErrorCode rc = HexBytes(v.bytes, &bytes)) return rc;
    return Append(tree, parameter, appendOffset, bytes, kBinaryStore);
  }
  // Every other C value gives its own bytes: the number, structure or data as sent.
  return Append(tree, parameter, appendOffset, v.bytes, kBinaryStore);
}

// Makes the value NULL and clears it: the empty text (or length 0) in the node's
// buffer when it has one, zero elsewhere; an own buffer is given back.
ErrorCode SetNull(ParseTree* tree, Node& n) {
  ParameterFields& p = n.parameter;
  // Cleared first, so no part of an earlier value survives in any class.
  n.value = NodeValue{};
  switch (n.valueClass) {
    case kClassChar:
    case kClassNumeric:
    case kClassBinary:
      std::free(p.ownBuffer);
      p.ownBuffer = nullptr;
      p.ownBufferSize = 0;
      n.value.text = p.valueBuffer;
      // CHAR and NUMERIC get the empty string (a NUL first byte), and BINARY gets a zero length
      // field.
      if (p.valueBuffer != kNoString)
        std::memset(tree->text(p.valueBuffer), 0,
                    n.valueClass == kClassBinary ? kLengthField : std::size_t{1});
      break;
    case kClassInteger:
    case kClassDouble:
    case kClassDate:
    case kClassTime:
    case kClassTimestamp:
      break;
    // An unknown class is refused before isNull is set.
    default:
      return kErrNotSupported;
  }
  n.isNull = 1;
  return 0;
}

bool UnsignedType(SQLSMALLINT sqlType) {
  // A type that FindSqlType does not know counts as signed.
  const SqlTypeInfo* type = FindSqlType(sqlType);
  return type != nullptr && type->unsignedAttribute == 1;
}

}  // namespace

SQLSMALLINT ResolveParamCType(SQLSMALLINT cType, SQLSMALLINT sqlType) {
  switch (cType) {
    // The generic integer C types become their signed or unsigned form, according to the type
    // table's unsigned attribute for the matching SQL type.
    case SQL_C_TINYINT:
      return UnsignedType(SQL_TINYINT) ? SQL_C_UTINYINT : SQL_C_STINYINT;
    case SQL_C_SHORT:
      return UnsignedType(SQL_SMALLINT) ? SQL_C_USHORT : SQL_C_SSHORT;
    case SQL_C_LONG:
      return UnsignedType(SQL_INTEGER) ? SQL_C_ULONG : SQL_C_SLONG;
    // Only SQL_C_DEFAULT falls through, to choose a C type from the marker's SQL type.
    case SQL_C_DEFAULT:
      break;
    default:
      return cType;
  }
  switch (sqlType) {
    case SQL_INTEGER:
      return UnsignedType(SQL_INTEGER) ? SQL_C_ULONG : SQL_C_SLONG;
    case SQL_SMALLINT:
      return UnsignedType(SQL_SMALLINT) ? SQL_C_USHORT : SQL_C_SSHORT;
    case SQL_TINYINT:
      return UnsignedType(SQL_TINYINT) ? SQL_C_UTINYINT : SQL_C_STINYINT;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return SQL_C_DOUBLE;
    case SQL_REAL:
      return SQL_C_FLOAT;
    case SQL_DATE:
      return SQL_C_DATE;
    case SQL_TIME:
      return SQL_C_TIME;
    case SQL_TIMESTAMP:
      return SQL_C_TIMESTAMP;
    case SQL_TYPE_DATE:
      return SQL_C_TYPE_DATE;
    case SQL_TYPE_TIME:
      return SQL_C_TYPE_TIME;
    case SQL_TYPE_TIMESTAMP:
      return SQL_C_TYPE_TIMESTAMP;
    case SQL_BIT:
      return SQL_C_BIT;
    // Character, exact numeric and BIGINT markers default to text, so their values travel as
    // characters.
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_BIGINT:
      return SQL_C_CHAR;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return SQL_C_BINARY;
    // 0 means no default exists; SetParamValue turns it into kErrNotSupported.
    default:
      return 0;
  }
}

ErrorCode SetParamValue(ParseTree* tree, NodeIndex parameter, std::int32_t* appendOffset,
                        SQLSMALLINT cType, const void* data, SQLLEN length) {
  Node& n = (*tree)[parameter];
  if (n.kind != NODE_PARAMETER) return kErrInternal;
  // SQL_NULL_DATA makes the value NULL before the C type is looked at, so data may be null in that
  // case.
  if (length == SQL_NULL_DATA) return SetNull(tree, n);
  if (length == SQL_DEFAULT_PARAM) return kErrNotSupported;
  const SQLSMALLINT resolved = ResolveParamCType(cType, n.sqlType);
  if (resolved == 0) return kErrNotSupported;
  // The session's charset is used to encode wide text; without a session a null charset is passed.
  const IsamSession* session = tree->header().session;
  // scratch must outlive v, whose bytes may point into it.
  std::string scratch;
  CValue v;
  if (const ErrorCode rc =
          ReadCValue(resolved, data, length, session ? session->charset : nullptr, &scratch, &v))
    return rc;
  ErrorCode rc = 0;
  switch (n.valueClass) {
    case kClassChar:
      rc = ToChar(tree, parameter, appendOffset, v, scratch);
      break;
    case kClassBinary:
      rc = ToBinary(tree, parameter, appendOffset, v);
      break;
    case kClassNumeric:
      rc = ToNumeric(tree, parameter, v, scratch);
      break;
    case kClassInteger:
    case kClassDouble:
      rc = ToNumber((*tree)[parameter], v, scratch);
      break;
    case kClassDate:
    case kClassTime:
    case kClassTimestamp:
      rc = ToDateTime((*tree)[parameter], v);
      break;
    default:
      return kErrNotSupported;
  }
  // A value stored with truncation is still a value. Any other error leaves isNull as it was, so
  // an earlier NULL stays NULL.
  if (rc == 0 || rc == kErrTruncated) (*tree)[parameter].isNull = 0;
  return rc;
}

}  // namespace rz
