// Column attributes of a result: the ODBC 2 identifiers 0 to 18 of
// SQLColAttributes and the ODBC 3 descriptor fields of the implementation row
// descriptor that SQLColAttribute answers (the Driver Manager passes them
// straight to a driver that exports SQLColAttribute; LibreOffice reads column
// names only through SQL_DESC_NAME).
#include <cstring>

#include "driver/diagnostics.h"
#include "driver/statement.h"

namespace rz {
namespace {

// The verbose type of a concise one: the date and time types are SQL_DATETIME
// under ODBC 3.
SQLSMALLINT VerboseType(SQLSMALLINT concise) {
  // Example: SQL_TYPE_DATE (91) becomes SQL_DATETIME (9). Every other concise type is its own
  // verbose type.
  switch (concise) {
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
      return SQL_DATETIME;
    default:
      return concise;
  }
}

// Bytes the value takes when delivered in its default C type.
SQLLEN OctetLength(const ResultColumn& c) {
  // Text and binary columns take precision bytes. Decimal takes two more for sign and point, so
  // precision 10 gives 12. Dates and times take 6 bytes. Any type not listed, timestamps included,
  // takes 16.
  switch (c.sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return static_cast<SQLLEN>(c.precision);
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return static_cast<SQLLEN>(c.precision) + 2;
    case SQL_BIT:
    case SQL_TINYINT:
      return 1;
    case SQL_SMALLINT:
      return 2;
    case SQL_INTEGER:
    case SQL_REAL:
      return 4;
    case SQL_BIGINT:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return 8;
    case SQL_DATE:
    case SQL_TYPE_DATE:
    case SQL_TIME:
    case SQL_TYPE_TIME:
      return 6;
    default:  // timestamps
      return 16;
  }
}

// Characters the value takes as text.
SQLLEN DisplaySize(const ResultColumn& c) {
  // Binary values show two hex characters per byte, so precision 8 gives 16. The integer widths
  // hold the sign with the digits: 4 for "-128", 6 for "-32768", 11 for a 32-bit value. Any
  // unlisted type gets 19, a timestamp without a fraction.
  switch (c.sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
      return static_cast<SQLLEN>(c.precision);
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return 2 * static_cast<SQLLEN>(c.precision);
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return static_cast<SQLLEN>(c.precision) + 2;
    case SQL_BIT:
      return 1;
    case SQL_TINYINT:
      return 4;
    case SQL_SMALLINT:
      return 6;
    case SQL_INTEGER:
      return 11;
    case SQL_BIGINT:
      return 20;
    case SQL_REAL:
      return 14;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return 24;
    case SQL_DATE:
    case SQL_TYPE_DATE:
      return 10;
    case SQL_TIME:
    case SQL_TYPE_TIME:
      return 8;
    default:  // "yyyy-mm-dd hh:mm:ss"
      return 19;
  }
}

// These types answer SQL_DESC_NUM_PREC_RADIX with 10. All others answer 0.
bool IsExactOrApproximate(SQLSMALLINT type) {
  switch (type) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_BIT:
      return true;
    default:
      return false;
  }
}

}  // namespace

ErrorCode ColumnAttribute(StmtRecord* stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                          SQLPOINTER text, SQLSMALLINT textMax, SQLSMALLINT* textLength,
                          SQLLEN* number) {
  SQLSMALLINT count = 0;
  // The column count is obtained first, and any failure from it is returned unchanged before a
  // field is looked at.
  if (const ErrorCode rc = SQLNumResultCols(stmt, &count)) return rc;
  // The count is answered before the parse-tree check, so it needs no described result.
  if (field == SQL_COLUMN_COUNT || field == SQL_DESC_COUNT) {
    if (number) *number = count;
    return 0;
  }
  // Every field other than the count needs a parse tree to describe a column from.
  if (!stmt->parseTree) return kErrInvalidCursorState;
  ResultColumn c;
  // Column 0 exists only when bookmarks are on. It is described as a non-null INTEGER of precision
  // 10 named "BOOKMARK".
  if (column == 0) {
    // The bookmark column.
    if (stmt->useBookmarks == SQL_UB_OFF) return kErrInvalidColumnId;
    c.name = "BOOKMARK";
    c.sqlType = SQL_INTEGER;
    c.precision = 10;
    c.nullable = SQL_NO_NULLS;
    c.type = FindSqlType(SQL_INTEGER);
  } else if (const ErrorCode rc = DescribeResultColumn(stmt, column, &c)) {
    return rc;
  }
  // The concise type is mapped for the statement. The type code, the verbose type and the interval
  // code follow this mapped value, while the lengths, the display size and the radix use
  // c.sqlType.
  const SQLSMALLINT concise = MapTypeCode(stmt, c.sqlType);
  const SqlTypeInfo* type = c.type;
  // A null string is delivered as empty text. CopyOutShort takes the length pointer as a 16-bit
  // unsigned pointer.
  auto textAnswer = [&](const char* value) {
    return CopyOutShort(static_cast<char*>(text), textMax,
                        reinterpret_cast<std::uint16_t*>(textLength), value ? value : "");
  };
  // A null number pointer is ignored, and the field still succeeds.
  auto numberAnswer = [&](SQLLEN value) {
    if (number) *number = value;
    return ErrorCode{};
  };
  switch (field) {
    case SQL_COLUMN_NAME:
    case SQL_DESC_NAME:
    case SQL_DESC_LABEL:  // SQL_COLUMN_LABEL
      return textAnswer(c.name.c_str());
    case SQL_DESC_BASE_COLUMN_NAME:
      return textAnswer(c.baseName.c_str());
    case SQL_DESC_TABLE_NAME:  // SQL_COLUMN_TABLE_NAME
    case SQL_DESC_BASE_TABLE_NAME:
      return textAnswer(c.tableName.c_str());
    case SQL_DESC_SCHEMA_NAME:   // SQL_COLUMN_OWNER_NAME
    case SQL_DESC_CATALOG_NAME:  // SQL_COLUMN_QUALIFIER_NAME
      return textAnswer("");
    case SQL_DESC_TYPE_NAME:  // SQL_COLUMN_TYPE_NAME
    case SQL_DESC_LOCAL_TYPE_NAME:
      return textAnswer(type ? type->typeName : "");
    case SQL_DESC_LITERAL_PREFIX:
      return textAnswer(type ? type->literalPrefix : "");
    case SQL_DESC_LITERAL_SUFFIX:
      return textAnswer(type ? type->literalSuffix : "");
    case SQL_DESC_CONCISE_TYPE:  // SQL_COLUMN_TYPE
      return numberAnswer(concise);
    case SQL_DESC_TYPE:
      return numberAnswer(VerboseType(concise));
    case SQL_COLUMN_LENGTH:
    case SQL_DESC_OCTET_LENGTH:
      return numberAnswer(OctetLength(c));
    case SQL_DESC_LENGTH:
    case SQL_COLUMN_PRECISION:
    case SQL_DESC_PRECISION:
      // Characters of a text column, digits of a number, the size of the rest.
      return numberAnswer(static_cast<SQLLEN>(c.precision));
    case SQL_COLUMN_SCALE:
    case SQL_DESC_SCALE:
      return numberAnswer(c.scale);
    case SQL_DESC_DISPLAY_SIZE:  // SQL_COLUMN_DISPLAY_SIZE
      return numberAnswer(DisplaySize(c));
    case SQL_COLUMN_NULLABLE:
    case SQL_DESC_NULLABLE:
      return numberAnswer(c.nullable);
    case SQL_DESC_UNSIGNED:  // SQL_COLUMN_UNSIGNED
      // With no type information the answer is SQL_TRUE, whereas the other flag fields below
      // answer SQL_FALSE in that case.
      return numberAnswer(!type || type->unsignedAttribute != 0 ? SQL_TRUE : SQL_FALSE);
    case SQL_DESC_FIXED_PREC_SCALE:  // SQL_COLUMN_MONEY
      return numberAnswer(type && type->fixedPrecScale == 1 ? SQL_TRUE : SQL_FALSE);
    case SQL_DESC_UPDATABLE:  // SQL_COLUMN_UPDATABLE
      // Updatability is never determined, so every column answers SQL_ATTR_READWRITE_UNKNOWN.
      return numberAnswer(SQL_ATTR_READWRITE_UNKNOWN);
    case SQL_DESC_AUTO_UNIQUE_VALUE:  // SQL_COLUMN_AUTO_INCREMENT
      return numberAnswer(type && type->autoUniqueValue == 1 ? SQL_TRUE : SQL_FALSE);
    case SQL_DESC_CASE_SENSITIVE:  // SQL_COLUMN_CASE_SENSITIVE
      return numberAnswer(type && type->caseSensitive == 1 ? SQL_TRUE : SQL_FALSE);
    case SQL_DESC_SEARCHABLE:  // SQL_COLUMN_SEARCHABLE
      return numberAnswer(type ? type->searchable : SQL_PRED_NONE);
    case SQL_DESC_NUM_PREC_RADIX:
      return numberAnswer(IsExactOrApproximate(c.sqlType) ? 10 : 0);
    case SQL_DESC_UNNAMED:
      return numberAnswer(c.name.empty() ? SQL_UNNAMED : SQL_NAMED);
    case SQL_DESC_DATETIME_INTERVAL_CODE: {
      // Only the three concise datetime types have a code. A date left as SQL_DATE (9) by the
      // mapping answers 0.
      const SQLSMALLINT code = concise == SQL_TYPE_DATE        ? SQL_CODE_DATE
                               : concise == SQL_TYPE_TIME      ? SQL_CODE_TIME
                               : concise == SQL_TYPE_TIMESTAMP ? SQL_CODE_TIMESTAMP
                                                               : 0;
      return numberAnswer(code);
    }
    default:
      // Fields not listed, bookmark column included, give kErrNotSupported.
      return kErrNotSupported;
  }
}

}  // namespace rz
