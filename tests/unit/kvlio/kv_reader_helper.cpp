// A second process for the keyed-file tests: scans a file over and over, checks
// that every record is whole and that no pass sees fewer records than the one
// before, and prints the count of each pass. Stops when a pass sees `target`
// records (or after 60 s), then prints "R" and the number of map resizes it
// made. Arguments: path target [small-map].
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kvlio/kvlio.h"
#include "kvlio/store.h"
#include "tests/unit/kvlio/kv_records.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (argc > 3) rz::kv::SetInitialMapSize(std::size_t{1} << 20);
  const int target = std::atoi(argv[2]);
  std::uint16_t error = 0;
  int fh = KVK_OpenExt(0, argv[1], "", 0, kKvOpenReadOnly, &error);
  if (fh <= 0) {
    std::printf("open error %d\n", error);
    return 1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string buf(kvtest::kBigRecord + 64, '\0');
  int last = 0;
  for (;;) {
    if (KVK_seek(fh, "", 0, 1) != 0 && KVK_geterrno(fh) != kKvErrNoRecord) {
      std::printf("seek error %d\n", KVK_geterrno(fh));
      return 1;
    }
    int count = 0, n;
    while ((n = KVK_RestrictedRead(fh, nullptr, 1, buf.data(), static_cast<int>(buf.size()), 0)) >
           0) {
      if (!kvtest::RecordIsWhole(std::string(buf.data(), n))) {
        std::printf("torn record %.12s\n", buf.data());
        return 1;
      }
      ++count;
    }
    if (n != kKvEndOfRange) {
      std::printf("read error %d\n", KVK_geterrno(fh));
      return 1;
    }
    std::printf("%d\n", count);
    std::fflush(stdout);
    if (count < last) return 1;
    last = count;
    if (count >= target || std::chrono::steady_clock::now() > deadline) break;
  }
  KVK_close(fh);
  std::printf("R%d\n", rz::kv::MapResizeCount());
  return last >= target ? 0 : 1;
}
