// The library calls of the ISAM session and the table list, answered from the
// StandIn state.
#include "tests/unit/isam/kvlio_standin.h"

#include <cstring>

namespace rz::test {

// Every library call below reads its answers from, and records into, this one object. It is
// created on first use and keeps its fields between calls until a test changes them.
StandIn& Library() {
  static StandIn state;
  return state;
}

// Collects the values recorded for one mode by either KVSetEnvMode overload, in the order they
// were set. A mode never set gives an empty vector.
std::vector<std::string> StandIn::Mode(int mode) const {
  std::vector<std::string> values;
  for (const auto& m : modes)
    if (m.first == mode) values.push_back(m.second);
  return values;
}

// The entry starts zeroed. Only the first inlineLength bytes of the record become 'x', so 3 gives
// "xxx" followed by zeros, and 0 leaves the record zeroed.
KvTableEntry TableEntry(const char* name, const char* path, int inlineLength) {
  KvTableEntry e{};
  std::strcpy(e.name, name);
  std::strcpy(e.path, path);
  e.recordLength = inlineLength;
  std::memset(e.record, 'x', static_cast<std::size_t>(inlineLength));
  return e;
}

KvColumnEntry Column(const char* name, char type, char subtype, int length, int decimals, int field,
                     int offset, const char* format) {
  // Zero-initialised, so any field not set here stays zero.
  KvColumnEntry e{};
  std::strcpy(e.name, name);
  std::strcpy(e.format, format);
  e.type = type;
  e.subtype = subtype;
  e.length = length;
  e.decimals = decimals;
  e.field = field;
  e.offset = offset;
  return e;
}

// The segments of all keys share one flat list, and each key keeps the index of its first segment.
// For keys {"A",{s1,s2}} and {"B",{s3}}, firstSegment is 0 for A and 2 for B, and
// info.segmentCount is 3. segmentFlags is indexed over that flat list, not per key, and missing
// entries give 0.
StandIn::File KeyedFile(int fileType, int flags,
                        const std::vector<std::pair<std::string, std::vector<Seg>>>& keys,
                        int separator, const std::vector<int>& segmentFlags) {
  StandIn::File f;
  f.info.fileType = fileType;
  f.info.flags = flags;
  f.info.separator = separator;
  f.info.keyCount = static_cast<int>(keys.size());
  std::size_t flagIndex = 0;
  for (const auto& [name, segs] : keys) {
    KvKeyDesc k{};
    std::strcpy(k.name, name.c_str());
    k.segmentCount = static_cast<int>(segs.size());
    k.firstSegment = static_cast<int>(f.segments.size());
    for (const Seg& s : segs) {
      KvSegmentDesc d{};
      // The descending mark is ORed into the length byte, and the cast keeps only the low 8 bits.
      d.length = static_cast<std::uint8_t>(s.length | (s.descending ? kKvSegDescending : 0));
      d.field = s.field;
      d.offset = s.offset;
      d.flags = flagIndex < segmentFlags.size() ? segmentFlags[flagIndex] : 0;
      ++flagIndex;
      // keyLength adds the plain lengths without the descending mark, so segments of 2 and 4 give
      // 6.
      k.keyLength += s.length;
      f.segments.push_back(d);
    }
    f.keys.push_back(k);
  }
  f.info.segmentCount = static_cast<int>(f.segments.size());
  return f;
}

}  // namespace rz::test

using rz::test::Library;

namespace {

// Open file handles: handle number -> path.
std::map<int, std::string>& OpenFiles() {
  // Maps each handle returned by KVK_OpenExt to the path it opened. KVDescribeFile and
  // KVDescribeIndex look handles up here.
  static std::map<int, std::string> files;
  return files;
}
// Incremented before each use, so the first successful open returns 101. Closed handles are never
// reused.
int gNextHandle = 100;
int gLastError = 0;
// Holds the table named by the latest KVGetColumns call. KVFetchColumn reads from this table, so
// columns must be requested before they are fetched.
std::string gColumnsTable;

}  // namespace

int KVK_OpenExt(int, const char* path, const char* password, int, int flags, std::uint16_t* error) {
  // Every attempt is recorded before any check, so failed opens appear in `opens` too.
  Library().opens.push_back(std::string(path) + "|" + password + "|" + std::to_string(flags));
  // Checks run in a fixed order: a per-path error from openErrors first, then openError for a path
  // missing from files, then a password mismatch.
  const auto err = Library().openErrors.find(path);
  int code = err != Library().openErrors.end() ? err->second : 0;
  const auto file = Library().files.find(path);
  if (!code && file == Library().files.end()) code = Library().openError;
  if (!code && file->second.password != password) code = kKvErrPassword;
  if (code) {
    *error = static_cast<std::uint16_t>(code);
    return -1;
  }
  *error = 0;
  OpenFiles()[++gNextHandle] = path;
  return gNextHandle;
}
// Counts every call, including calls for unknown handles, and always returns 0.
int KVK_close(int fh) {
  ++Library().closes;
  OpenFiles().erase(fh);
  return 0;
}
int KVDescribeFile(int fh, KvFileInfo* info) {
  const auto it = OpenFiles().find(fh);
  if (it == OpenFiles().end()) return 0;
  *info = Library().files[it->second].info;
  return 1;
}
// keyCount and segmentCount are in-out parameters. On entry they give the capacity of each array;
// on return they hold the full counts. With room for 1 key and 3 keys present, one key is copied
// and 3 is reported.
int KVDescribeIndex(int fh, int, int* keyCount, int* segmentCount, KvKeyDesc* keys,
                    KvSegmentDesc* segments) {
  const auto it = OpenFiles().find(fh);
  if (it == OpenFiles().end()) return 0;
  const auto& f = Library().files[it->second];
  for (std::size_t i = 0; i < f.keys.size() && static_cast<int>(i) < *keyCount; ++i)
    keys[i] = f.keys[i];
  for (std::size_t i = 0; i < f.segments.size() && static_cast<int>(i) < *segmentCount; ++i)
    segments[i] = f.segments[i];
  *keyCount = static_cast<int>(f.keys.size());
  *segmentCount = static_cast<int>(f.segments.size());
  return 1;
}
int KVK_geterrno(int) {
  return gLastError;
}
int KVGetColumns(int, const char* dictPath, int, const char* table, int* count) {
  Library().dictionaries.emplace_back(dictPath);
  gColumnsTable = table;
  *count = static_cast<int>(Library().columns[table].size());
  return Library().getColumnsResult;
}
int KVFetchColumn(int, int index, KvColumnEntry* entry) {
  const auto& list = Library().columns[gColumnsTable];
  // Returns -1 for an index outside the list and 0 for a copied entry.
  if (index < 0 || index >= static_cast<int>(list.size())) return -1;
  *entry = list[static_cast<std::size_t>(index)];
  return 0;
}

namespace {

int AccessCheck(int, const char* user, const char* company, const char*, const char*, const char*,
                const char* host) {
  // The host is recorded, but only "user/company" is used for the lookup. Unlisted pairs answer 0.
  Library().accessCalls.push_back(std::string(user) + "/" + company + "/" + host);
  const auto it = Library().access.find(std::string(user) + "/" + company);
  return it == Library().access.end() ? 0 : it->second;
}

}  // namespace

// Only the fifth entry is set; the other callbacks are null.
const KvkCallbackTable kvk_callback = {nullptr, nullptr, nullptr, nullptr, &AccessCheck};

int KVK_AllocEnv() {
  // Hands out 1, 2, 3, … in call order.
  return ++Library().envs;
}
int KVK_DeAllocEnv(int) {
  ++Library().freedEnvs;
  return 0;
}
int KVSetEnvMode(int, int mode, int value) {
  // The number is stored as decimal text, so 5 becomes "5" and Mode can compare both overloads as
  // strings.
  Library().modes.emplace_back(mode, std::to_string(value));
  return 0;
}
int KVSetEnvMode(int, int mode, const char* value) {
  // A null value is recorded as an empty string.
  Library().modes.emplace_back(mode, value ? value : "");
  return 0;
}
int KVGetEnvMode(int, int mode) {
  switch (mode) {
    case kKvModeVersion:
      return Library().version;
    case kKvModeConnect:
      return Library().connectResult;
    case kKvModeServerCheck:
      return Library().serverCheck;
    case kKvModeDataCheck:
      return 0;
    // Any mode not listed above answers -1.
    default:
      return -1;
  }
}
int KVLogon(int, const char*, const char*, const char*, const char*, int* flags, const char*, int,
            int, int* logonId, char* reply) {
  ++Library().logons;
  // Reads flags through the pointer, so it must not be null. logonId is always 42 and the reply is
  // always empty.
  Library().logonFlags = *flags;
  *logonId = 42;
  reply[0] = '\0';
  return Library().logonResult;
}
int KVRequestHandle(int, int*) {
  return Library().requestHandle;
}
int KVLogoff(int, const char*, const char*, const char*, const char*, int*, int*, char*) {
  ++Library().logoffs;
  return 1;
}
int KVFreeHandle(int) {
  ++Library().freedHandles;
  return 0;
}
int KVGetErrorText(int, char* buffer, int size) {
  // The size check keeps a zero-sized buffer from being written.
  if (size > 0) buffer[0] = '\0';
  return 0;
}
int KVGetTables(int, const char* catalogs, int length, int, int, int, int, int, int* count,
                int* error) {
  // Copies exactly length bytes, so embedded null separators in the catalog list are kept.
  Library().catalogs.emplace_back(catalogs, static_cast<std::size_t>(length));
  *count = static_cast<int>(Library().tables.size());
  *error = Library().getTablesResult ? 1 : 0;
  return Library().getTablesResult;
}
int KVFetchTable(int, int index, KvTableEntry* entry) {
  // Success is 1 and out of range is 0, unlike KVFetchColumn, which uses 0 and -1.
  if (index < 0 || index >= static_cast<int>(Library().tables.size())) return 0;
  *entry = Library().tables[static_cast<std::size_t>(index)];
  return 1;
}
