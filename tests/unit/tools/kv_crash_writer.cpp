// The child of the crash test: inserts self-checking records from a start
// number on, and after each insert has returned writes its number on a line of
// standard output. It runs until it is killed. Arguments: path start.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kvlio/kvlio.h"
#include "tests/unit/kvlio/kv_records.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::uint16_t error = 0;
  int fh = KVK_OpenExt(0, argv[1], "", 0, 0, &error);
  if (fh <= 0) {
    std::fprintf(stderr, "open error %d\n", error);
    return 1;
  }
  for (int n = std::atoi(argv[2]);; ++n) {
    std::string record = kvtest::MakeRecord(n, 100);
    if (KVK_insert(fh, record.data(), static_cast<int>(record.size())) < 0) {
      std::fprintf(stderr, "insert %d error %d\n", n, KVK_geterrno(fh));
      return 1;
    }
    std::printf("%d\n", n);
    std::fflush(stdout);
  }
}
