// SQLGetInfo answers. Most are constants kept in the table below; a few come
// from the connection and its ISAM session (data source, database and user
// names, transaction capability and isolation).
#include "driver/info.h"

#include <sqlext.h>

#include <cstring>

#include "driver/diagnostics.h"
#include "isam/session.h"

namespace rz {
namespace {

// Kind selects how an answer is written: kText is copied out as a string, kShort as SQLUSMALLINT,
// kLong as SQLUINTEGER, and kSession is computed per connection by SessionAnswer.
enum class Kind { kText, kShort, kLong, kSession };

// text is used only for kText entries and number only for kShort and kLong. A kShort number is
// held in 32 bits and narrowed when it is written.
struct InfoAnswer {
  SQLUSMALLINT type;
  Kind kind;
  const char* text;
  std::uint32_t number;
};

// Each helper fixes the kind, so the table only needs to name the type and its value.
constexpr InfoAnswer Text(SQLUSMALLINT type, const char* text) {
  return {type, Kind::kText, text, 0};
}
constexpr InfoAnswer Short(SQLUSMALLINT type, std::uint16_t number) {
  return {type, Kind::kShort, nullptr, number};
}
constexpr InfoAnswer Long(SQLUSMALLINT type, std::uint32_t number) {
  return {type, Kind::kLong, nullptr, number};
}
constexpr InfoAnswer Session(SQLUSMALLINT type) {
  return {type, Kind::kSession, nullptr, 0};
}

// The ODBC 2.x code of SQL_OJ_CAPABILITIES.
constexpr SQLUSMALLINT kOjCapabilities2 = 65003;

constexpr InfoAnswer kAnswers[] = {
    // Texts.
    Session(SQL_DATA_SOURCE_NAME),
    Text(SQL_DRIVER_NAME, "RIZEDIV"),
    Text(SQL_DRIVER_VER, "4.20.1000"),
    Text(SQL_DRIVER_ODBC_VER, "03.00"),
    Text(SQL_DM_VER, "03.00.0000"),
    Text(SQL_DBMS_NAME, "Korvala"),
    Text(SQL_DBMS_VER, "06"),
    Session(SQL_DATABASE_NAME),
    Session(SQL_USER_NAME),
    Text(SQL_SEARCH_PATTERN_ESCAPE, "\\"),
    Text(SQL_IDENTIFIER_QUOTE_CHAR, "\""),
    Text(SQL_TABLE_TERM, "table"),
    Text(SQL_ACCESSIBLE_TABLES, "Y"),
    Text(SQL_ACCESSIBLE_PROCEDURES, "Y"),
    Text(SQL_OUTER_JOINS, "Y"),
    Text(SQL_COLUMN_ALIAS, "Y"),
    Text(SQL_MAX_ROW_SIZE_INCLUDES_LONG, "Y"),
    Text(SQL_LIKE_ESCAPE_CLAUSE, "Y"),
    Text(SQL_ROW_UPDATES, "N"),
    Text(SQL_PROCEDURES, "N"),
    Text(SQL_DATA_SOURCE_READ_ONLY, "N"),
    Text(SQL_EXPRESSIONS_IN_ORDERBY, "N"),
    Text(SQL_MULT_RESULT_SETS, "N"),
    Text(SQL_ODBC_SQL_OPT_IEF, "N"),
    Text(SQL_ORDER_BY_COLUMNS_IN_SELECT, "N"),
    Text(SQL_NEED_LONG_DATA_LEN, "N"),
    Text(SQL_CATALOG_NAME, "N"),
    Session(SQL_MULTIPLE_ACTIVE_TXN),
    Text(SQL_SERVER_NAME, ""),
    Text(SQL_OWNER_TERM, ""),
    Text(SQL_PROCEDURE_TERM, ""),
    Text(SQL_QUALIFIER_NAME_SEPARATOR, ""),
    Text(SQL_QUALIFIER_TERM, ""),
    Text(SQL_KEYWORDS, ""),
    Text(SQL_SPECIAL_CHARACTERS, ""),
    Text(SQL_COLLATION_SEQ, ""),
    Text(SQL_XOPEN_CLI_YEAR, ""),
    Text(SQL_DESCRIBE_PARAMETER, ""),
    // Session values.
    Session(SQL_TXN_CAPABLE),
    Session(SQL_DEFAULT_TXN_ISOLATION),
    Session(SQL_TXN_ISOLATION_OPTION),
    Session(SQL_CURSOR_COMMIT_BEHAVIOR),
    Session(SQL_CURSOR_ROLLBACK_BEHAVIOR),
    // 16-bit constants.
    Short(SQL_MAX_DRIVER_CONNECTIONS, 0),
    Short(SQL_MAX_CONCURRENT_ACTIVITIES, 0),
    Short(SQL_ODBC_SQL_CONFORMANCE, 0),
    Short(SQL_CONCAT_NULL_BEHAVIOR, 0),
    Short(SQL_MAX_OWNER_NAME_LEN, 0),
    Short(SQL_MAX_PROCEDURE_NAME_LEN, 0),
    Short(SQL_MAX_QUALIFIER_NAME_LEN, 0),
    Short(SQL_NON_NULLABLE_COLUMNS, 0),
    Short(SQL_FILE_USAGE, 0),
    Short(SQL_MAX_COLUMNS_IN_INDEX, 0),
    Short(SQL_MAX_COLUMNS_IN_SELECT, 0),
    Short(SQL_MAX_COLUMNS_IN_TABLE, 0),
    Short(SQL_MAX_TABLES_IN_SELECT, 0),
    Short(SQL_ACTIVE_ENVIRONMENTS, 0),
    Short(SQL_ODBC_API_CONFORMANCE, 1),
    Short(SQL_ODBC_SAG_CLI_CONFORMANCE, 1),
    Short(SQL_NULL_COLLATION, 1),
    Short(SQL_QUALIFIER_LOCATION, 1),
    Short(SQL_CORRELATION_NAME, 2),
    Short(SQL_GROUP_BY, 2),
    Short(SQL_IDENTIFIER_CASE, 4),
    Short(SQL_QUOTED_IDENTIFIER_CASE, 4),
    Short(SQL_MAX_CURSOR_NAME_LEN, 19),
    Short(SQL_MAX_COLUMNS_IN_GROUP_BY, 20),
    Short(SQL_MAX_COLUMNS_IN_ORDER_BY, 20),
    Short(SQL_MAX_COLUMN_NAME_LEN, 63),
    Short(SQL_MAX_TABLE_NAME_LEN, 64),
    Short(SQL_MAX_USER_NAME_LEN, 64),
    Short(SQL_MAX_IDENTIFIER_LEN, 255),
    // 32-bit constants.
    Long(SQL_FETCH_DIRECTION, 191),
    Long(SQL_SCROLL_CONCURRENCY, 3),
    Long(SQL_SCROLL_OPTIONS, 3),
    Long(SQL_INDEX_KEYWORDS, 3),
    Long(SQL_BATCH_SUPPORT, 3),
    Long(SQL_PARAM_ARRAY_SELECTS, 3),
    Long(SQL_DDL_INDEX, 3),
    Long(SQL_INSERT_STATEMENT, 3),
    Long(SQL_CONVERT_FUNCTIONS, 1),
    Long(SQL_LOCK_TYPES, 1),
    Long(SQL_SQL_CONFORMANCE, 1),
    Long(SQL_CREATE_TABLE, 1),
    Long(SQL_DROP_TABLE, 1),
    Long(SQL_ODBC_INTERFACE_CONFORMANCE, 1),
    Long(SQL_BATCH_ROW_COUNT, 2),
    Long(SQL_PARAM_ARRAY_ROW_COUNTS, 2),
    Long(SQL_NUMERIC_FUNCTIONS, 0xFFFFFF),
    Long(SQL_STRING_FUNCTIONS, 0xFFFFFF),
    Long(SQL_SYSTEM_FUNCTIONS, 7),
    Long(SQL_TIMEDATE_FUNCTIONS, 0x1FFFFF),
    Long(SQL_POS_OPERATIONS, 31),
    Long(SQL_SUBQUERIES, 31),
    Long(SQL_AGGREGATE_FUNCTIONS, 31),
    Long(SQL_GETDATA_EXTENSIONS, 11),
    Long(SQL_BOOKMARK_PERSISTENCE, 82),
    Long(SQL_STATIC_SENSITIVITY, 4),
    Long(SQL_OJ_CAPABILITIES, 121),
    Long(kOjCapabilities2, 121),
    Long(SQL_MAX_CHAR_LITERAL_LEN, 32766),
    Long(SQL_TIMEDATE_ADD_INTERVALS, 510),
    Long(SQL_TIMEDATE_DIFF_INTERVALS, 510),
    Long(SQL_MAX_BINARY_LITERAL_LEN, 510),
    Long(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, 990785),
    Long(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2, 115),
    Long(SQL_KEYSET_CURSOR_ATTRIBUTES1, 990799),
    Long(SQL_KEYSET_CURSOR_ATTRIBUTES2, 83),
    Long(SQL_SQL92_PREDICATES, 16135),
    Long(SQL_CONVERT_BIGINT, 32255),
    Long(SQL_CONVERT_BIT, 32255),
    Long(SQL_CONVERT_DECIMAL, 32255),
    Long(SQL_CONVERT_DOUBLE, 32255),
    Long(SQL_CONVERT_FLOAT, 32255),
    Long(SQL_CONVERT_INTEGER, 32255),
    Long(SQL_CONVERT_NUMERIC, 32255),
    Long(SQL_CONVERT_REAL, 32255),
    Long(SQL_CONVERT_SMALLINT, 32255),
    Long(SQL_CONVERT_TINYINT, 32255),
    Long(SQL_CONVERT_BINARY, 0x3FDFF),
    Long(SQL_CONVERT_CHAR, 0x3FDFF),
    Long(SQL_CONVERT_VARBINARY, 0x3FDFF),
    Long(SQL_CONVERT_VARCHAR, 0x3FDFF),
    Long(SQL_CONVERT_DATE, 167169),
    Long(SQL_CONVERT_TIME, 199937),
    Long(SQL_CONVERT_TIMESTAMP, 232705),
    Long(SQL_CONVERT_LONGVARCHAR, 0),
    Long(SQL_CONVERT_LONGVARBINARY, 0),
    Long(SQL_POSITIONED_STATEMENTS, 0),
    Long(SQL_ALTER_TABLE, 0),
    Long(SQL_OWNER_USAGE, 0),
    Long(SQL_QUALIFIER_USAGE, 0),
    Long(SQL_UNION, 0),
    Long(SQL_MAX_INDEX_SIZE, 0),
    Long(SQL_MAX_ROW_SIZE, 0),
    Long(SQL_MAX_STATEMENT_LEN, 0),
    Long(SQL_ALTER_DOMAIN, 0),
    Long(SQL_DATETIME_LITERALS, 0),
    Long(SQL_CONVERT_INTERVAL_DAY_TIME, 0),
    Long(SQL_CONVERT_INTERVAL_YEAR_MONTH, 0),
    Long(SQL_CURSOR_SENSITIVITY, 0),
    Long(SQL_ASYNC_MODE, 0),
    Long(SQL_MAX_ASYNC_CONCURRENT_STATEMENTS, 0),
};

// Information types answered with a 32-bit zero beyond the table: 127-131,
// 133-145 but 135, 149, 155-159 and 161-168.
bool IsZeroRange(SQLUSMALLINT type) {
  // This is consulted only after the table misses. For example, type 140 is answered with a 32-bit
  // zero, while 150 falls through to kErrNotSupported.
  return (type >= 127 && type <= 131) || (type >= 133 && type <= 145 && type != 135) ||
         type == 149 || (type >= 155 && type <= 159) || (type >= 161 && type <= 168);
}

const InfoAnswer* FindAnswer(SQLUSMALLINT type) {
  for (const auto& a : kAnswers)
    if (a.type == type) return &a;
  return nullptr;
}

// The SQLSMALLINT length pointer is reinterpreted as the unsigned 16-bit pointer that CopyOutShort
// takes.
ErrorCode StoreText(SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT* stringLength,
                    const char* text) {
  return CopyOutShort(static_cast<char*>(value), bufferLength,
                      reinterpret_cast<std::uint16_t*>(stringLength), text);
}

// A number answer in the width of its information type.
template <class T>
ErrorCode Answer(SQLPOINTER value, SQLSMALLINT* stringLength, T number) {
  // bufferLength is not passed on, so a numeric answer is written at the full width of T whatever
  // buffer size the caller gave. Every call returns 0.
  StoreNumber<T>(value, stringLength, number);
  return 0;
}

ErrorCode SessionAnswer(ConnRecord* conn, SQLUSMALLINT type, SQLPOINTER value,
                        SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
  // Without an open session s is null, transactions is false, and each case below answers from its
  // no-session branch.
  const IsamSession* s = conn->session;
  const bool transactions = s && s->txnCapable != 0;
  switch (type) {
    case SQL_DATA_SOURCE_NAME: {
      const char* name = conn->dataSourceName;
      // A connection made by driver name stores a single blank as its data source, and that is
      // reported as the empty string.
      if (name[0] == ' ' && name[1] == '\0') name = "";
      return StoreText(value, bufferLength, stringLength, name);
    }
    case SQL_DATABASE_NAME:
      return StoreText(value, bufferLength, stringLength, s ? s->directory : "");
    case SQL_USER_NAME:
      return StoreText(value, bufferLength, stringLength, s ? s->userId : "");
    case SQL_MULTIPLE_ACTIVE_TXN:
      // "Y" is returned only when a session exists, reports transaction capability and has
      // multipleTxn set.
      return StoreText(value, bufferLength, stringLength,
                       transactions && s->multipleTxn ? "Y" : "N");
    case SQL_TXN_CAPABLE:
      // The capability is taken from the session even when it is 0; without a session it is 0.
      return Answer<SQLUSMALLINT>(value, stringLength,
                                  s ? static_cast<SQLUSMALLINT>(s->txnCapable) : 0);
    case SQL_DEFAULT_TXN_ISOLATION:
      // The isolation answers are 0 whenever the session cannot do transactions, whatever
      // txnIsolation holds.
      return Answer<SQLUINTEGER>(value, stringLength,
                                 transactions ? static_cast<SQLUINTEGER>(s->txnIsolation) : 0);
    case SQL_TXN_ISOLATION_OPTION:
      return Answer<SQLUINTEGER>(value, stringLength,
                                 transactions ? static_cast<SQLUINTEGER>(s->txnIsolationMask) : 0);
    // Only kSession entries reach this switch, so the default receives exactly the cursor commit
    // and rollback types. With transactions the answer is 1 when commitBehaviour is non-zero, else
    // 0; without them it is always 1.
    default:  // cursor commit and rollback behaviour
      return Answer<SQLUSMALLINT>(
          value, stringLength,
          transactions ? static_cast<SQLUSMALLINT>(s->commitBehaviour ? 1 : 0) : 1);
  }
}

}  // namespace

ErrorCode SQLGetInfo(ConnRecord* conn, SQLUSMALLINT infoType, SQLPOINTER value,
                     SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
  // The order is the table first, then the zero ranges, and only then kErrNotSupported, so a table
  // entry overrides a zero range.
  const InfoAnswer* answer = FindAnswer(infoType);
  if (!answer) {
    if (IsZeroRange(infoType)) return Answer<SQLUINTEGER>(value, stringLength, 0);
    return kErrNotSupported;
  }
  switch (answer->kind) {
    case Kind::kText:
      return StoreText(value, bufferLength, stringLength, answer->text);
    case Kind::kShort:
      // The narrowing cast does not truncate, because every kShort entry in the table is at most
      // 255.
      return Answer<SQLUSMALLINT>(value, stringLength, static_cast<SQLUSMALLINT>(answer->number));
    case Kind::kLong:
      return Answer<SQLUINTEGER>(value, stringLength, answer->number);
    // Only kSession entries reach this branch; they pass the original infoType so SessionAnswer
    // can choose its case.
    default:
      return SessionAnswer(conn, infoType, value, bufferLength, stringLength);
  }
}

}  // namespace rz
