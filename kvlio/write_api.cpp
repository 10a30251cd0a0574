// Writing keyed files: insert, rewrite of the current record, removal by key,
// and batches for bulk loads. Each call is one transaction that first checks
// (unique keys, record present) and then changes records and indexes together.
#include <climits>
#include <cstring>
#include <utility>

#include "kvlio/file_call.h"
#include "kvlio/kvlio.h"
#include "kvlio/record_key.h"

using namespace rz::kv;

namespace {

// Wraps the string's bytes as an MDB_val without copying them, so the string must stay alive and
// unchanged for as long as the value is used; the const_cast is only there because MDB_val holds a
// non-const pointer.
MDB_val Val(const std::string& s) {
  return MDB_val{s.size(), const_cast<char*>(s.data())};
}

// Stored keys of every key of a record.
std::vector<std::string> StoredKeys(const FileLayout& layout, std::string_view record) {
  // One stored key per key of the layout, in layout order, so keys[k] pairs with fl.keys[k] and
  // e->keyDbis[k] in every caller.
  std::vector<std::string> keys(layout.keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k)
    BuildStoredKey(layout, static_cast<int>(k), record, &keys[k]);
  return keys;
}

// The index entry of a key: the stored key, plus the sequence for non-unique keys.
std::string IndexKey(const KeyLayout& key, const std::string& stored, std::uint64_t sequence) {
  std::string out = stored;
  // The appended sequence keeps entries distinct when several records share a non-unique key
  // value; for example, two records with stored key "AB" and sequences 5 and 6 get two separate
  // index entries.
  if (!key.unique) AppendSequence(&out, sequence);
  return out;
}

// A record as stored: the sequences of the non-unique keys, then the bytes.
std::string StoredRecord(const std::vector<std::uint64_t>& sequences, std::string_view bytes) {
  std::string out;
  out.reserve(8 * sequences.size() + bytes.size());
  // Sequences come first, in slot order, which is where RecordSequence(old, s) reads slot s back
  // from.
  for (std::uint64_t s : sequences) AppendSequence(&out, s);
  out.append(bytes.data(), bytes.size());
  return out;
}

// True when a unique index already holds the stored key.
int UniqueTaken(MDB_txn* txn, MDB_dbi dbi, const std::string& stored, bool* taken) {
  MDB_val k = Val(stored), v;
  int rc = mdb_get(txn, dbi, &k, &v);
  *taken = rc == 0;
  // A found key sets taken and returns 0, and MDB_NOTFOUND also returns 0 with taken false; any
  // other LMDB code is passed up, with taken false.
  return rc == MDB_NOTFOUND ? 0 : rc;
}

int CheckRecord(const FileLayout& layout, const void* record, int length) {
  // A null record, a length of zero or less, or one over the maximum is a record-length error,
  // checked before the key-length rule.
  if (!record || length <= 0 || length > kKvMaxRecordLength) return kKvErrRecordLength;
  if (length < layout.externalKeyLength) return kKvErrKeyLength;
  return 0;
}

}  // namespace

int KVK_insert(int fh, const void* record, int length) {
  FileCall call(fh);
  FileHandle* h = call.handle();
  if (!h) return kKvFail;
  const FileLayout& layout = call.layout();
  if (int error = CheckRecord(layout, record, length)) return call.Fail(error);
  // The record bytes and stored keys are built before the transaction and moved into the step, so
  // the step works only on its own copies.
  std::string bytes(static_cast<const char*>(record), static_cast<std::size_t>(length));
  std::vector<std::string> keys = StoredKeys(layout, bytes);
  const EnvEntry* e = h->entry;
  WriteStep step = [e, bytes = std::move(bytes), keys = std::move(keys)](MDB_txn* txn,
                                                                         StepResult* out) {
    const FileLayout& fl = e->layout;
    Counters counters;
    if (int rc = GetCounters(txn, e->metaDbi, &counters)) return WriteError(rc);
    // Record numbers are returned as int and 0 stands for "no current record", so a counter at 0
    // or above INT_MAX refuses the insert.
    if (counters.nextRecord == 0 || counters.nextRecord > INT_MAX) return kKvErrTableSize;
    // Every unique key is checked before anything is written, so a duplicate returns
    // kKvErrDuplicateKey before any put in this step.
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (!fl.keys[k].unique) continue;
      bool taken;
      if (int rc = UniqueTaken(txn, e->keyDbis[k], keys[k], &taken)) return WriteError(rc);
      if (taken) return kKvErrDuplicateKey;
    }
    out->dirty = true;
    std::uint32_t recno = counters.nextRecord;
    out->recno = recno;
    // One sequence value serves every non-unique key of the new record and fills each of its
    // dupKeyCount stored slots.
    std::uint64_t sequence = counters.nextSequence;
    MDB_val rv{sizeof recno, &recno};
    for (std::size_t k = 0; k < keys.size(); ++k) {
      std::string ik = IndexKey(fl.keys[k], keys[k], sequence);
      MDB_val kv = Val(ik);
      if (int rc = mdb_put(txn, e->keyDbis[k], &kv, &rv, MDB_NOOVERWRITE)) return WriteError(rc);
    }
    std::string value = StoredRecord(
        std::vector<std::uint64_t>(static_cast<std::size_t>(fl.dupKeyCount), sequence), bytes);
    MDB_val rk{sizeof recno, &recno}, dv = Val(value);
    // MDB_APPEND makes LMDB refuse the put unless recno sorts after the last record number already
    // stored.
    if (int rc = mdb_put(txn, e->recordsDbi, &rk, &dv, MDB_APPEND)) return WriteError(rc);
    counters.nextRecord++;
    counters.nextSequence++;
    // Both counters advance by one per insert and are written after the indexes and the record.
    return WriteError(PutCounters(txn, e->metaDbi, counters));
  };
  StepResult result;
  int error = call.Guard([&] { return call.Write(std::move(step), &result); }, kKvErrDamaged);
  if (error) return call.Fail(error);
  // result.recno fits in int because of the INT_MAX check inside the step.
  return static_cast<int>(result.recno);
}

int KVK_ExtWrite(int fh, const void* record, int length) {
  FileCall call(fh);
  FileHandle* h = call.handle();
  if (!h) return kKvFail;
  // Rewriting needs a current record on the handle; without one the call fails before opening a
  // transaction.
  if (!h->currentRecord) return call.Fail(kKvErrRecordAddress);
  const FileLayout& layout = call.layout();
  if (int error = CheckRecord(layout, record, length)) return call.Fail(error);
  std::string bytes(static_cast<const char*>(record), static_cast<std::size_t>(length));
  std::vector<std::string> keys = StoredKeys(layout, bytes);
  const EnvEntry* e = h->entry;
  const std::uint32_t target = h->currentRecord;
  // bytes is copied rather than moved because h->current takes it after a successful write.
  WriteStep step = [e, target, bytes, keys = std::move(keys)](MDB_txn* txn, StepResult* out) {
    const FileLayout& fl = e->layout;
    std::uint32_t recno = target;
    MDB_val rk{sizeof recno, &recno}, old;
    int rc = mdb_get(txn, e->recordsDbi, &rk, &old);
    // The current record may have been removed since it was read; that case reports kKvErrNoRecord
    // rather than a storage error.
    if (rc) return rc == MDB_NOTFOUND ? kKvErrNoRecord : WriteError(rc);
    if (!StoredRecordSizeOk(*e, old)) return kKvErrRecordSize;
    // The record's stored sequences are kept so that non-unique keys whose value does not change
    // keep their existing index entries.
    std::vector<std::uint64_t> sequences(static_cast<std::size_t>(fl.dupKeyCount));
    for (int s = 0; s < fl.dupKeyCount; ++s)
      sequences[static_cast<std::size_t>(s)] = RecordSequence(old, s);
    std::vector<std::string> oldKeys = StoredKeys(fl, RecordBytes(*e, old));
    bool anyDupMoved = false;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      // An unchanged key is skipped, so a unique key never collides with its own entry, and only
      // changed non-unique keys set anyDupMoved.
      if (keys[k] == oldKeys[k]) continue;
      if (!fl.keys[k].unique) {
        anyDupMoved = true;
        continue;
      }
      bool taken;
      if ((rc = UniqueTaken(txn, e->keyDbis[k], keys[k], &taken))) return WriteError(rc);
      if (taken) return kKvErrDuplicateKey;
    }
    Counters counters;
    if ((rc = GetCounters(txn, e->metaDbi, &counters))) return WriteError(rc);
    out->dirty = true;
    out->recno = recno;
    MDB_val rv{sizeof recno, &recno};
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (keys[k] == oldKeys[k]) continue;
      const KeyLayout& key = fl.keys[k];
      const std::size_t slot = static_cast<std::size_t>(key.dupSlot);
      // A key that moves goes after the duplicates already under its new value.
      std::string oldEntry = IndexKey(key, oldKeys[k], key.unique ? 0 : sequences[slot]);
      // Every non-unique key that moves in this call takes the same nextSequence value.
      if (!key.unique) sequences[slot] = counters.nextSequence;
      std::string newEntry = IndexKey(key, keys[k], key.unique ? 0 : sequences[slot]);
      MDB_val ok = Val(oldEntry), nk = Val(newEntry);
      // Deleting with null data removes the key itself; if the old entry is not there, the LMDB
      // code comes back through WriteError.
      if ((rc = mdb_del(txn, e->keyDbis[k], &ok, nullptr))) return WriteError(rc);
      if ((rc = mdb_put(txn, e->keyDbis[k], &nk, &rv, MDB_NOOVERWRITE))) return WriteError(rc);
    }
    std::string value = StoredRecord(sequences, bytes);
    MDB_val dv = Val(value);
    // `old` points into the map; rk is reused only as the key.
    if ((rc = mdb_put(txn, e->recordsDbi, &rk, &dv, 0))) return WriteError(rc);
    // The counter is consumed only when a non-unique key took the new sequence; a change of unique
    // keys alone leaves it as it was.
    if (anyDupMoved) {
      counters.nextSequence++;
      if ((rc = PutCounters(txn, e->metaDbi, counters))) return WriteError(rc);
    }
    return 0;
  };
  StepResult result;
  int error = call.Guard([&] { return call.Write(std::move(step), &result); }, kKvErrDamaged);
  if (error) return call.Fail(error);
  // The handle's copy of the current record changes only after the write succeeded.
  h->current = std::move(bytes);
  return static_cast<int>(target);
}

int KVK_remove(int fh, const void* key, int length) {
  FileCall call(fh);
  FileHandle* h = call.handle();
  if (!h) return kKvFail;
  const FileLayout& layout = call.layout();
  const KeyLayout& key0 = layout.keys[0];
  // The key must be exactly as long as key 0; FlipKey then builds the stored form that is compared
  // with BuildStoredKey's output for key 0.
  if (!key || length != key0.length) return call.Fail(kKvErrKeyLength);
  std::string stored;
  FlipKey(key0, key, static_cast<std::size_t>(length), &stored);
  const EnvEntry* e = h->entry;
  // The current record number is read at call time and captured by value for the step.
  const std::uint32_t current = h->currentRecord;
  WriteStep step = [e, current, stored](MDB_txn* txn, StepResult* out) {
    const FileLayout& fl = e->layout;
    std::uint32_t target = 0;
    int rc;
    MDB_val old;
    if (current) {
      // The current record is the one meant when its key 0 matches.
      std::uint32_t cur = current;
      MDB_val rk{sizeof cur, &cur};
      if (mdb_get(txn, e->recordsDbi, &rk, &old) == 0 && StoredRecordSizeOk(*e, old)) {
        std::string k0;
        BuildStoredKey(fl, 0, RecordBytes(*e, old), &k0);
        // When key 0 is non-unique and several records share the value, this prefers the current
        // record over the first one in the index.
        if (k0 == stored) target = cur;
      }
    }
    if (!target) {
      MDB_cursor* cursor;
      if ((rc = mdb_cursor_open(txn, e->keyDbis[0], &cursor))) return WriteError(rc);
      MDB_val k = Val(stored), v;
      // MDB_SET_RANGE lands on the first entry not below stored; a prefix match is needed because
      // non-unique entries carry a sequence after the key, and the value must be a 4-byte record
      // number.
      rc = mdb_cursor_get(cursor, &k, &v, MDB_SET_RANGE);
      bool match = rc == 0 && k.mv_size >= stored.size() &&
                   std::memcmp(k.mv_data, stored.data(), stored.size()) == 0 && v.mv_size == 4;
      if (match) std::memcpy(&target, v.mv_data, 4);
      // The cursor is closed before any of the returns that follow.
      mdb_cursor_close(cursor);
      // MDB_NOTFOUND only means that no entry sorts at or after the key, which is reported as no
      // record.
      if (rc && rc != MDB_NOTFOUND) return WriteError(rc);
      if (!match) return kKvErrNoRecord;
      MDB_val rk{sizeof target, &target};
      if ((rc = mdb_get(txn, e->recordsDbi, &rk, &old))) return WriteError(rc);
      if (!StoredRecordSizeOk(*e, old)) return kKvErrRecordSize;
    }
    std::vector<std::uint64_t> sequences(static_cast<std::size_t>(fl.dupKeyCount));
    for (int s = 0; s < fl.dupKeyCount; ++s)
      sequences[static_cast<std::size_t>(s)] = RecordSequence(old, s);
    // The sequences and keys are rebuilt from the stored record so that the exact index entries
    // are deleted.
    std::vector<std::string> keys = StoredKeys(fl, RecordBytes(*e, old));
    out->dirty = true;
    out->recno = target;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const KeyLayout& kl = fl.keys[k];
      std::string entry =
          IndexKey(kl, keys[k], kl.unique ? 0 : sequences[static_cast<std::size_t>(kl.dupSlot)]);
      MDB_val ik = Val(entry);
      if ((rc = mdb_del(txn, e->keyDbis[k], &ik, nullptr))) return WriteError(rc);
    }
    MDB_val rk{sizeof target, &target};
    if ((rc = mdb_del(txn, e->recordsDbi, &rk, nullptr))) return WriteError(rc);
    return 0;
  };
  StepResult result;
  int error = call.Guard([&] { return call.Write(std::move(step), &result); }, kKvErrDamaged);
  if (error) return call.Fail(error);
  // Removing the current record clears it from the handle, so a later KVK_ExtWrite fails with
  // kKvErrRecordAddress.
  if (result.recno == h->currentRecord) {
    h->currentRecord = 0;
    h->current.clear();
  }
  return 0;
}

int KVK_BeginBatch(int fh) {
  FileCall call(fh);
  if (!call.handle()) return kKvFail;
  int error = call.Guard([&] { return call.BeginBatch(); }, kKvErrDamaged);
  return error ? call.Fail(error) : 0;
}

int KVK_EndBatch(int fh, int commit) {
  FileCall call(fh);
  if (!call.handle()) return kKvFail;
  // Any non-zero commit value asks EndBatch to commit.
  int error = call.Guard([&] { return call.EndBatch(commit != 0); }, kKvErrDamaged);
  return error ? call.Fail(error) : 0;
}
