// The four handle records of the ODBC call layer: environment, connection,
// statement and descriptor. The handle an application holds is the record's
// address. Every record starts with its handle-type tag; connection, statement and
// descriptor records follow it with the link to the next record of the same owner.
// Lists are singly linked and new members go to the head. Records are zero-filled
// heap blocks that stay at one address for their whole life and are never copied.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "exec/execution.h"
#include "isam/native_statement.h"
#include "isam/statement_context.h"
#include "resources/messages.h"
#include "sql/parse_context.h"

namespace rz {

struct IsamSession;  // the storage layer's session (isam/session.h)
struct ParseTree;    // the parse tree of a prepared statement (sql/parse_tree.h)
struct ConnRecord;
struct StmtRecord;

/// Handle-type tags, the ODBC SQL_HANDLE_* values.
inline constexpr std::uint32_t kHandleEnv = 1;
inline constexpr std::uint32_t kHandleDbc = 2;
inline constexpr std::uint32_t kHandleStmt = 3;
inline constexpr std::uint32_t kHandleDesc = 4;

inline constexpr int kDataSourceNameMax = 32;

struct EnvRecord {
  std::uint32_t handleType = kHandleEnv;
  ConnRecord* firstConn = nullptr;
  /// SQL_ATTR_ODBC_VERSION: 2, 3 or 380 (ODBC 3 behaviour); 2 selects the ODBC 2
  /// SQLSTATE column of a message.
  std::uint32_t odbcVersion = 2;
  ErrorCode errorCode = 0;
  char errorText[kErrorTextSize] = {};
};

/// One bound column or parameter of an application descriptor; the list of a
/// descriptor is newest first.
struct DescItem {
  DescItem* next = nullptr;
  std::uint16_t number = 0;  ///< column number (0 = bookmark) or parameter number
  /// SQL_DESC_CONCISE_TYPE after the version mapping; signed like the ODBC
  /// SQLSMALLINT it holds (SQL_C_BINARY is -2, SQL_C_TINYINT -6).
  std::int16_t cType = 0;
  std::uint16_t precision = 0;
  std::int16_t scale = 0;  ///< SQL_DESC_SCALE; negative scales are valid ODBC values
  SQLPOINTER dataPtr = nullptr;
  SQLLEN bufferLength = 0;
  SQLLEN* octetLengthPtr = nullptr;
  SQLLEN* indicatorPtr = nullptr;
  std::int32_t valueNode = -1;  ///< parameter-value node for row operations
  std::uint32_t needsData = 0;  ///< waiting for data at execution in a row operation
  char* ownedBuffer = nullptr;  ///< buffer the record owns, released with it
  std::int32_t ownedLength = 0;
};

struct DescRecord {
  std::uint16_t handleType = kHandleDesc;
  DescRecord* nextDesc = nullptr;
  ErrorCode errorCode = 0;
  char errorArg[kErrorArgSize] = {};
  /// SQL_DESC_ALLOC_TYPE: 1 implicit (a statement's own), 2 explicit.
  std::uint16_t allocType = SQL_DESC_ALLOC_AUTO;
  ConnRecord* conn = nullptr;
  std::uint32_t bindType = 0;
  SQLULEN* rowsProcessedPtr = nullptr;
  SQLUSMALLINT* arrayStatusPtr = nullptr;
  /// The zero that bindOffsetPtr points at when the application sets no offset.
  SQLLEN zeroOffset = 0;
  SQLLEN* bindOffsetPtr = nullptr;
  /// The statement of an implementation descriptor (ird, ipd); null otherwise.
  StmtRecord* stmt = nullptr;
  DescItem* firstRecord = nullptr;
};

struct ConnRecord {
  std::uint32_t handleType = kHandleDbc;
  ConnRecord* nextConn = nullptr;
  StmtRecord* firstStmt = nullptr;
  /// Every descriptor of the connection: the four implicit ones of each statement
  /// and every explicitly allocated one.
  DescRecord* firstDesc = nullptr;
  ErrorCode errorCode = 0;
  char errorArg[kErrorArgSize] = {};
  char errorText[kErrorTextSize] = {};
  EnvRecord* env = nullptr;
  /// Data source of the open connection; empty = not connected; a single blank
  /// when connected by driver name without a data source.
  char dataSourceName[kDataSourceNameMax + 1] = {};
  IsamSession* session = nullptr;
  std::uint32_t txnIsolation = 0xFFFFFFFFu;
  std::uint32_t autocommit = 0;
  std::uint32_t defaultBindType = 0;
  std::uint16_t defaultConcurrency = SQL_CONCUR_READ_ONLY;
  std::uint16_t defaultCursorType = SQL_CURSOR_FORWARD_ONLY;
  std::uint16_t defaultRetrieveData = SQL_RD_ON;
  std::uint16_t defaultUseBookmarks = SQL_UB_OFF;
  std::uint32_t defaultMetadataId = 0;
  std::uint32_t accessMode = 0;
  std::uint32_t defaultQueryTimeout = 0;
  /// Outer-join optimisation level read by the parser; from KVK_OPTIMIZE_OJ.
  std::uint16_t optimizeOuterJoins = 1;
};

/// Which producer feeds a statement's open result set.
enum CursorSource : std::uint32_t {
  kCursorClosed = 0,
  kCursorTables = 1,
  kCursorColumns = 2,
  kCursorStatistics = 3,
  kCursorSpecialColumns = 4,
  kCursorTypeInfo = 5,
  kCursorPrimaryKeys = 6,
  kCursorForeignKeys = 7,
  kCursorSelect = 8,
};

struct StmtRecord {
  std::uint32_t handleType = kHandleStmt;
  StmtRecord* nextStmt = nullptr;
  ErrorCode errorCode = 0;
  char errorArg[kErrorArgSize] = {};
  char errorText[kErrorTextSize] = {};
  ConnRecord* conn = nullptr;
  /// ODBC dynamic function code of the last executed statement.
  std::int32_t statementKind = 0;
  char cursorName[20] = {};
  std::uint32_t cursorSource = kCursorClosed;

  // Result-set working fields, filled in by the fetch and catalog code.
  std::uint32_t metadataId = 0;
  std::vector<char> paramDataBuffer;  ///< data-at-execution values
  ParseTree* parseTree = nullptr;     ///< owned; released by DiscardTree
  std::uint32_t treeIsPrepared = 0;
  /// The storage layer's block of a statement it serves itself; released with
  /// the tree by DiscardTree.
  std::unique_ptr<NativeStatement> native;
  std::uint32_t needDataState = 0;
  std::int32_t currentParam = -1;
  std::int32_t bytesPut = -1;
  std::int32_t rowsThisCall = 0;
  std::int32_t rowCount = -1;
  std::uint16_t getDataColumn = 0;
  std::uint32_t getDataOffset = 0;

  DescRecord ird;
  DescRecord ard;
  DescRecord* currentArd = nullptr;
  DescRecord ipd;
  DescRecord apd;
  DescRecord* currentApd = nullptr;

  std::uint32_t inTransaction = 0;
  std::uint32_t transactionActive = 0;
  std::uint16_t concurrency = SQL_CONCUR_READ_ONLY;
  std::uint16_t cursorType = SQL_CURSOR_FORWARD_ONLY;
  std::uint16_t retrieveData = SQL_RD_ON;
  std::uint16_t useBookmarks = SQL_UB_OFF;
  std::uint32_t currentRow = 0;
  SQLUSMALLINT* extendedStatusPtr = nullptr;
  /// Row served by row-mode data at execution; 65535 = parameter mode.
  std::uint16_t setPosRow = 65535;
  std::uint32_t enableAutoIpd = 1;
  SQLLEN* fetchBookmarkPtr = nullptr;
  std::uint32_t maxRows = 0;

  /// What the parser keeps between statements and reports about the last one.
  ParseContext parse;
  /// What the storage layer keeps for the statement: query time limit, bookmark
  /// store and its budget (from the session's CacheSize at allocation).
  StorageContext storage;
  /// What the executor keeps for the statement's tree and reports back.
  ExecutionContext execution;
};

}  // namespace rz
