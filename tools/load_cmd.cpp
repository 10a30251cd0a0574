// kvtool load: records given as lines (their fields already encoded, with
// backslash escapes) inserted in one transaction: a bad line is reported with
// its number and nothing of the load is kept.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "kvlio/kvlio.h"
#include "tools/commands.h"

namespace rz::tools {

// Takes the keyed file and an optional input. A missing input or "-" reads standard input; a file
// is opened in binary mode, and a trailing carriage return is stripped per line below.
int CmdLoad(const Args& args) {
  if (args.positional.empty() || args.positional.size() > 2) return 2;
  const std::string& path = args.positional[0];
  std::string inputName = args.positional.size() > 1 ? args.positional[1] : "-";
  std::ifstream file;
  std::istream* in = &std::cin;
  if (inputName != "-") {
    file.open(inputName, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "kvtool: cannot read %s\n", inputName.c_str());
      return 1;
    }
    in = &file;
  }
  int fh = OpenFile(path, args.Get("password"), false);
  if (fh < 0) return 1;
  // Every insert runs inside one batch. fail ends it with KVK_EndBatch(fh, 0), and only the end of
  // input ends it with 1.
  if (KVK_BeginBatch(fh) != 0) {
    std::fprintf(stderr, "kvtool: %s: %s\n", path.c_str(), LibraryError(KVK_geterrno(fh)).c_str());
    KVK_close(fh);
    return 1;
  }
  // Progress goes to stderr only when stderr is a terminal, rewritten in place with '\r' every
  // 50000 records. fail prints a newline first so its message starts on a clean line.
  const bool progress = ::isatty(STDERR_FILENO) != 0;
  std::string line, record;
  long lineNo = 0, loaded = 0;
  auto fail = [&](const std::string& why) {
    if (progress) std::fputc('\n', stderr);
    std::fprintf(stderr, "kvtool: %s:%ld: %s; nothing loaded\n", inputName.c_str(), lineNo,
                 why.c_str());
    KVK_EndBatch(fh, 0);
    KVK_close(fh);
    return 1;
  };
  while (std::getline(*in, line)) {
    ++lineNo;
    // CRLF input is accepted. Blank lines are skipped but still counted, so the line number in an
    // error matches the input file.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (!LineToRecord(line, &record)) return fail("bad escape");
    if (KVK_insert(fh, record.data(), static_cast<int>(record.size())) < 0)
      return fail(LibraryError(KVK_geterrno(fh)));
    ++loaded;
    if (progress && loaded % 50000 == 0)
      std::fprintf(stderr, "\rloading %s: %ld records", path.c_str(), loaded);
  }
  // If the commit fails, fail runs and calls KVK_EndBatch(fh, 0) before closing.
  if (KVK_EndBatch(fh, 1) != 0) return fail("commit: " + LibraryError(KVK_geterrno(fh)));
  if (progress && loaded >= 50000) std::fputc('\n', stderr);
  KVK_close(fh);
  std::printf("loaded %ld records into %s\n", loaded, path.c_str());
  return 0;
}

}  // namespace rz::tools
