// Reading keyed files: seeking, range reads from one snapshot per scan, direct
// reads by bookmark, the current record's key and position.
#include <cstring>

#include "kvlio/file_call.h"
#include "kvlio/filter.h"
#include "kvlio/kvlio.h"
#include "kvlio/record_key.h"

using namespace rz::kv;

namespace {

// Longest index entry: the longest key and an 8-byte sequence.
constexpr std::size_t kMaxIndexKey = kKvMaxKeyLength + 8;

// 0-based key of a caller's key number (1 = key 0; 0 taken as key 0), -1 if none.
int KeyIndex(const FileLayout& layout, int keyNo) {
  int k = keyNo <= 1 ? 0 : keyNo - 1;
  if (keyNo < 0 || k >= static_cast<int>(layout.keys.size())) return -1;
  return k;
}

// Ends the snapshot of a scan that has run out.
int EndOfRange(FileCall& call) {
  FileHandle* h = call.handle();
  int key = h->scanKey;
  EndScan(h);
  h->scanKey = key;
  h->state = ScanState::kEnd;
  h->lastError = kKvErrEndOfFile;
  return kKvEndOfRange;
}

// Copies bytes of the map into a string: the string is sized first and the
// bytes copied after, so that a fault during the copy (a damaged file) leaves
// the string whole and owning its memory.
void CopyFromMap(std::string_view bytes, std::string* out) {
  out->resize(bytes.size());
  if (!bytes.empty()) std::memcpy(out->data(), bytes.data(), bytes.size());
}

// Copies a record (already in h->current) out to the caller and makes it current.
int Deliver(FileCall& call, std::uint32_t recno, std::string_view storedKey, int key,
            void* keyBuffer, void* record, int size) {
  FileHandle* h = call.handle();
  std::string_view bytes = h->current;
  h->currentRecord = recno;
  if (keyBuffer) {
    const KeyLayout& k = call.layout().keys[key];
    auto* out = static_cast<char*>(keyBuffer);
    for (int i = 0; i < k.length; ++i) out[i] = storedKey[i] ^ k.invertMask[i];
  }
  int length = static_cast<int>(bytes.size());
  if (!record || size < 0) return length;
  if (length > size) {
    std::memcpy(record, bytes.data(), size);
    h->lastError = kKvErrRecordLength;
    return kKvTruncated;
  }
  std::memcpy(record, bytes.data(), length);
  return length;
}

// Starts a scan of key `key` at the first stored key >= prefix (stored form).
// 0 = positioned, else a library error (3 when nothing is >= the prefix).
int StartScan(FileCall& call, int key, const std::string& storedPrefix) {
  FileHandle* h = call.handle();
  EndScan(h);
  h->maxKey.clear();
  h->queryFilter.clear();
  h->scanKey = key;
  int error = call.NewSnapshot();
  if (error) return error;
  int rc = mdb_cursor_open(h->readTxn, h->entry->keyDbis[key], &h->cursor);
  if (rc) {
    h->cursor = nullptr;
    return ErrorFromMdb(rc);
  }
  MDB_val k{storedPrefix.size(), const_cast<char*>(storedPrefix.data())}, v;
  rc = storedPrefix.empty() ? mdb_cursor_get(h->cursor, &k, &v, MDB_FIRST)
                            : mdb_cursor_get(h->cursor, &k, &v, MDB_SET_RANGE);
  if (rc == 0) {
    h->state = ScanState::kPending;
    return 0;
  }
  EndScan(h);
  h->scanKey = key;
  h->state = ScanState::kEnd;
  return rc == MDB_NOTFOUND ? kKvErrNoRecord : ErrorFromMdb(rc);
}

// Gives a suspended scan its cursor back, in a new snapshot, at the saved position.
int ResumeScan(FileCall& call) {
  FileHandle* h = call.handle();
  int error = call.NewSnapshot();
  if (error) return error;
  int rc = mdb_cursor_open(h->readTxn, h->entry->keyDbis[h->scanKey], &h->cursor);
  if (rc) {
    h->cursor = nullptr;
    return ErrorFromMdb(rc);
  }
  MDB_val k{h->resumeKey.size(), h->resumeKey.data()}, v;
  rc = mdb_cursor_get(h->cursor, &k, &v, MDB_SET_RANGE);
  if (rc == MDB_NOTFOUND) {
    h->state = ScanState::kEnd;
    return 0;
  }
  if (rc) return ErrorFromMdb(rc);
  bool same = k.mv_size == h->resumeKey.size() &&
              std::memcmp(k.mv_data, h->resumeKey.data(), k.mv_size) == 0;
  // The saved entry may be gone: the cursor then already stands on the next one.
  if (h->state == ScanState::kDelivered && !same) h->state = ScanState::kPending;
  return 0;
}

// The next record of the scan on `key`.
int ReadNext(FileCall& call, int key, void* keyBuffer, void* record, int size, int flags) {
  FileHandle* h = call.handle();
  const FileLayout& layout = call.layout();
  if (h->state == ScanState::kNone || h->scanKey != key) {
    int error = StartScan(call, key, std::string());
    if (error == kKvErrNoRecord) return EndOfRange(call);
    if (error) return call.Fail(error);
  }
  if (h->state == ScanState::kEnd) return EndOfRange(call);
  if (!h->cursor) {
    int error = ResumeScan(call);
    if (error) return call.Fail(error);
    if (h->state == ScanState::kEnd) return EndOfRange(call);
  }
  const int keyLength = layout.keys[key].length;
  const bool filter = (flags & kKvReadFilter) && !h->restrictFilter.empty();
  for (;;) {
    MDB_val k, v;
    const bool next = h->state == ScanState::kDelivered;
    int rc = mdb_cursor_get(h->cursor, &k, &v, next ? MDB_NEXT : MDB_GET_CURRENT);
    if (rc == MDB_NOTFOUND) return EndOfRange(call);
    if (rc) return call.Fail(ErrorFromMdb(rc));
    h->state = ScanState::kDelivered;
    if (k.mv_size < static_cast<std::size_t>(keyLength) || k.mv_size > kMaxIndexKey ||
        v.mv_size != 4)
      return call.Fail(kKvErrDamaged);
    // Index keys rise strictly along a scan: a damaged tree that leads back to
    // keys already passed would otherwise make the scan endless.
    std::string_view entry(static_cast<const char*>(k.mv_data), k.mv_size);
    if (next && !h->scanPosition.empty() && entry <= std::string_view(h->scanPosition))
      return call.Fail(kKvErrDamaged);
    h->scanPosition.resize(entry.size());
    std::memcpy(h->scanPosition.data(), entry.data(), entry.size());
    if (!h->maxKey.empty()) {
      std::size_t n = std::min<std::size_t>(h->maxKey.size(), keyLength);
      if (std::memcmp(k.mv_data, h->maxKey.data(), n) > 0) return EndOfRange(call);
    }
    std::uint32_t recno;
    std::memcpy(&recno, v.mv_data, 4);
    MDB_val rk{sizeof recno, &recno}, rv;
    rc = mdb_get(h->readTxn, h->entry->recordsDbi, &rk, &rv);
    if (rc) return call.Fail(rc == MDB_NOTFOUND ? kKvErrRecordAddress : ErrorFromMdb(rc));
    if (!StoredRecordSizeOk(*h->entry, rv)) return call.Fail(kKvErrRecordSize);
    // The record is copied out of the map before anything else reads it.
    CopyFromMap(RecordBytes(*h->entry, rv), &h->current);
    h->currentRecord = 0;
    if (filter && !PassesFilters(layout, h->current, h->restrictFilter)) continue;
    if (!h->queryFilter.empty() && !PassesFilters(layout, h->current, h->queryFilter)) continue;
    CopyFromMap(std::string_view(static_cast<const char*>(k.mv_data), keyLength), &h->keyScratch);
    return Deliver(call, recno, h->keyScratch, key, keyBuffer, record, size);
  }
}

// The record of a bookmark, made current; the scan on key k goes on after it.
int ReadDirect(FileCall& call, int k, void* keyBuffer, void* record, int size, int bookmark) {
  FileHandle* h = call.handle();
  const FileLayout& layout = call.layout();
  EndScan(h);
  int error = call.NewSnapshot();
  if (error) return call.Fail(error);
  std::uint32_t recno = static_cast<std::uint32_t>(bookmark);
  MDB_val rk{sizeof recno, &recno}, rv;
  int rc = mdb_get(h->readTxn, h->entry->recordsDbi, &rk, &rv);
  if (rc) {
    Counters counters;
    int known = rc == MDB_NOTFOUND && GetCounters(h->readTxn, h->entry->metaDbi, &counters) == 0 &&
                recno < counters.nextRecord;
    EndScan(h);
    return call.Fail(rc != MDB_NOTFOUND ? ErrorFromMdb(rc)
                                        : (known ? kKvErrNoRecord : kKvErrRecordAddress));
  }
  if (!StoredRecordSizeOk(*h->entry, rv)) {
    EndScan(h);
    return call.Fail(kKvErrRecordSize);
  }
  const std::uint64_t sequence =
      layout.keys[k].unique ? 0 : RecordSequence(rv, layout.keys[k].dupSlot);
  CopyFromMap(RecordBytes(*h->entry, rv), &h->current);
  // The scan goes on after this record: its index entry is the resume point.
  std::string storedKey;
  BuildStoredKey(layout, k, h->current, &storedKey);
  h->resumeKey = storedKey;
  if (!layout.keys[k].unique) AppendSequence(&h->resumeKey, sequence);
  int result = Deliver(call, recno, storedKey, k, keyBuffer, record, size);
  SuspendScan(h);  // no cursor: only ends the snapshot
  h->scanKey = k;
  h->state = ScanState::kDelivered;
  return result;
}

}  // namespace

int KVK_seek(int fh, const void* key, int length, int keyNo) {
  FileCall call(fh);
  FileHandle* h = call.handle();
  if (!h) return kKvFail;
  int k = KeyIndex(call.layout(), keyNo);
  if (k < 0) return call.Fail(kKvErrBadKeyNumber);
  if (length < 0 || length > call.layout().keys[k].length || (length > 0 && !key))
    return call.Fail(kKvErrKeyLength);
  std::string stored;
  FlipKey(call.layout().keys[k], key, length, &stored);
  return call.Guard([&] {
    int error = StartScan(call, k, stored);
    if (error) return call.Fail(error);
    h->lastError = 0;
    return 0;
  });
}

int KVK_PutMaxKeyInfo(int fh, const void* key, int length) {
  FileCall call(fh);
  FileHandle* h = call.handle();
  if (!h) return kKvFail;
  if (length < 0 || (length > 0 && !key)) return call.Fail(kKvErrKeyLength);
  int k = h->scanKey >= 0 ? h->scanKey : 0;
  if (length > call.layout().keys[k].length) length = call.layout().keys[k].length;
  FlipKey(call.layout().keys[k], key, length, &h->maxKey);
  return 0;
}

int KVK_PutRestrictInfo(int fh, int keyNo, const void* block) {
  FileCall call(fh);
  FileHandle* h = call.handle();
  if (!h) return kKvFail;
  if (keyNo == -1) {
    h->restrictFilter.clear();
    return 0;
  }
  Filter filter;
  int error = ParseRestrictBlock(block, &filter);
  if (error) return call.Fail(error);
  h->restrictFilter.push_back(std::move(filter));
  return 0;
}

int KVK_RestrictedRead(int fh, void* keyBuffer, int keyNo, void* record, int size, int flags) {
  FileCall call(fh);
  if (!call.handle()) return kKvFail;
  int k = KeyIndex(call.layout(), keyNo);
  if (k < 0) return call.Fail(kKvErrBadKeyNumber);
  return call.Guard([&] { return ReadNext(call, k, keyBuffer, record, size, flags); });
}

int KVK_read_FIRST(int fh, void* keyBuffer, int keyNo, void* record, int size, int flags,
                   const void* query, int queryLength) {
  FileCall call(fh);
  FileHandle* h = call.handle();
  if (!h) return kKvFail;
  std::vector<Filter> filters;
  std::string prefix;
  int blockKey = keyNo;
  int error = ParseQueryBlock(query, queryLength, &filters, &prefix, &blockKey);
  if (error) return call.Fail(error);
  int k = KeyIndex(call.layout(), blockKey);
  if (k < 0) return call.Fail(kKvErrBadKeyNumber);
  if (prefix.size() > static_cast<std::size_t>(call.layout().keys[k].length))
    return call.Fail(kKvErrKeyLength);
  std::string stored;
  FlipKey(call.layout().keys[k], prefix.data(), prefix.size(), &stored);
  return call.Guard([&] {
    int e = StartScan(call, k, stored);
    if (e == kKvErrNoRecord) return EndOfRange(call);
    if (e) return call.Fail(e);
    h->queryFilter = std::move(filters);
    return ReadNext(call, k, keyBuffer, record, size, flags);
  });
}

int KVK_ExtReadDirect(int fh, void* keyBuffer, int keyNo, void* record, int size, int bookmark) {
  FileCall call(fh);
  FileHandle* h = call.handle();
  if (!h) return kKvFail;
  const FileLayout& layout = call.layout();
  int k = KeyIndex(layout, keyNo);
  if (k < 0) return call.Fail(kKvErrBadKeyNumber);
  if (bookmark <= 0) return call.Fail(kKvErrRecordAddress);
  return call.Guard([&] { return ReadDirect(call, k, keyBuffer, record, size, bookmark); });
}

int KVK_GetKey(int fh, void* buffer, int size, int keyNo) {
  FileCall call(fh);
  FileHandle* h = call.handle();
  if (!h) return kKvFail;
  int k = KeyIndex(call.layout(), keyNo);
  if (k < 0) return call.Fail(kKvErrBadKeyNumber);
  if (!h->currentRecord) return call.Fail(kKvErrRecordAddress);
  const KeyLayout& key = call.layout().keys[k];
  if (!buffer || size < key.length) return call.Fail(kKvErrKeyLength);
  std::string stored, natural;
  BuildStoredKey(call.layout(), k, h->current, &stored);
  FlipKey(key, stored.data(), stored.size(), &natural);
  std::memcpy(buffer, natural.data(), natural.size());
  if (size > key.length) static_cast<char*>(buffer)[key.length] = '\0';
  return key.length;
}

int KVK_getpos(int fh) {
  FileCall call(fh);
  FileHandle* h = call.handle();
  if (!h) return kKvFail;
  if (!h->currentRecord) return call.Fail(kKvErrRecordAddress);
  return static_cast<int>(h->currentRecord);
}

int KVK_geterrno(int fh) {
  FileHandle* h = FindFileHandle(fh);
  return h ? h->lastError : kKvErrBadHandle;
}
