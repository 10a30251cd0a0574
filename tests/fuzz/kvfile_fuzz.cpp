// libFuzzer target for opening and reading a damaged keyed file. Each input is
// written as a keyed file (under $TMPDIR) and opened read-only through the
// library; its description, a full scan of every key, a direct read and the
// integrity check must all answer results or clean errors. A signal, a
// sanitizer report or an LMDB assertion that escapes the library fails the run.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kvlio/kvlio.h"

namespace {

std::string ScratchFile() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/kvfile-fuzz-" + std::to_string(getpid()) +
         ".kv";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = ScratchFile();
  ::unlink(path.c_str());
  ::unlink((path + "-lock").c_str());
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return 0;
  if (size) std::fwrite(data, 1, size, out);
  std::fclose(out);

  std::uint16_t error = 0;
  int fh = KVK_OpenExt(0, path.c_str(), "", 0, kKvOpenReadOnly, &error);
  if (fh < 0) {
    if (error == 0) __builtin_trap();
    return 0;
  }
  KvFileInfo info{};
  KVDescribeFile(fh, &info);
  std::vector<char> buffer(kKvMaxRecordLength);
  char key[kKvMaxKeyLength + 1];
  for (int keyNo = 1; keyNo <= kKvMaxKeys; ++keyNo) {
    if (KVK_seek(fh, "", 0, keyNo) != 0) {
      if (KVK_geterrno(fh) == kKvErrBadKeyNumber) break;
      continue;
    }
    for (int n = 0; n < 5000; ++n) {
      int len =
          KVK_RestrictedRead(fh, key, keyNo, buffer.data(), static_cast<int>(buffer.size()), 0);
      if (len < 0) break;
      KVK_GetKey(fh, key, sizeof key, keyNo);
    }
  }
  KVK_ExtReadDirect(fh, nullptr, 1, buffer.data(), static_cast<int>(buffer.size()), 1);
  char report[2048];
  KVK_check(fh, report, sizeof report);
  if (KVK_close(fh) != 0) __builtin_trap();
  return 0;
}
