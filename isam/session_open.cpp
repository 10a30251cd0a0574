// Opening and closing ISAM sessions: settings copied into the session, the
// library environment and its modes, the version check, the server access check
// of remote sessions, the logon and the logon handle. Every failure returns its
// message id and leaves no session behind.
#include <errno.h>
#include <iconv.h>
#include <sqlext.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "config/data_source_settings.h"
#include "config/debug_log.h"
#include "isam/session.h"
#include "isam/table_list.h"
#include "kvlio/kvlio.h"
#include "platform/host.h"
#include "platform/text.h"
#include "resources/sql_types.h"

namespace rz {
namespace {

// The driver's own version, written to the debug log as each session opens.
constexpr const char* kDriverVersion = "4.20.1000";
// Port used when a remote host is set with no port; ISAMOpen fills it in, so a remote session
// always has both host and port.
constexpr const char* kDefaultPort = "20222";

// True when iconv can decode the code page into the UTF-16 of wide characters.
bool IsKnownCharset(const char* charset) {
  // iconv_open returns (iconv_t)-1 when it cannot convert from this code page; the descriptor is
  // closed at once because only the answer is needed.
  iconv_t d = iconv_open("UTF-16LE", charset);
  if (d == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(d);
  return true;
}
// Library versions this driver works with: 4.20 builds from 4.10.0504 on.
constexpr int kVersionFamily = 420;
// Trace of the check in ISAMOpen: a reported version of 4200123 gives 4200123 / 10000 = 420, the
// family, and is not below 4100504, so it is accepted.
constexpr int kMinimumVersion = 4100504;

// N is taken from the destination array, so each call passes the field's declared capacity without
// repeating it.
template <std::size_t N>
void CopyField(char (&dest)[N], const char* source) {
  CopyText(dest, N, source);
}

// True when a text is, apart from blanks, exactly one "?" (a logon prompt).
bool IsPrompt(const char* text) {
  while (*text == ' ') ++text;
  if (*text != '?') return false;
  ++text;
  while (*text == ' ') ++text;
  return *text == '\0';
}

// The library environment modes of a session; set twice during open, the second
// time with the final write permission.
void SetEnvironmentModes(IsamSession* s, const DataSourceSettings& settings,
                         std::uint32_t accessMode) {
  // ISAMOpen calls this before the access check and again after it. The first time writeEnabled is
  // still 0, so the environment is read-only; the second time uses the writeEnabled set by the
  // access check or the local branch.
  const int env = s->env;
  if (s->dirtyReads) (void)KVSetEnvMode(env, kKvModeDirtyReads, 1);
  if (s->burstMode) (void)KVSetEnvMode(env, kKvModeBurst, 1);
  (void)KVSetEnvMode(env, kKvModeCacheSize, settings.cacheSize);
  (void)KVSetEnvMode(env, kKvModeOdbc, 1);
  // Writing is allowed only when the session may write and the connection did not ask for
  // SQL_MODE_READ_ONLY; every other case gives readOnlyMode 1.
  s->readOnlyMode = (s->writeEnabled == 1 && accessMode != SQL_MODE_READ_ONLY) ? 0 : 1;
  (void)KVSetEnvMode(env, kKvModeReadOnly, s->readOnlyMode);
  if (s->directory[0]) (void)KVSetEnvMode(env, kKvModeDirectory, s->directory);
  if (s->prefixList[0]) (void)KVSetEnvMode(env, kKvModePrefixList, s->prefixList);
  if (s->viewDll[0]) (void)KVSetEnvMode(env, kKvModeViewDll, s->viewDll);
  if (s->remoteHost[0]) {
    (void)KVSetEnvMode(env, kKvModeHost, s->remoteHost);
    // The port is given as a number, so a port text atoi cannot read is passed as 0.
    if (s->remotePort[0]) (void)KVSetEnvMode(env, kKvModePort, std::atoi(s->remotePort));
    if (s->compression) (void)KVSetEnvMode(env, kKvModeCompression, 1);
  }
  if (s->company[0]) (void)KVSetEnvMode(env, kKvModeCompany, s->company);
  if (s->userId[0]) (void)KVSetEnvMode(env, kKvModeUser, s->userId);
  if (s->password[0]) (void)KVSetEnvMode(env, kKvModePassword, s->password);
  if (s->sid[0]) (void)KVSetEnvMode(env, kKvModeSid, s->sid);
}

// The server access check: (user, company), (*, company), (user, *), (*, *).
ErrorCode CheckServerAccess(IsamSession* s) {
  std::string tryUser = s->userId;
  std::string tryCompany = s->company;
  const bool userStar = tryUser == "*";
  const bool companyStar = tryCompany == "*";
  // The starting step skips tries that would repeat a "*" already given. Neither value "*" starts
  // at 0; a "*" company starts at 2; a "*" user starts at 1; both "*" start at 3, so (*, *) is
  // tried once before the denial.
  int step = userStar ? (companyStar ? 3 : 1) : (companyStar ? 2 : 0);
  const std::string host = HostName();
  for (;;) {
    SessionLog(s, false, "ISAMOpen: Trying to access the server using UserID='%s', Company='%s'",
               tryUser.c_str(), tryCompany.c_str());
    const int result =
        kvk_callback.accessCheck(s->env, tryUser.c_str(), tryCompany.c_str(), s->password,
                                 s->directory, s->iniFile, host.c_str());
    // These three results end the check with their own message; zero, and negatives other than -1
    // to -3, move on to the next pair.
    if (result == -3) return kMsgSecurityConfig;
    if (result == -2) return kMsgUserLimit;
    if (result == -1) return kMsgCommunication;
    if (result > 0) {
      s->accessRights = result;
      // Any positive result grants access; writing is enabled when it has either bit of 0x202 set.
      s->writeEnabled = (result & 0x202) ? 1 : 0;
      return 0;
    }
    switch (step) {
      case 0:
        tryUser = "*";
        step = 1;
        break;
      case 1:
        // Step 1 puts back the configured user and widens the company.
        tryUser = s->userId;
        tryCompany = "*";
        step = 2;
        break;
      case 2:
        tryUser = "*";
        step = 3;
        break;
      default:
        return kMsgDeniedByServer;
    }
  }
}

// Records a failure, closes the session and returns its message id.
ErrorCode Fail(IsamSession* s, ErrorCode id, char* messageText) {
  // The error is recorded before ISAMClose deletes the session, so the message text is filled from
  // its lastError and lastDetail.
  const ErrorCode rc = SessionError(s, id, messageText);
  ISAMClose(s);
  return rc;
}

}  // namespace

std::string RemotePrefix(const IsamSession* session) {
  if (!session->remote) return {};
  // Example: host "srv" with the default port gives "[rmt:srv;20222]".
  return std::string("[rmt:") + session->remoteHost + ";" + session->remotePort + "]";
}

void NormalisePrefixList(char* list) {
  std::string out;
  std::string item;
  // Each item between separators is trimmed of spaces and kept even when empty: " a ; b ,,c "
  // becomes "a,b,,c". Only ' ' counts as a blank.
  auto flush = [&](bool last) {
    const auto first = item.find_first_not_of(' ');
    const auto end = item.find_last_not_of(' ');
    out += first == std::string::npos ? "" : item.substr(first, end - first + 1);
    if (!last) out += ',';
    item.clear();
  };
  for (const char* p = list; *p; ++p) {
    if (*p == ';' || *p == ',')
      flush(false);
    else
      item += *p;
  }
  flush(true);
  // Separators are replaced one for one and only blanks are dropped, so the result fits in the
  // input's buffer.
  std::strcpy(list, out.c_str());  // never longer than the input
}

void SessionLog(const IsamSession* session, bool detailed, const char* format, ...) {
  if (!LoggingOn()) return;
  // A detailed line needs a session whose Debug is exactly 1; with Debug 2, or no session, only
  // plain lines are written.
  if (detailed && (!session || session->debug != 1)) return;
  char line[4096];
  va_list args;
  va_start(args, format);
  // Lines longer than 4095 characters are cut by vsnprintf.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  DebugLog(line);
}

ErrorCode SessionError(IsamSession* session, ErrorCode id, char* text) {
  session->lastError = id;
  if (text) StorageMessage(session, id, text);
  return id;
}

void TakeLibraryDetail(IsamSession* session) {
  char detail[kErrorTextSize] = {};
  // Without an environment, or when the library has no text, lastDetail is left as it was.
  if (session->env == 0 || KVGetErrorText(session->env, detail, sizeof detail) <= 0) return;
  session->lastDetail = detail;
  SessionLog(session, false, "Keyed-file library: %s", detail);
}

void StorageMessage(const IsamSession* session, ErrorCode id, char* text) {
  const char* line = MessageLine(id);
  std::string message = line ? line : "";
  // The detail is added only when it belongs to this same error id, so a detail left by an
  // earlier, different error is not shown; nor is one added to an id with no message line.
  if (session && session->lastError == id && !session->lastDetail.empty() && !message.empty())
    message += " (" + session->lastDetail + ")";
  CopyText(text, kErrorTextSize, message.c_str());
}

ErrorCode ISAMOpen(const DataSourceSettings& settings, std::uint32_t accessMode, IsamSession** out,
                   char* messageText) {
  *out = nullptr;
  messageText[0] = '\0';
  auto* s = new (std::nothrow) IsamSession{};
  if (!s) {
    // There is no session to record the error in, so the message line is copied directly.
    CopyText(messageText, kErrorTextSize, MessageLine(kMsgNoMemory));
    return kMsgNoMemory;
  }
  s->typeCount = kSqlTypeCount;
  s->typeTable = kSqlTypes;
  CopyField(s->description, settings.description);
  CopyField(s->userId, settings.userId);
  CopyField(s->password, settings.password);
  CopyField(s->sid, settings.sid);
  CopyField(s->directory, settings.directory);
  CopyField(s->iniFile, settings.iniFile);
  CopyField(s->company, settings.company);
  CopyField(s->prefixList, settings.prefix);
  CopyField(s->viewDll, settings.viewDll);
  CopyField(s->logFile, settings.logFile);
  CopyField(s->remoteHost, settings.remoteHost);
  CopyField(s->remotePort, settings.remotePort);
  CopyField(s->charset, settings.charset[0] ? settings.charset : kDefaultCharset);
  s->remote = s->remoteHost[0] != '\0';
  // Done before any use of the port, so RemotePrefix and the library always see one.
  if (s->remote && !s->remotePort[0]) CopyField(s->remotePort, kDefaultPort);

  s->debug = settings.debug;
  s->dirtyReads = settings.dirtyReads;
  s->burstMode = settings.burstMode;
  s->keyRestrict = settings.keyRestrict;
  s->enforceDouble = settings.enforceDouble;
  s->enforceNullDate = settings.enforceNullDate;
  s->stripTrailingSpaces = settings.stripTrailingSpaces;
  // The Silent setting becomes the logon flags; 0 lets the prompt check below refuse a "?" logon
  // value.
  s->logonFlags = settings.silent;
  s->compression = settings.compression;
  s->lastError = 0;
  // Logging is switched on before the first SessionLog, so the version line below is written.
  SetLogging(settings.debug != 0);
  if (settings.logFile[0]) SetLogPath(settings.logFile);

  // Normalised before the environment receives the list in SetEnvironmentModes.
  NormalisePrefixList(s->prefixList);
  SessionLog(s, false, "Driver version: %s", kDriverVersion);

  // Wide-character delivery decodes stored text through iconv: a code page that it
  // does not know is refused now rather than at the first fetch.
  if (!IsKnownCharset(s->charset)) {
    s->lastDetail = std::string("Charset \"") + s->charset + "\" is not a code page iconv knows";
    SessionLog(s, false, "ISAMOpen: %s", s->lastDetail.c_str());
    return Fail(s, kMsgNotSupported, messageText);
  }

  // Prompting needs a dialog, and this library shows none: a "?" value that would
  // open the logon dialog is answered as a cancelled logon.
  if (s->logonFlags == 0 && (IsPrompt(s->company) || IsPrompt(s->userId) || IsPrompt(s->password)))
    return Fail(s, kMsgAccessDenied, messageText);

  // An empty user id falls back to the login name of the process; when none is found, the logon
  // goes ahead with an empty id.
  if (!s->userId[0]) {
    const std::string user = UserName();
    if (user.empty())
      SessionLog(s, false, "ISAMOpen: Failed to obtain UserID, errno=%d", errno);
    else
      CopyField(s->userId, user.c_str());
  }
  if (s->userId[0])
    SessionLog(s, false, "ISAMOpen: UserID='%s', length=%d", s->userId,
               static_cast<int>(std::strlen(s->userId)));

  s->cacheCapacity = s->cacheUsed = 0;
  // CacheSize is in MiB and is widened to 64 bits before multiplying: 8 gives 8388608 bytes, 5000
  // gives 5242880000, held to 4294967295; zero or negative gives 0, meaning no store.
  const std::int64_t cacheBytes = std::int64_t{settings.cacheSize} * 1048576;
  s->cacheBytes = cacheBytes <= 0                ? 0
                  : cacheBytes >= kMaxCacheBytes ? kMaxCacheBytes
                                                 : static_cast<std::uint32_t>(cacheBytes);
  s->env = KVK_AllocEnv();
  // Fail runs ISAMClose, which skips logoff and deallocation while env is 0.
  if (!s->env) return Fail(s, kMsgNoMemory, messageText);
  SetEnvironmentModes(s, settings, accessMode);

  if (s->remote) {
    (void)KVSetEnvMode(s->env, kKvModeHost, s->remoteHost);
    (void)KVSetEnvMode(s->env, kKvModePort, std::atoi(s->remotePort));
    // The connect query reports a version conflict apart from other errors, so it gets its own
    // message.
    const int connected = KVGetEnvMode(s->env, kKvModeConnect);
    if (connected == kKvVersionConflict) return Fail(s, kMsgServerVersion, messageText);
    if (connected != 0) {
      if (s->logonFlags & kLogonReport) SessionLog(s, false, "Network connection error.");
      return Fail(s, kMsgCommunication, messageText);
    }
    const ErrorCode denied = CheckServerAccess(s);
    if (denied) return Fail(s, denied, messageText);
  } else {
    // A local session always may write and gets the library's local rights; the access check
    // applies only to remote sessions.
    s->writeEnabled = 1;
    s->accessRights = kKvLocalRights;
  }
  // Applies the final read-only mode and repeats the other modes now that write permission is
  // known.
  SetEnvironmentModes(s, settings, accessMode);

  // A local session without a definition file reads its tables from the data
  // directory's dictionary: a directory that does not exist, is a file or has no
  // dictionary would connect and fail every later statement.
  if (!s->remote && !s->iniFile[0] && KVGetEnvMode(s->env, kKvModeDataCheck) != 0) {
    // The library's own explanation is kept as lastDetail so the message built in Fail shows it.
    TakeLibraryDetail(s);
    return Fail(s, kMsgNoDictionary, messageText);
  }

  const int version = KVGetEnvMode(s->env, kKvModeVersion);
  if (version / 10000 != kVersionFamily || version < kMinimumVersion)
    return Fail(s, kMsgLibraryVersion, messageText);
  if (s->remote && KVGetEnvMode(s->env, kKvModeServerCheck) == kKvVersionConflict)
    return Fail(s, kMsgServerTooOld, messageText);
  // A remote logon uses flag 4 when no flags were set, otherwise the given flags with 8 added; the
  // library may change the flags through the pointer in KVLogon.
  if (s->remote) s->logonFlags = s->logonFlags == 0 ? 4 : (s->logonFlags | 8);

  int logonId = 0;
  if (KVLogon(s->env, s->userId, s->company, s->password, s->sid, &s->logonFlags, s->directory, 0,
              0, &logonId, s->logonReply) != 1) {
    TakeLibraryDetail(s);
    return Fail(s, kMsgLogonFailed, messageText);
  }
  // The handle is requested with the logon id that KVLogon returned; every later dictionary and
  // file call uses hLogon.
  s->hLogon = KVRequestHandle(s->env, &logonId);
  if (!s->hLogon) return Fail(s, kMsgFileNotAccessible, messageText);

  *out = s;
  return 0;
}

void ISAMClose(IsamSession* s) {
  // Remote sessions log off with bits 0xC added to the flags used at logon.
  if (s->remote) s->logonFlags |= 0xC;
  int logonId = 0;
  // Logoff is attempted only when an environment was allocated, so a session that failed earlier
  // in ISAMOpen can be closed here.
  if (s->env)
    (void)KVLogoff(s->env, s->userId, s->company, s->password, s->sid, &s->logonFlags, &logonId,
                   s->logonReply);
  FreeTableDefs(s);
  if (s->hLogon) (void)KVFreeHandle(s->hLogon);
  if (s->env) (void)KVK_DeAllocEnv(s->env);
  s->hLogon = 0;
  s->env = 0;
  if (s->lastError == 0) {
    SessionLog(s, false, "ISAMClose");
  } else {
    const char* line = MessageLine(s->lastError);
    SessionLog(s, false, "ISAMClose: <%d> %s", int{s->lastError},
               line && std::strlen(line) > kLineText ? line + kLineText : "");
  }
  s->lastError = 0;
  delete s;
}

}  // namespace rz
