// Integrity check of a keyed file: records and indexes agree both ways, and the
// counters lie beyond every record number and sequence in use.
#include <cstdio>
#include <cstring>
#include <string>

#include "kvlio/file_call.h"
#include "kvlio/kvlio.h"
#include "kvlio/record_key.h"

using namespace rz::kv;

namespace {

constexpr int kReportedProblems = 20;

struct Problems {
  int count = 0;
  std::string text;

  void Add(const std::string& line) {
    if (++count <= kReportedProblems) text += line + "\n";
  }
};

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
  if (!key.unique) AppendSequence(&entry, RecordSequence(value, key.dupSlot));
  return entry;
}

int CheckRecords(MDB_txn* txn, const EnvEntry& e, const Counters& counters, Problems* problems) {
  MDB_cursor* cursor;
  int rc = mdb_cursor_open(txn, e.recordsDbi, &cursor);
  if (rc) return rc;
  MDB_val k, v;
  for (rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST); rc == 0;
       rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT)) {
    std::uint32_t recno;
    std::memcpy(&recno, k.mv_data, sizeof recno);
    std::string at = "record " + std::to_string(recno);
    if (recno == 0 || recno >= counters.nextRecord)
      problems->Add(at + ": number at or beyond the next record number " +
                    std::to_string(counters.nextRecord));
    if (v.mv_size < 8u * e.layout.dupKeyCount) {
      problems->Add(at + ": stored record too short");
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
  mdb_cursor_close(cursor);
  return rc == MDB_NOTFOUND ? 0 : rc;
}

int CheckIndex(MDB_txn* txn, const EnvEntry& e, int kn, Problems* problems) {
  const KeyLayout& key = e.layout.keys[kn];
  std::size_t entryLength = key.length + (key.unique ? 0 : 8);
  MDB_cursor* cursor;
  int rc = mdb_cursor_open(txn, e.keyDbis[kn], &cursor);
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
    std::string expected = ExpectedEntry(e, kn, rv);
    if (expected.size() != k.mv_size || std::memcmp(expected.data(), k.mv_data, k.mv_size) != 0)
      problems->Add(at + ": record " + std::to_string(recno) + " has key " +
                    Hex(expected.data(), expected.size()));
  }
  mdb_cursor_close(cursor);
  return rc == MDB_NOTFOUND ? 0 : rc;
}

}  // namespace

int KVK_check(int fh, char* report, int reportSize) {
  FileCall call(fh);
  FileHandle* h = call.handle();
  if (!h) return kKvFail;
  MDB_txn* txn = nullptr;
  int error = call.TempRead(&txn);
  if (error) return call.Fail(error);
  const EnvEntry& e = *h->entry;
  Problems problems;
  Counters counters;
  int rc = GetCounters(txn, e.metaDbi, &counters);
  if (rc == 0) rc = CheckRecords(txn, e, counters, &problems);
  for (std::size_t kn = 0; rc == 0 && kn < e.keyDbis.size(); ++kn)
    rc = CheckIndex(txn, e, static_cast<int>(kn), &problems);
  mdb_txn_abort(txn);
  if (rc) return call.Fail(ErrorFromMdb(rc));
  if (problems.count > kReportedProblems)
    problems.text += "... " + std::to_string(problems.count - kReportedProblems) + " more\n";
  if (report && reportSize > 0) std::snprintf(report, reportSize, "%s", problems.text.c_str());
  return problems.count;
}
