// Keyed-file library benchmark: bulk load of N records of about 100 bytes with
// two keys, then full ordered scans through the library beside bare LMDB
// cursor walks over the same data (the physical reference):
//   index walk  - cursor over the key's index, each record fetched by number
//                 (the same pages an ordered scan must touch);
//   record walk - cursor over the records in record-number order.
// Usage: kvlio_bench [records] [directory]
#include <lmdb.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "kvlio/definitions.h"
#include "kvlio/kvlio.h"
#include "platform/host.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

const char* kLayout = R"(
[table BENCH]
file = bench.kv
[layout BENCH]
separator = |
key = CODE 1:0:10
key = BYGROUP dup 2:0:12 3:0:8:desc
)";

std::string Record(long i) {
  // ~100 bytes: a unique code (a bijection of i, so key order is not insertion
  // order), a group of 1000 values, a date, filler text.
  char buf[160];
  unsigned long code = static_cast<unsigned long>(i) * 654435761ul % 1000000000ul;
  unsigned long h = static_cast<unsigned long>(i) * 2654435761ul;
  std::snprintf(buf, sizeof buf,
                "K%09lu|GROUP%07lu|%08lu|customer record %06lu with some text to pad it to the "
                "size of a record",
                code, (h >> 7) % 1000, 20000101 + (h >> 3) % 250000, i % 1000000);
  return buf;
}

// A full scan of key keyNo through the library: records and bytes read.
double LibraryScan(int fh, int keyNo, long* count) {
  std::string buf(kKvMaxRecordLength, '\0');
  auto start = Clock::now();
  long n = 0;
  KVK_seek(fh, "", 0, keyNo);
  while (KVK_RestrictedRead(fh, nullptr, keyNo, buf.data(), static_cast<int>(buf.size()), 0) > 0)
    ++n;
  *count = n;
  return Seconds(start);
}

// The same walk with bare LMDB calls: index cursor, record fetched, bytes copied.
double BareIndexWalk(MDB_env* env, const char* index, long* count) {
  std::string buf(kKvMaxRecordLength, '\0');
  auto start = Clock::now();
  MDB_txn* txn;
  MDB_dbi idx, recs;
  mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn);
  mdb_dbi_open(txn, index, 0, &idx);
  mdb_dbi_open(txn, "kv.records", MDB_INTEGERKEY, &recs);
  MDB_cursor* cur;
  mdb_cursor_open(txn, idx, &cur);
  MDB_val k, v;
  long n = 0;
  for (int rc = mdb_cursor_get(cur, &k, &v, MDB_FIRST); rc == 0;
       rc = mdb_cursor_get(cur, &k, &v, MDB_NEXT)) {
    MDB_val rk{4, v.mv_data}, rv;
    if (mdb_get(txn, recs, &rk, &rv) == 0) {
      std::memcpy(buf.data(), rv.mv_data, rv.mv_size);
      ++n;
    }
  }
  mdb_cursor_close(cur);
  mdb_txn_abort(txn);
  *count = n;
  return Seconds(start);
}

double BareRecordWalk(MDB_env* env, long* count) {
  std::string buf(kKvMaxRecordLength, '\0');
  auto start = Clock::now();
  MDB_txn* txn;
  MDB_dbi recs;
  mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn);
  mdb_dbi_open(txn, "kv.records", MDB_INTEGERKEY, &recs);
  MDB_cursor* cur;
  mdb_cursor_open(txn, recs, &cur);
  MDB_val k, v;
  long n = 0;
  for (int rc = mdb_cursor_get(cur, &k, &v, MDB_FIRST); rc == 0;
       rc = mdb_cursor_get(cur, &k, &v, MDB_NEXT)) {
    std::memcpy(buf.data(), v.mv_data, v.mv_size);
    ++n;
  }
  mdb_cursor_close(cur);
  mdb_txn_abort(txn);
  *count = n;
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string dir =
      argc > 2 ? argv[2] : rz::TempDirectory() + "/kvlio-bench-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::string path = dir + "/bench.kv";
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-lock");

  rz::kv::Definitions defs;
  std::string message;
  if (!rz::kv::ParseDefinitions("bench", kLayout, &defs, &message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  const auto& layout = defs.layouts[0];
  std::uint16_t error = 0;
  if (KVK_CreateExt(0, path.c_str(), nullptr, 0, &layout.info, layout.keys.data(),
                    layout.segments.data(), &error) != 0) {
    std::fprintf(stderr, "create failed: %d\n", error);
    return 1;
  }
  int fh = KVK_OpenExt(0, path.c_str(), "", 0, 0, &error);

  // Bulk load in one batch.
  auto start = Clock::now();
  KVK_BeginBatch(fh);
  long bytes = 0;
  for (long i = 0; i < records; ++i) {
    std::string r = Record(i);
    bytes += static_cast<long>(r.size());
    if (KVK_insert(fh, r.data(), static_cast<int>(r.size())) < 0) {
      std::fprintf(stderr, "insert %ld failed: %d\n", i, KVK_geterrno(fh));
      return 1;
    }
  }
  if (KVK_EndBatch(fh, 1) != 0) {
    std::fprintf(stderr, "commit failed: %d\n", KVK_geterrno(fh));
    return 1;
  }
  double load = Seconds(start);
  std::printf("records           %ld (average %.0f bytes, 2 keys)\n", records,
              static_cast<double>(bytes) / static_cast<double>(records));
  std::printf("bulk load         %.2f s  %.0f records/s\n", load,
              static_cast<double>(records) / load);

  // Scans: best of three, library and bare walks alternating over warm pages.
  double lib0 = 1e9, lib1 = 1e9, bare0 = 1e9, bare1 = 1e9, flat = 1e9;
  long n = 0;
  for (int round = 0; round < 3; ++round) {
    lib0 = std::min(lib0, LibraryScan(fh, 1, &n));
    if (n != records) std::fprintf(stderr, "key 0 scan saw %ld records\n", n);
    lib1 = std::min(lib1, LibraryScan(fh, 2, &n));
    if (n != records) std::fprintf(stderr, "key 1 scan saw %ld records\n", n);
  }
  KVK_close(fh);  // the last handle: the library's environment closes

  MDB_env* env;
  mdb_env_create(&env);
  mdb_env_set_maxdbs(env, 8);
  mdb_env_set_mapsize(env, std::size_t{64} << 30);
  if (mdb_env_open(env, path.c_str(), MDB_NOSUBDIR | MDB_RDONLY | MDB_NOTLS, 0644) != 0) return 1;
  for (int round = 0; round < 3; ++round) {
    bare0 = std::min(bare0, BareIndexWalk(env, "kv.key0", &n));
    bare1 = std::min(bare1, BareIndexWalk(env, "kv.key1", &n));
    flat = std::min(flat, BareRecordWalk(env, &n));
  }
  mdb_env_close(env);

  std::printf(
      "scan key 0        library %.3f s (%.0f records/s)  bare index walk %.3f s  ratio %.2f\n",
      lib0, static_cast<double>(records) / lib0, bare0, lib0 / bare0);
  std::printf(
      "scan key 1        library %.3f s (%.0f records/s)  bare index walk %.3f s  ratio %.2f\n",
      lib1, static_cast<double>(records) / lib1, bare1, lib1 / bare1);
  std::printf("bare record walk  %.3f s (record-number order, no index)\n", flat);
  std::printf("file size         %.1f MB\n",
              static_cast<double>(std::filesystem::file_size(path)) / 1048576.0);
  if (argc <= 2) std::filesystem::remove_all(dir);
  return 0;
}
