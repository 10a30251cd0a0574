// Pieces shared by the conversion files: delivery of text, wide text and bytes from
// the running offset, the text form of binary values, decoding from the data's
// code page, and storing a number into a numeric C type with its range checks.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/convert.h"

namespace rz::convert_internal {

/// Where a conversion delivers: the running offset (may be null), the buffer and
/// its length, and the place for the resulting length (may be null).
struct Delivery {
  std::uint32_t* offset;
  SQLPOINTER target;
  SQLLEN targetLength;
  SQLLEN* resultLength;

  std::uint32_t Offset() const { return offset ? *offset : 0; }
  void SetLength(SQLLEN length) const {
    if (resultLength) *resultLength = length;
  }
};

/// SQL_C_CHAR: text from the offset, cut to targetLength - 1 bytes and a NUL.
[[nodiscard]] ErrorCode DeliverChars(const char* text, std::size_t length, const Delivery& out);
/// SQL_C_BINARY: bytes from the offset, cut to targetLength bytes.
[[nodiscard]] ErrorCode DeliverBytes(const void* bytes, std::size_t length, const Delivery& out);
/// SQL_C_WCHAR: UTF-16 units from the offset (in bytes), cut at a character
/// boundary to targetLength - 2 bytes and a two-byte NUL.
[[nodiscard]] ErrorCode DeliverWide(const std::u16string& units, const Delivery& out);
/// A value of fixed size: written whole when there is a target; the length is the size.
void DeliverFixed(const void* value, std::size_t size, const Delivery& out);

/// Decodes text in the code page `charset` (null or empty: windows-1252) into
/// UTF-16; bytes the code page does not define become U+FFFD. kErrNotCapable when
/// iconv does not know the code page.
[[nodiscard]] ErrorCode DecodeText(const char* text, std::size_t length, const char* charset,
                                   std::u16string* units);
/// ASCII text (the text form of numbers, dates and hexadecimal) as UTF-16.
std::u16string WidenAscii(const char* text, std::size_t length);

/// Upper-case hexadecimal, two characters per byte.
std::string HexText(const unsigned char* bytes, std::size_t length);

/// True for the C types that hold one number: the integer types, BIT, FLOAT, DOUBLE.
bool IsNumberTarget(SQLSMALLINT cType);
/// Stores value into a number target: an integer or BIT target takes it cut toward
/// zero, with kErrOutOfRange when the whole part lies outside the type's range and
/// kErrTruncated (value delivered) when a fraction was dropped or fractionDropped
/// says one was already; FLOAT and DOUBLE take it when it lies within the type.
[[nodiscard]] ErrorCode StoreNumber(double value, bool fractionDropped, SQLSMALLINT cType,
                                    const Delivery& out);
/// Stores exact 64-bit values into SQL_C_SBIGINT and SQL_C_UBIGINT.
void StoreInt64(std::int64_t value, const Delivery& out);
void StoreUInt64(std::uint64_t value, const Delivery& out);

/// Converts text as a character source to any C type. storedText says the bytes
/// are stored data in the connection's code page (decoded for WCHAR targets);
/// otherwise they are ASCII produced by the driver.
[[nodiscard]] ErrorCode ConvertText(const char* text, std::size_t length, bool storedText,
                                    SQLSMALLINT cType, const Delivery& out,
                                    const ConvertOptions& options);

}  // namespace rz::convert_internal
