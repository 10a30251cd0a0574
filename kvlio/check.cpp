// Integrity check of a keyed file: records and indexes agree both ways, and the
// counters lie beyond every record number and sequence in use.
#include <cstdio>
#include <cstring>
#include <string>

#include "kvlio/file_call.h"
#include "kvlio/kvlio.h"
#include "kvlio/page_check.h"
#include "kvlio/record_key.h"

using namespace rz::kv;

namespace {

// Problems past this count are still counted but no longer written into the text, so the returned
// total stays exact while the report stays short.
constexpr int kReportedProblems = 20;

struct Problems {
  int count = 0;
  std::string text;

  void Add(const std::string& line) {
    // The count rises for every problem, and only the first kReportedProblems lines are kept. For
    // example, 25 problems leave 20 lines and a count of 25, and KVK_check then adds "... 5 more".
    if (++count <= kReportedProblems) text += line + "\n";
  }
};

// Each byte becomes two upper-case digits, high nibble first, so the byte 0x3C gives "3C" and an
// empty block gives an empty string.
std::string Hex(const void* data, std::size_t size) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(digits[p[i] >> 4]);
    out.push_back(digits[p[i] & 15]);
  }
  return out;
}

// The index entry a record should have under key k.
std::string ExpectedEntry(const EnvEntry& e, int k, const MDB_val& value) {
  const KeyLayout& key = e.layout.keys[k];
  std::string entry;
  BuildStoredKey(e.layout, k, RecordBytes(e, value), &entry);
  // A non-unique key gets the record's sequence for its duplicate slot appended, so records with
  // equal key bytes still make distinct entries. CheckIndex allows 8 bytes for it.
  if (!key.unique) AppendSequence(&entry, RecordSequence(value, key.dupSlot));
  return entry;
}

// Walks every record in key order and checks its number, its stored size, its sequences, and that
// each key's index holds the entry the record should have, pointing back at it. Findings go to
// problems. It returns 0, or the first LMDB error other than the end of the records.
int CheckRecords(FileCall& call, MDB_txn* txn, const EnvEntry& e, const Counters& counters,
                 Problems* problems) {
  MDB_cursor* cursor;
  int rc = call.TempCursor(e.recordsDbi, &cursor);
  if (rc) return rc;
  MDB_val k, v;
  for (rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST); rc == 0;
       rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT)) {
    std::uint32_t recno = 0;
    // Record keys are 4-byte numbers. A key of any other size cannot be named or checked further,
    // so it is reported and the record is skipped.
    if (k.mv_size != sizeof recno) {
      problems->Add("record key of " + std::to_string(k.mv_size) + " bytes");
      continue;
    }
    std::memcpy(&recno, k.mv_data, sizeof recno);
    std::string at = "record " + std::to_string(recno);
    // Number 0 is never valid, and every number in use must lie below the stored next record
    // number.
    if (recno == 0 || recno >= counters.nextRecord)
      problems->Add(at + ": number at or beyond the next record number " +
                    std::to_string(counters.nextRecord));
    if (!StoredRecordSizeOk(e, v)) {
      problems->Add(at + ": stored record of impossible size " + std::to_string(v.mv_size));
      // Without a plausible size, neither the sequences nor the key bytes can be read from the
      // record, so the remaining checks are skipped.
      continue;
    }
    for (int s = 0; s < e.layout.dupKeyCount; ++s)
      if (RecordSequence(v, s) >= counters.nextSequence)
        problems->Add(at + ": sequence beyond the next sequence");
    for (std::size_t kn = 0; kn < e.keyDbis.size(); ++kn) {
      std::string entry = ExpectedEntry(e, static_cast<int>(kn), v);
      MDB_val ik{entry.size(), entry.data()}, iv;
      int r = mdb_get(txn, e.keyDbis[kn], &ik, &iv);
      std::uint32_t target = 0;
      // target stays 0 when the value is not 4 bytes long. Such an entry is therefore reported as
      // pointing at record 0, which no valid record has.
      if (r == 0 && iv.mv_size == 4) std::memcpy(&target, iv.mv_data, 4);
      if (r == MDB_NOTFOUND)
        problems->Add(at + ": missing from key " + std::to_string(kn) + " under " +
                      Hex(entry.data(), entry.size()));
      else if (r)
        return r;
      else if (target != recno)
        problems->Add(at + ": key " + std::to_string(kn) + " entry points at record " +
                      std::to_string(target));
    }
  }
  call.EndTempCursor();
  // The walk ends with MDB_NOTFOUND once it passes the last record, which means a complete pass.
  return rc == MDB_NOTFOUND ? 0 : rc;
}

// The reverse direction of CheckRecords. Every entry of key kn must have the expected size, point
// at an existing record, and equal the entry that record would produce now. Dangling and stale
// entries are found here.
int CheckIndex(FileCall& call, MDB_txn* txn, const EnvEntry& e, int kn, Problems* problems) {
  const KeyLayout& key = e.layout.keys[kn];
  // For example, a non-unique key of length 10 gives 18-byte entries, and a unique one gives
  // 10-byte entries.
  std::size_t entryLength = key.length + (key.unique ? 0 : 8);
  MDB_cursor* cursor;
  int rc = call.TempCursor(e.keyDbis[kn], &cursor);
  if (rc) return rc;
  MDB_val k, v;
  for (rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST); rc == 0;
       rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT)) {
    std::string at = "key " + std::to_string(kn) + " entry " + Hex(k.mv_data, k.mv_size);
    if (k.mv_size != entryLength || v.mv_size != 4) {
      problems->Add(at + ": wrong size");
      continue;
    }
    std::uint32_t recno;
    std::memcpy(&recno, v.mv_data, 4);
    MDB_val rk{sizeof recno, &recno}, rv;
    int r = mdb_get(txn, e.recordsDbi, &rk, &rv);
    if (r == MDB_NOTFOUND) {
      problems->Add(at + ": points at missing record " + std::to_string(recno));
      continue;
    }
    if (r) return r;
    if (!StoredRecordSizeOk(e, rv)) continue;  // reported by the record pass
    std::string expected = ExpectedEntry(e, kn, rv);
    // A size or byte mismatch means the entry no longer matches its record, and the report shows
    // the entry the record would give.
    if (expected.size() != k.mv_size || std::memcmp(expected.data(), k.mv_data, k.mv_size) != 0)
      problems->Add(at + ": record " + std::to_string(recno) + " has key " +
                    Hex(expected.data(), expected.size()));
  }
  call.EndTempCursor();
  return rc == MDB_NOTFOUND ? 0 : rc;
}

}  // namespace

// Returns the number of problems found, so 0 means consistent, or kKvFail when the handle is
// unknown or a check cannot run. The report text is cut to reportSize bytes, terminator included.
int KVK_check(int fh, char* report, int reportSize) {
  FileCall call(fh);
  FileHandle* h = call.handle();
  if (!h) return kKvFail;
  const EnvEntry& e = *h->entry;
  Problems problems;
  // First the pages themselves, read with bounds-checked reads: a damaged
  // tree is reported without being walked through the map.
  int error = CheckPages(e.path, &problems.count, &problems.text, kReportedProblems);
  if (error) return call.Fail(error);
  // The record and index passes walk the trees through the map, so they run only on files whose
  // pages passed.
  if (problems.count == 0) {
    int rc = call.Guard([&] {
      MDB_txn* txn = nullptr;
      int err = call.TempRead(&txn);
      if (err) return call.Fail(err);
      Counters counters;
      int r = GetCounters(txn, e.metaDbi, &counters);
      // The counters are read first because the record pass compares numbers and sequences against
      // them. A failure here skips both passes.
      if (r == 0) r = CheckRecords(call, txn, e, counters, &problems);
      // The index passes stop at the first LMDB error. Problems found by each pass accumulate in
      // the same list.
      for (std::size_t kn = 0; r == 0 && kn < e.keyDbis.size(); ++kn)
        r = CheckIndex(call, txn, e, static_cast<int>(kn), &problems);
      call.EndTempRead();
      return r ? call.Fail(ErrorFromMdb(r)) : 0;
    });
    if (rc) return kKvFail;
  }
  if (problems.count > kReportedProblems)
    problems.text += "... " + std::to_string(problems.count - kReportedProblems) + " more\n";
  // snprintf always terminates the text within reportSize, so a small buffer gets a truncated
  // report but an exact return count.
  if (report && reportSize > 0) std::snprintf(report, reportSize, "%s", problems.text.c_str());
  return problems.count;
}
