// Opening a table: the definition from the session's list (reading the catalogs
// for a name not yet known), the keyed file through the prefix list and the base
// directory, its key layout, its dictionary columns, and the table record with
// one column descriptor per column, mapped to its ODBC type.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <sqlext.h>
#include "isam/column_types.h"
#include "isam/saved_passwords.h"
#include "isam/table_list.h"
#include "isam/table_path.h"

#include "isam/table_record.h"
#include "kvlio/kvlio.h"
#include "platform/text.h"

namespace rz {
namespace {

// Any case of "SQL" opens a one-column table with no file behind it.
constexpr const char* kPseudoTable = "SQL";
constexpr const char* kPseudoColumn = "RESULT";

// The text after the first kLineText characters of the message line; empty when there is no line
// or it is not longer than that.
std::string MessageTextOf(ErrorCode id) {
  const char* line = MessageLine(id);
  return line && std::strlen(line) > static_cast<std::size_t>(kLineText) ? line + kLineText : "";
}

TableRecord* NewTableRecord(StorageContext* context, IsamSession* session, const char* name) {
  auto* table = new (std::nothrow) TableRecord{};
  if (!table) return nullptr;
  table->name = name;
  table->context = context;
  table->session = session;
  return table;
}

}  // namespace

// Kinds 5, 6 and 7 and the three SQL_DIAG codes mark statements that change data. For them, or for
// a session that is not remote, the result is 0; otherwise it is the remote-read flag, with the
// external-key flag added only when externalKeyFile is 1.
int RemoteReadFlags(const IsamSession* session, const TableDef* def,
                    const StorageContext* context) {
  // Statement kinds that change data: insert, delete, update (while parsing and
  // once executed).
  const int kind = context ? context->statementKind : 0;
  const bool changes = kind == 5 || kind == 6 || kind == 7 || kind == SQL_DIAG_INSERT ||
                       kind == SQL_DIAG_DELETE_WHERE || kind == SQL_DIAG_UPDATE_WHERE;
  if (!session->remote || changes) return 0;
  return kKvOpenRemoteRead | (def->externalKeyFile == 1 ? kKvOpenExternalKey : 0);
}

int OpenKeyedFile(StorageContext* context, IsamSession* session, TableDef* def,
                  const std::string& path, bool readOnly, int* libraryError) {
  // The library gets the remote prefix plus the path; the saved-password lookup uses the bare
  // path.
  const std::string name = RemotePrefix(session) + path;
  const int flags = (readOnly ? kKvOpenReadOnly : 0) | RemoteReadFlags(session, def, context);
  std::uint16_t error = 0;
  int fh = KVK_OpenExt(session->env, name.c_str(), session->password,
                       static_cast<int>(std::strlen(session->password)), flags, &error);
  // The retry happens only on a password error for a path with no "@", and only when a password is
  // saved for that path.
  if (fh < 0 && error == kKvErrPassword && path.find('@') == std::string::npos) {
    // A password saved for this file opens it; asking for one needs the setup tool.
    std::string saved;
    if (FindSavedPassword(path, &saved)) {
      error = 0;
      fh = KVK_OpenExt(session->env, name.c_str(), saved.c_str(), static_cast<int>(saved.size()),
                       flags, &error);
    }
  }
  *libraryError = fh < 0 ? error : 0;
  if (fh < 0 && error) {
    session->lastError = LibraryMessage(error);
    TakeLibraryDetail(session);
  }
  return fh;
}

// The file description gives the counts used to size the buffers for the index description; each
// buffer has at least one element, so data() is usable when a count is 0.
KeyInfo* GetFileInfo(int fh, IsamSession* session) {
  KvFileInfo file{};
  if (!KVDescribeFile(fh, &file)) {
    SessionLog(session, false, "GetFileInfo: Failed to get file info, err = %d ", KVK_geterrno(fh));
    return nullptr;
  }
  int keyCount = file.keyCount, segmentCount = file.segmentCount;
  std::vector<KvKeyDesc> keys(static_cast<std::size_t>(keyCount > 0 ? keyCount : 1));
  std::vector<KvSegmentDesc> segments(
      static_cast<std::size_t>(segmentCount > 0 ? segmentCount : 1));
  if (!KVDescribeIndex(fh, 0, &keyCount, &segmentCount, keys.data(), segments.data())) {
    SessionLog(session, false, "GetFileInfo: Failed to get index info, err = %d ",
               KVK_geterrno(fh));
    return nullptr;
  }
  // Counts above those of the file description would exceed the buffers sized from it, so the
  // layout is rejected.
  if (segmentCount > file.segmentCount || keyCount > file.keyCount) return nullptr;

  auto* info = new (std::nothrow) KeyInfo{};
  if (!info) {
    SessionLog(session, false, "Memory allocation error");
    return nullptr;
  }
  info->fileInfo = file;
  info->highestKey = keyCount - 1;
  SegmentDesc** segmentTail = &info->segments;
  std::vector<SegmentDesc*> segmentList;
  for (int i = 0; i < segmentCount; ++i) {
    auto* s = new SegmentDesc{};
    const KvSegmentDesc& raw = segments[static_cast<std::size_t>(i)];
    // The descending bit leaves the length and becomes kSegmentDescending in flags.
    s->length = raw.length & ~kKvSegDescending;
    s->flags = raw.flags | ((raw.length & kKvSegDescending) ? kSegmentDescending : 0);
    s->field = raw.field;
    s->offset = raw.offset;
    *segmentTail = s;
    segmentTail = &s->next;
    segmentList.push_back(s);
  }
  KeyDesc** keyTail = &info->keys;
  // Index of the first segment of key k; the segments of the keys follow one another, so keys of 2
  // and 3 segments start at 0 and 2.
  int next = 0;
  for (int k = 0; k < keyCount; ++k) {
    const KvKeyDesc& raw = keys[static_cast<std::size_t>(k)];
    auto* key = new KeyDesc{};
    key->keyLength = raw.keyLength;
    key->segmentCount = raw.segmentCount;
    key->firstSegment = next < segmentCount ? segmentList[static_cast<std::size_t>(next)] : nullptr;
    bool duplicates = false, unique = false;
    // Bounded by segmentCount, so a key that claims more segments than exist reads no further.
    for (int s = 0; s < raw.segmentCount && next + s < segmentCount; ++s) {
      const int flags =
          segmentList[static_cast<std::size_t>(next) + static_cast<std::size_t>(s)]->flags;
      duplicates |= (flags & kKvSegDuplicates) != 0;
      unique |= (flags & kKvSegUnique) != 0;
    }
    // Key 0 is unique unless a segment allows duplicates; any other key is unique only when a
    // segment carries the unique flag.
    key->unique = k == 0 ? (duplicates ? 0 : 1) : (unique ? 1 : 0);
    const std::string name(raw.name, strnlen(raw.name, sizeof raw.name));
    // An empty name or one beginning with "#" becomes "KEY<k>", for example "KEY2" for the third
    // key.
    key->name = (name.empty() || name[0] == '#') ? "KEY" + std::to_string(k) : name;
    if (raw.keyLength > info->maxKeyLength) info->maxKeyLength = raw.keyLength;
    // The primary key length is set only when key 0 begins with an external-key segment and the
    // file is not filtered; otherwise it stays 0.
    if (k == 0 && key->firstSegment && key->firstSegment->field == kKvExternalField &&
        file.fileType != kKvFileTypeFiltered)
      info->primaryKeyLength = raw.keyLength;
    next += raw.segmentCount;
    *keyTail = key;
    keyTail = &key->next;
  }
  return info;
}

ErrorCode ISAMOpenTable(StorageContext* context, IsamSession* session, const char* name,
                        int /*ignored*/, TableRecord** out) {
  *out = nullptr;
  session->lastError = 0;
  session->lastDetail.clear();
  if (CompareNoCase(name, kPseudoTable) == 0) {
    TableRecord* table = NewTableRecord(context, session, name);
    if (!table) return SessionError(session, kMsgNoMemory);
    table->pseudo = true;
    table->fh = 0;
    ColumnDescriptor column;
    column.name = kPseudoColumn;
    column.sqlType = SQL_VARCHAR;
    column.columnSize = 6;
    table->columns.push_back(column);
    *out = table;
    return 0;
  }
  // MSysConf is refused in any letter case.
  if (CompareNoCase(name, "MSysConf") == 0) return SessionError(session, kMsgTableNotAccessible);

  TableDef* def = FindTableDef(session, name);
  if (!def) {
    // An unknown name reads the catalogs; a failed read returns 0, def stays null, and the table
    // is reported not accessible.
    const ErrorCode rc = GetAccessibleTables(session, name, -1);
    if (rc) return rc;
    def = FindTableDef(session, name);
  }
  if (!def) return SessionError(session, kMsgTableNotAccessible);

  // The file: every candidate path in turn until one opens.
  const std::string base =
      !def->dictPath.empty() ? FolderOf(def->dictPath) : std::string(session->directory);
  std::vector<std::string> candidates;
  // A keyless table gets no candidates, so the loop below is skipped and fh stays -1.
  if (!def->keyless) {
    if (!CandidatePaths(def->path, session->prefixList, base, &candidates) || candidates.empty()) {
      SessionLog(session, false,
                 "Unable to resolve pathname for the requested table: %s. Base directory: %s", name,
                 base.c_str());
      return SessionError(session, kMsgFileNotAccessible);
    }
  }
  int fh = -1, libraryError = 0;
  std::string opened;
  // opened keeps the last candidate tried, for the log line on failure.
  for (const std::string& candidate : candidates) {
    fh = OpenKeyedFile(context, session, def, candidate, session->readOnlyMode != 0, &libraryError);
    opened = candidate;
    if (fh >= 0) break;
    // Only a file that is not there sends the search on: a file that exists but
    // does not open (damaged, busy, locked by a password, no permission) ends it
    // with its own error, rather than opening a file of the same name elsewhere.
    if (libraryError != kKvErrNoFile)
      return SessionError(session,
                          libraryError ? LibraryMessage(libraryError) : kMsgFileNotAccessible);
  }
  // For a keyless table a missing file is expected and the open goes on without one.
  if (!def->keyless && fh < 0) {
    SessionLog(session, false, "Unable to open '%s'\r\nstatus = %s, err code=%d", opened.c_str(),
               libraryError ? MessageTextOf(LibraryMessage(libraryError)).c_str() : "",
               libraryError);
    return SessionError(session,
                        libraryError ? LibraryMessage(libraryError) : kMsgFileNotAccessible);
  }

  if (fh >= 0) {
    // The key layout is read once per definition and kept for later opens; when it cannot be read,
    // the file is closed and out-of-memory is reported whatever the cause.
    if (!def->keyInfo) def->keyInfo = GetFileInfo(fh, session);
    if (!def->keyInfo) {
      KVK_close(fh);
      return SessionError(session, kMsgNoMemory);
    }
    const KvFileInfo& file = def->keyInfo->fileInfo;
    def->primaryKeyLength = def->keyInfo->primaryKeyLength;
    def->fieldSeparator = file.separator;
    // The file counts as an external-key file when its key is not in the data and its type is
    // neither keyed nor filtered.
    def->externalKeyFile = (!(file.flags & kKvFileKeyInData) && file.fileType != kKvFileTypeKeyed &&
                            file.fileType != kKvFileTypeFiltered)
                               ? 1
                               : 0;
  }
  if (def->keyless) def->fieldSeparator = kKvDefaultSeparator;
  // Columns are read at first open (0) and read again after an earlier failure (negative).
  if (def->columnCount <= 0) {
    if (const ErrorCode rc = ReadTableColumns(session, def)) {
      if (session->logonFlags & kLogonReport)
        SessionLog(session, false, "%s", MessageTextOf(rc).c_str());
      if (fh >= 0) KVK_close(fh);
      return rc;
    }
  }
  // A read that produced no columns ends the open with the no-dictionary message.
  if (!def->columns) {
    if (fh >= 0) KVK_close(fh);
    return SessionError(session, kMsgNoDictionary);
  }

  TableRecord* table = NewTableRecord(context, session, name);
  if (!table) {
    if (fh >= 0) KVK_close(fh);
    return SessionError(session, kMsgNoMemory);
  }
  table->def = def;
  table->fh = fh;
  // keySize is 0 for a keyless table; keyMin and keyMax are keySize bytes of 0x00 and 0xFF, the
  // bounds of the full key range.
  table->keySize = def->keyInfo ? def->keyInfo->maxKeyLength : 0;
  table->keyBufferSize = std::max(table->keySize, def->recordLength);
  table->keyMin.assign(static_cast<std::size_t>(table->keySize), 0);
  table->keyMax.assign(static_cast<std::size_t>(table->keySize), 0xFF);
  // The key buffer is sized to the library's largest key plus one, whatever this file's key size
  // is.
  table->keyBuffer.assign(static_cast<std::size_t>(kKvMaxKeyLength) + 1, 0);
  // Runs once def, fh and the key sizes are set on the record.
  BuildColumnDescriptors(table);
  SessionLog(session, false, "<%s> Open file %s, maxksz=%d", name, opened.c_str(), table->keySize);
  *out = table;
  return 0;
}

}  // namespace rz
