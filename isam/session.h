// The ISAM session: the storage layer's record of who is connected, to which data,
// with which settings, through which keyed-file library environment. ISAMOpen
// builds it at connect time and hangs it on the connection; ISAMClose logs off and
// frees it. Every storage operation finds the session through its connection and
// records its last error here.
#pragma once

#include <cstdint>
#include <string>

#include "resources/messages.h"

namespace rz {

struct DataSourceSettings;
struct SqlTypeInfo;
struct TableDef;

/// logonFlags bit 0: report connection and dictionary problems to the user.
inline constexpr int kLogonReport = 0x01;

/// Largest bookmark-store budget of a statement (4 GiB less one byte); a larger
/// CacheSize is held to it.
inline constexpr std::uint32_t kMaxCacheBytes = 0xFFFFFFFFu;

struct IsamSession {
  std::int16_t typeCount = 0;  ///< rows of the SQL type table
  const SqlTypeInfo* typeTable = nullptr;
  TableDef* tableDefs = nullptr;  ///< definitions read so far, sorted by name
  std::int16_t txnCapable = 0;    ///< SQL_TXN_CAPABLE answer: 0, no transactions
  int commitBehaviour = 0;
  int multipleTxn = 0;
  int txnIsolationMask = 1;
  int txnIsolation = 1;
  void* firstScanTable = nullptr;  ///< first table record that started a scan (record cache)
  char description[128] = {};
  char userId[65] = {};
  char password[64] = {};
  char sid[16] = {};
  char directory[128] = {};
  char iniFile[128] = {};
  char company[128] = {};
  char prefixList[1024] = {};
  char viewDll[128] = {};
  char logFile[128] = {};
  char remoteHost[101] = {};
  char remotePort[16] = {};
  /// iconv name of the code page of stored text (never empty: windows-1252 by
  /// default); wide-character delivery decodes through it.
  char charset[33] = {};
  ErrorCode lastError = 0;  ///< message id of the last storage error
  /// The keyed-file library's own words on the last storage error ("korvala.ddf:12:
  /// ..."); shown after the message line. Cleared when a storage operation starts.
  std::string lastDetail;
  int cacheCapacity = 0;
  int cacheUsed = 0;
  /// CacheSize in bytes: the bookmark-store budget of each statement, at most
  /// kMaxCacheBytes.
  std::uint32_t cacheBytes = 0;
  int debug = 0;
  int dirtyReads = 0;
  int burstMode = 0;
  int keyRestrict = 0;
  int enforceDouble = 0;
  int enforceNullDate = 0;
  int stripTrailingSpaces = 0;
  int logonFlags = 0;
  int compression = 0;
  int writeEnabled = 0;
  int readOnlyMode = 0;
  char logonReply[256] = {};
  int accessRights = 0;
  int env = 0;     ///< keyed-file library environment
  int hLogon = 0;  ///< logon handle
  bool remote = false;
};

/// Opens a session with the settings for the connection. messageText (the
/// connection's 512-byte message buffer) is cleared and receives the message
/// line on failure. On success the session is stored in conn->session and 0 is
/// returned; on failure the message id, with no session left behind.
[[nodiscard]] ErrorCode ISAMOpen(const DataSourceSettings& settings, std::uint32_t accessMode,
                                 IsamSession** session, char* messageText);
/// Logs off, frees the table definitions and the session.
void ISAMClose(IsamSession* session);

/// "[rmt:host;port]" for a remote session, which names the file server in front
/// of file and catalog names; empty for a local one.
std::string RemotePrefix(const IsamSession* session);

/// Normalises a prefix list in place: ";" becomes ",", blanks around the list and
/// around each "," are removed.
void NormalisePrefixList(char* list);

/// Writes a debug-log line built from a printf format when logging is on; lines
/// of the detailed level are written only when the session's Debug is exactly 1.
void SessionLog(const IsamSession* session, bool detailed, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

/// Records a storage error: lastError = id; the message line, followed by the
/// library's detail when there is one, goes into text (when given).
ErrorCode SessionError(IsamSession* session, ErrorCode id, char* text = nullptr);

/// Takes the library environment's last detailed message as the session's
/// lastDetail and writes it to the debug log.
void TakeLibraryDetail(IsamSession* session);

/// The text a storage error shows: the message line of id, then " (" detail ")"
/// when the session holds a detail for that error. Cut to kErrorTextSize - 1.
void StorageMessage(const IsamSession* session, ErrorCode id, char* text);

}  // namespace rz
