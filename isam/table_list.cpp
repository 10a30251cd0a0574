// Table enumeration: the catalog list for the session's access rights, the
// library's table entries turned into TableDefs, and the walk that the catalog
// functions use.
#include "isam/table_list.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kvlio/kvlio.h"

namespace rz {
namespace {

// Each mask is tested with a bitwise AND against session->accessRights, so any one set bit of a
// mask admits that catalog.
constexpr int kDirectoryRights = 0x003;
constexpr int kIniFileRights = 0x300;

// Builds the catalog list from the remote prefix, then the directory, then a comma and the ini
// file; each part is added only when it is non-empty and its rights bit is set. With rights 0x301
// and both names set, the result is prefix + "D,I"; with 0x100 it is prefix + "I" and no comma;
// with neither, only the prefix.
std::string CatalogList(const IsamSession* s) {
  std::string list = RemotePrefix(s);
  bool any = false;
  if (s->directory[0] && (s->accessRights & kDirectoryRights)) {
    list += s->directory;
    any = true;
  }
  if (s->iniFile[0] && (s->accessRights & kIniFileRights)) {
    if (any) list += ',';
    list += s->iniFile;
  }
  return list;
}

// Frees a column list by its next links only; nextShared links are never followed here.
void FreeColumns(ColumnDef* column) {
  while (column) {
    ColumnDef* next = column->next;
    delete column;
    column = next;
  }
}

}  // namespace

// Linear walk with std::string equality, so the match is exact and case-sensitive.
TableDef* FindTableDef(IsamSession* session, const char* name) {
  for (TableDef* def = session->tableDefs; def; def = def->next)
    if (def->name == name) return def;
  return nullptr;
}

TableDef* CreateTableDef(IsamSession* session, const char* name, const char* path,
                         const char* dictPath) {
  // The list is kept in ascending byte order, so the walk stops at the first name not less than
  // the new one. Inserting "B" into "A","C" stops at C's link, and B->next becomes C.
  TableDef** link = &session->tableDefs;
  while (*link && (*link)->name.compare(name) < 0) link = &(*link)->next;
  // A duplicate name returns the existing definition untouched; its path and dictPath are not
  // replaced.
  if (*link && (*link)->name == name) return *link;
  auto* def = new (std::nothrow) TableDef{};
  if (!def) {
    // 14 is the session's out-of-memory mark; GetAccessibleTables turns a null result into
    // kMsgNoMemory.
    session->lastError = 14;
    return nullptr;
  }
  def->name = name;
  def->path = path;
  def->dictPath = dictPath;
  def->next = *link;
  *link = def;
  return def;
}

ErrorCode GetAccessibleTables(IsamSession* session, const char* name, int nameLength) {
  std::string wanted;
  if (name) wanted.assign(name, nameLength < 0 ? std::strlen(name) : nameLength);
  // A known name skips the catalog read; a null or empty name always rereads every catalog.
  if (!wanted.empty() && FindTableDef(session, wanted.c_str())) return 0;

  session->lastDetail.clear();
  const std::string catalogs = CatalogList(session);
  int count = 0, error = 0;
  if (KVGetTables(session->hLogon, catalogs.c_str(), static_cast<int>(catalogs.size()), 0, 0, 0, 0,
                  0, &count, &error) != 0) {
    SessionLog(session, false,
               "GetAccessibleTables: ERROR -> Cannot get a list of tables from the catalog(s) "
               "%s, error=%d",
               catalogs.c_str(), error);
    TakeLibraryDetail(session);
    // An unreadable catalog is logged and still returns 0 with the list unchanged, so a caller
    // looking for a new name then finds nothing.
    return 0;
  }
  std::vector<KvTableEntry> entries;
  try {
    entries.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return SessionError(session, kMsgNoMemory);
  }
  int fetched = 0;
  // KVFetchTable returns 0 past the end and -1 on a bad handle; either stops the loop, so fetched
  // can be less than count.
  while (fetched < count && KVFetchTable(session->hLogon, fetched, &entries[fetched]) >= 1)
    ++fetched;

  for (int i = 0; i < fetched; ++i) {
    KvTableEntry& e = entries[i];
    // Forces a terminator into each fixed-size array in case the library filled it to its full
    // length.
    e.name[sizeof e.name - 1] = e.path[sizeof e.path - 1] = e.dictPath[sizeof e.dictPath - 1] = 0;
    if (e.name[0] == '*') continue;
    // An existing definition keeps its columns and key layout on a reread; only the flags below
    // are refreshed.
    TableDef* def = CreateTableDef(session, e.name, e.path, e.dictPath);
    if (!def) return kMsgNoMemory;
    def->hasDictPath = e.dictPath[0] ? 1 : 0;
    def->trimFlag = e.trimFlag ? 1 : 0;
    def->sorted = e.sorted;
    // A positive record length marks a keyless table, whose single record is clipped to
    // kKvInlineRecordSize bytes.
    if (e.recordLength > 0) {
      def->keyless = true;
      const int length =
          e.recordLength < kKvInlineRecordSize ? e.recordLength : kKvInlineRecordSize;
      def->inlineRecord.assign(e.record, static_cast<std::size_t>(length));
    }
  }
  SessionLog(session, false,
             "GetAccessibleTables:<table=%s> Open catalog(s) %s , available %d table(s)",
             wanted.empty() ? "ALL" : wanted.c_str(), catalogs.c_str(), fetched);
  return 0;
}

ErrorCode ISAMGetTableList(IsamSession* session, const char* pattern, int patternLength,
                           TableList** out) {
  *out = nullptr;
  auto* list = new (std::nothrow) TableList{};
  if (!list) return SessionError(session, kMsgNoMemory);
  list->session = session;
  std::string text;
  if (pattern) text.assign(pattern, patternLength < 0 ? std::strlen(pattern) : patternLength);
  // Each "\_" loses its backslash, so "A\_B" becomes "A_B"; the search restarts from the beginning
  // after each erase.
  for (std::size_t at; (at = text.find("\\_")) != std::string::npos;) text.erase(at, 1);
  // At most 64 bytes are kept, so pattern[65], zeroed at construction, stays terminated.
  if (text.size() > 64) text.resize(64);
  std::memcpy(list->pattern, text.data(), text.size());
  list->patternLength = static_cast<int>(text.size());
  // An empty pattern or one beginning with "%" reads every catalog; any other pattern is passed as
  // a table name, which skips the read when a definition of exactly that name exists.
  list->all = text.empty() || text[0] == '%';
  const ErrorCode rc = GetAccessibleTables(session, list->all ? nullptr : list->pattern,
                                           list->all ? 0 : list->patternLength);
  if (rc) {
    delete list;
    return rc;
  }
  list->head = session->tableDefs;
  *out = list;
  return 0;
}

// Keys and segments are freed through separate lists; each key's firstSegment points into
// info->segments, so segments are freed only through that list.
void FreeKeyInfo(KeyInfo* info) {
  if (!info) return;
  for (KeyDesc* key = info->keys; key;) {
    KeyDesc* next = key->next;
    delete key;
    key = next;
  }
  for (SegmentDesc* segment = info->segments; segment;) {
    SegmentDesc* next = segment->next;
    delete segment;
    segment = next;
  }
  delete info;
}

void FreeTableDefs(IsamSession* session) {
  for (TableDef* def = session->tableDefs; def;) {
    TableDef* next = def->next;
    FreeColumns(def->columns);
    FreeKeyInfo(def->keyInfo);
    delete def;
    def = next;
  }
  // The head is reset so later lookups and inserts start from an empty list.
  session->tableDefs = nullptr;
}

}  // namespace rz
