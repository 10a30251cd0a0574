// Catalogs and dictionaries: the table list of a catalog list ("dir,inifile")
// and the column entries of a table, read from definition files.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kvlio/definition_cache.h"
#include "kvlio/definitions.h"
#include "kvlio/handles.h"
#include "kvlio/kvlio.h"
#include "kvlio/paths.h"

using namespace rz::kv;

namespace {

constexpr const char* kDictionaryName = kKvDictionaryName;

// A failed stat counts as not a directory.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Absolute(const std::string& path) {
  char resolved[PATH_MAX];
  // When realpath fails, for example on a missing file, the path is returned unchanged.
  if (::realpath(path.c_str(), resolved)) return resolved;
  return path;
}

std::string TrimBlanks(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  // A string of blanks and tabs only becomes empty.
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

template <std::size_t N>
void Put(char (&dest)[N], const std::string& text) {
  // snprintf truncates to N-1 characters and always terminates.
  std::snprintf(dest, N, "%s", text.c_str());
}

// The definition file a catalog entry or dictionary path names.
std::string DefinitionFile(const LogonState& logon, const std::string& name, bool* isDirectory) {
  std::string path = JoinPath(logon.directory, name);
  *isDirectory = IsDirectory(path);
  return *isDirectory ? JoinPath(path, kDictionaryName) : path;
}

}  // namespace

int KVGetTables(int hLogon, const char* catalogs, int length, int, int, int, int, int, int* count,
                int* error) {
  // count is cleared first, so every failure reports zero tables.
  if (count) *count = 0;
  auto fail = [&](int code) {
    if (error) *error = code;
    return code;
  };
  auto logon = FindLogon(hLogon);
  if (!logon) return fail(kKvErrBadHandle);
  std::string list = catalogs ? (length < 0 ? std::string(catalogs)
                                            : std::string(catalogs, strnlen(catalogs, length)))
                              : std::string();
  // A remote catalog list is refused with a network error before any file is read.
  if (IsRemotePath(list)) {
    SetEnvMessage(logon->env, "catalogs '" + list + "': the file server is not reachable");
    return fail(kKvErrNetwork);
  }
  // The directory's own dictionary, made absolute, so that entries it defines get an empty
  // dictionary path below.
  std::string directoryDictionary = Absolute(JoinPath(logon->directory, kDictionaryName));
  std::vector<KvTableEntry> tables;
  std::size_t start = 0;
  // Splits at commas; "a,,b" yields "a", an empty name that is skipped, and "b"; an empty list
  // makes one empty pass.
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string name = TrimBlanks(SubstitutePath(logon->env, list.substr(start, comma - start)));
    start = comma + 1;
    if (name.empty()) continue;
    bool directory;
    std::string file = DefinitionFile(*logon, name, &directory);
    std::shared_ptr<const Definitions> loaded;
    std::string message;
    int code = CachedDefinitions(file, &loaded, &message);
    // A data directory without a dictionary simply has no tables.
    if (code == kKvErrNoFile && directory) continue;
    // Any other failure aborts the call; the entries gathered so far are dropped and logon->tables
    // keeps its earlier contents.
    if (code) {
      SetEnvMessage(logon->env, message);
      return fail(code);
    }
    std::string absolute = Absolute(file);
    std::string folder = FolderOf(absolute);
    for (const TableDefinition& t : loaded->tables) {
      KvTableEntry e{};
      Put(e.name, t.name);
      Put(e.path, SubstitutePath(logon->env, t.file));
      std::string dict;
      // An explicit dictionary is resolved against the definition file's folder; otherwise the
      // definition file itself is named, unless it is the directory's dictionary, which leaves
      // dictPath empty so the session directory becomes the base.
      if (!t.dictionary.empty()) {
        dict = JoinPath(folder, SubstitutePath(logon->env, t.dictionary));
      } else if (absolute != directoryDictionary) {
        dict = absolute;
      }
      Put(e.dictPath, dict);
      e.trimFlag = t.trim ? 1 : 0;
      e.sorted = t.sorted ? 1 : 0;
      e.flags = t.flags;
      // A non-zero record length makes the session treat the table as keyless.
      if (t.hasRecord) {
        e.recordLength = static_cast<std::int32_t>(t.record.size());
        std::memcpy(e.record, t.record.data(), t.record.size());
      }
      tables.push_back(e);
    }
  }
  // The previous list is replaced only when every catalog was read.
  logon->tables = std::move(tables);
  if (count) *count = static_cast<int>(logon->tables.size());
  if (error) *error = 0;
  return 0;
}

int KVFetchTable(int hLogon, int index, KvTableEntry* entry) {
  auto logon = FindLogon(hLogon);
  if (!logon || !entry) return -1;
  // Past the end gives 0 and a bad handle or null entry gives -1, the two ways a fetch loop ends.
  if (index < 0 || index >= static_cast<int>(logon->tables.size())) return 0;
  *entry = logon->tables[index];
  return 1;
}

int KVGetColumns(int hLogon, const char* dictPath, int, const char* table, int* count) {
  if (count) *count = 0;
  auto logon = FindLogon(hLogon);
  if (!logon) return kKvErrBadHandle;
  if (!table) return kKvErrNotEnoughInfo;
  // A null dictionary path reads the session directory's dictionary.
  std::string name = dictPath ? SubstitutePath(logon->env, dictPath) : std::string();
  if (IsRemotePath(name)) {
    SetEnvMessage(logon->env, "dictionary '" + name + "': the file server is not reachable");
    return kKvErrNetwork;
  }
  bool directory;
  std::string file = name.empty() ? JoinPath(logon->directory, kDictionaryName)
                                  : DefinitionFile(*logon, name, &directory);
  std::shared_ptr<const Definitions> loaded;
  std::string message;
  int code = CachedDefinitions(file, &loaded, &message);
  if (code) {
    SetEnvMessage(logon->env, message);
    return code;
  }
  const ColumnList* list = loaded->FindColumns(table);
  // A table missing from the dictionary gives an empty list and success with count 0.
  logon->columns = list ? list->columns : std::vector<KvColumnEntry>();
  if (count) *count = static_cast<int>(logon->columns.size());
  return 0;
}

int KVFetchColumn(int hLogon, int index, KvColumnEntry* entry) {
  auto logon = FindLogon(hLogon);
  // Returns 0 on success and -1 otherwise, unlike KVFetchTable, which returns 1 on success.
  if (!logon || !entry || index < 0 || index >= static_cast<int>(logon->columns.size())) return -1;
  *entry = logon->columns[index];
  return 0;
}
