// Error codes and the message table. Every failure in the driver is one 16-bit
// code: 0 success, 1-197 the storage layer and the keyed-file library (the
// library's own error numbers are these less 100), 1001-1090 the driver itself.
// Each code indexes one line of the message table (message_table.cpp).
#pragma once

#include <cstdint>

namespace rz {

/// A failure as one 16-bit code (0 = success). Every function that returns one
/// must have it looked at: dropping a code is a compiler warning. It converts to
/// and from its number, so codes compare, switch and index like numbers.
class [[nodiscard]] ErrorCode {
 public:
  constexpr ErrorCode() = default;
  constexpr ErrorCode(std::uint16_t code) : code_(code) {}    // NOLINT: implicit by design
  constexpr operator std::uint16_t() const { return code_; }  // NOLINT: implicit by design

 private:
  std::uint16_t code_ = 0;
};

/// Size of a handle's message argument (the text of a trailing "%s").
inline constexpr int kErrorArgSize = 256;
/// Size of a handle's message text (a storage-layer message line).
inline constexpr int kErrorTextSize = 512;

/// The diagnostic line of a code: ODBC 2.x state, blank, ODBC 3.x state, blank,
/// message text from character 12; line 0 reads "00000 00000". Null when the
/// table has no line for the code.
const char* MessageLine(ErrorCode code);

/// Offsets inside a diagnostic line.
inline constexpr int kLineState2 = 0;
inline constexpr int kLineState3 = 6;
inline constexpr int kLineText = 12;

// Storage-layer codes, 1-27: the storage layer's own messages.
inline constexpr ErrorCode kMsgNoData = 1;               // "No data found"
inline constexpr ErrorCode kMsgDataTruncated = 2;        // "Data truncated", a warning
inline constexpr ErrorCode kMsgNotSupported = 3;         // "Not supported"
inline constexpr ErrorCode kMsgDatabaseError = 4;        // "Korvala ODBC Database error"
inline constexpr ErrorCode kMsgCommunication = 5;        // "ISAM communication error"
inline constexpr ErrorCode kMsgServerVersion = 6;        // client and server versions conflict
inline constexpr ErrorCode kMsgNoDictionary = 8;         // "No data dictionary found ..."
inline constexpr ErrorCode kMsgInvalidDate = 9;          // "Invalid Date contents"
inline constexpr ErrorCode kMsgSignonFailure = 10;       // "Signon failure"
inline constexpr ErrorCode kMsgFileNotAccessible = 11;   // "Physical File is not accessible"
inline constexpr ErrorCode kMsgTableNotAccessible = 12;  // "Table is not accessible"
inline constexpr ErrorCode kMsgNoPrimaryKey = 13;        // "Unable to determine file primary key"
inline constexpr ErrorCode kMsgNoMemory = 14;            // "Unable to allocate memory ..."
inline constexpr ErrorCode kMsgTypeNotSupported = 15;    // "Data type is not supported ..."
inline constexpr ErrorCode kMsgWriteNotEnabled = 16;     // "Write mode access is not enabled ..."
inline constexpr ErrorCode kMsgIntegrity = 17;           // "Integrity constraint violation"
inline constexpr ErrorCode kMsgAccessDenied = 18;        // "Access Denied"
inline constexpr ErrorCode kMsgDeniedByServer = 19;      // "... by Server Administrator"
inline constexpr ErrorCode kMsgUserLimit = 20;           // maximum user count reached
inline constexpr ErrorCode kMsgNullKey = 21;             // "Primary key can't contain a NULL value"
inline constexpr ErrorCode kMsgNumberMismatch = 22;      // "Number doesn't match the definition."
inline constexpr ErrorCode kMsgLibraryVersion = 25;      // driver and library versions conflict
inline constexpr ErrorCode kMsgServerTooOld = 26;        // "Server version is below driver version"
inline constexpr ErrorCode kMsgSecurityConfig = 27;      // "Security configuration is invalid"

// Keyed-file library codes, 100-197: the library's error number plus kMsgLibrary.
inline constexpr ErrorCode kMsgLibrary = 100;              // "Basic error within KVKIO routines"
inline constexpr ErrorCode kMsgFileNotFound = 101;         // "Unable to locate and open ..."
inline constexpr ErrorCode kMsgKeyNotFound = 103;          // "Unable to locate record ..."
inline constexpr ErrorCode kMsgEndOfFile = 104;            // "Logical end of file ..."
inline constexpr ErrorCode kMsgFileBusy = 123;             // the file is locked by another user
inline constexpr ErrorCode kMsgDuplicateKey = 126;         // "Duplicate key not allowed"
inline constexpr ErrorCode kMsgPasswordIncorrect = 131;    // "File error : Password Incorrect"
inline constexpr ErrorCode kMsgNetwork = 143;              // "Network error"
inline constexpr ErrorCode kMsgLogonFailed = 145;          // "Logon failed"
inline constexpr ErrorCode kMsgFeatureNotSupported = 146;  // "Feature is not supported"
inline constexpr ErrorCode kMsgUnknown = 197;              // "Unknown error"

/// The message of a keyed-file library error number.
constexpr ErrorCode LibraryMessage(int libraryError) {
  return ErrorCode{static_cast<std::uint16_t>(kMsgLibrary + libraryError)};
}

// The driver's own codes, 1001-1090, named for the failure they report.
inline constexpr ErrorCode kErrMemory = 1001;              // S1001
inline constexpr ErrorCode kErrTruncated = 1002;           // 01004, a warning
inline constexpr ErrorCode kErrNotSupported = 1003;        // IM001
inline constexpr ErrorCode kErrInvalidCursorName = 1004;   // 34000
inline constexpr ErrorCode kErrCursorNameInUse = 1005;     // 3C000
inline constexpr ErrorCode kErrConnectionInUse = 1006;     // 08002
inline constexpr ErrorCode kErrInvalidCursorState = 1007;  // 24000
inline constexpr ErrorCode kErrInvalidColumnId = 1008;     // S1002
inline constexpr ErrorCode kErrConversion = 1009;          // 07006
inline constexpr ErrorCode kErrNotCapable = 1010;          // S1C00
inline constexpr ErrorCode kErrOutOfRange = 1011;          // 22003
inline constexpr ErrorCode kErrAssignment = 1012;          // 22005
inline constexpr ErrorCode kErrUnexpectedEnd = 1013;       // 37000
inline constexpr ErrorCode kErrTokenTooLarge = 1014;       // 37000, %s
inline constexpr ErrorCode kErrExpectedToken = 1015;       // 37000, %s
inline constexpr ErrorCode kErrMalformedNumber = 1016;     // 37000, %s
inline constexpr ErrorCode kErrExtraToken = 1017;          // 37000, %s
inline constexpr ErrorCode kErrMalformedEscape = 1018;     // 37000, %s
inline constexpr ErrorCode kErrInternal = 1019;
inline constexpr ErrorCode kErrIsam = 1020;
inline constexpr ErrorCode kErrColumnNotFound = 1021;  // %s
inline constexpr ErrorCode kErrTableNotFound = 1022;   // %s
inline constexpr ErrorCode kErrParamTypeUnknown = 1023;
inline constexpr ErrorCode kErrInvalidOperand = 1024;    // %s
inline constexpr ErrorCode kErrInvalidTableName = 1025;  // %s
inline constexpr ErrorCode kErrOrderByOrdinal = 1026;
inline constexpr ErrorCode kErrOrderByTooMany = 1027;
inline constexpr ErrorCode kErrOrderByExpression = 1028;
inline constexpr ErrorCode kErrInsertCount = 1029;
inline constexpr ErrorCode kErrInsertValue = 1030;
inline constexpr ErrorCode kErrInValue = 1031;
inline constexpr ErrorCode kErrAliasTwice = 1032;         // %s
inline constexpr ErrorCode kErrColumnTwice = 1033;        // %s
inline constexpr ErrorCode kErrInvalidColumnName = 1034;  // %s
inline constexpr ErrorCode kErrNoSuchType = 1035;         // %s
inline constexpr ErrorCode kErrTypeParams = 1036;         // %s
inline constexpr ErrorCode kErrAmbiguousColumn = 1037;    // %s
inline constexpr ErrorCode kErrNoData = 1038;             // end of rows
inline constexpr ErrorCode kErrInvalidConnString = 1039;
inline constexpr ErrorCode kErrUnableToConnect = 1040;  // 08001
inline constexpr ErrorCode kErrParamMissing = 1041;     // 07001
inline constexpr ErrorCode kErrDescTypeRange = 1042;    // S1091
inline constexpr ErrorCode kErrOptionRange = 1043;      // S1092
inline constexpr ErrorCode kErrInfoTypeRange = 1044;    // S1096
inline constexpr ErrorCode kErrOrderByColumn = 1045;    // %s
inline constexpr ErrorCode kErrOrderBy = 1046;
inline constexpr ErrorCode kErrGroupByTooMany = 1047;
inline constexpr ErrorCode kErrGroupByColumn = 1048;     // %s
inline constexpr ErrorCode kErrAggregateContext = 1049;  // %s
inline constexpr ErrorCode kErrStarWithGroupBy = 1050;
inline constexpr ErrorCode kErrGroupBy = 1051;
inline constexpr ErrorCode kErrHavingWithoutGroupBy = 1052;
inline constexpr ErrorCode kErrDivisionByZero = 1053;
inline constexpr ErrorCode kErrParamInSelectList = 1054;
inline constexpr ErrorCode kErrConcatOverflow = 1055;
inline constexpr ErrorCode kErrInvalidIndexName = 1056;  // %s
inline constexpr ErrorCode kErrIndexTooManyKeys = 1057;
inline constexpr ErrorCode kErrScalarNotFound = 1058;      // %s
inline constexpr ErrorCode kErrScalarArgument = 1059;      // %s
inline constexpr ErrorCode kErrScalarNotSupported = 1060;  // %s
inline constexpr ErrorCode kErrTransactionActive = 1061;   // 25000
inline constexpr ErrorCode kErrDdlInTransaction = 1062;
inline constexpr ErrorCode kErrDdlIgnored = 1063;    // 01000
inline constexpr ErrorCode kErrDdlCommitted = 1064;  // 01000
inline constexpr ErrorCode kErrDdlDeleted = 1065;
inline constexpr ErrorCode kErrSubqueryColumns = 1066;
inline constexpr ErrorCode kErrSubqueryRows = 1067;
inline constexpr ErrorCode kErrParamNumber = 1068;    // S1093 / 07009
inline constexpr ErrorCode kErrOptionChanged = 1069;  // 01S02, a warning
inline constexpr ErrorCode kErrKeyset = 1070;
inline constexpr ErrorCode kErrFetchTypeRange = 1071;   // S1106 / HY106
inline constexpr ErrorCode kErrInvalidBookmark = 1072;  // S1111 / HY111
inline constexpr ErrorCode kErrRowRange = 1073;         // S1107
inline constexpr ErrorCode kErrCursorPosition = 1074;   // S1109
inline constexpr ErrorCode kErrReadOnlyCursor = 1075;
inline constexpr ErrorCode kErrAssignExpression = 1076;
inline constexpr ErrorCode kErrNotImplemented = 1077;         // S1C00 / HYC00
inline constexpr ErrorCode kErrNotPrepared = 1078;            // HY007
inline constexpr ErrorCode kErrSequence = 1079;               // S1010 / HY010
inline constexpr ErrorCode kErrModifyIrd = 1080;              // HY016
inline constexpr ErrorCode kErrImplicitDesc = 1081;           // HY017
inline constexpr ErrorCode kErrAttributeValue = 1082;         // S1009 / HY024
inline constexpr ErrorCode kErrDescField = 1083;              // S1009 / HY091
inline constexpr ErrorCode kErrAttributeId = 1084;            // S1009 / HY092
inline constexpr ErrorCode kErrFeatureNotImplemented = 1085;  // S1C00 / HYC00
inline constexpr ErrorCode kErrIndicatorRequired = 1086;      // 22002
inline constexpr ErrorCode kErrDescIndex = 1087;              // 07009
inline constexpr ErrorCode kErrAddedRow = 1088;
inline constexpr ErrorCode kErrColumnDefinition = 1089;
inline constexpr ErrorCode kErrTimeout = 1090;  // S1T00 / HYT00

/// Codes up to this value are the storage layer's: their line is loaded into
/// the handle's errorText when posted; higher codes are looked up when read.
inline constexpr ErrorCode kLastStorageCode = 1000;

}  // namespace rz
