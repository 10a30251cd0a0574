// kvtool: creates, describes, dumps, loads and checks keyed files, and makes
// the sample database. Works through the keyed-file library only.
#include <cstdio>
#include <cstring>

#include "tools/commands.h"

namespace {

// Printed for help, after argument parse errors and unknown commands, and after any command that
// returns 2.
const char* kUsage =
    "usage: kvtool COMMAND ...\n"
    "  create DEFS [TABLE...] [--dir DIR] [--force]\n"
    "                     create the keyed files of the tables with a [layout] in DEFS\n"
    "                     (a definition file, or a directory holding korvala.ddf)\n"
    "  describe FILE      type, flags, separator, keys and segments, record count\n"
    "  dump FILE [--key N] [--from PREFIX] [--limit N] [--hex]\n"
    "                     records in the order of key N (default 0), one per line\n"
    "  load FILE [INPUT]  insert records given one per line (default: standard input);\n"
    "                     a bad line stops the load and nothing of it is kept\n"
    "  check FILE         integrity of pages, records and indexes\n"
    "                     (exit 0 sound, 1 problems, 2 unreadable)\n"
    "  gen-sample DIR [--rows N (1-99999)] [--force] [--expect DIR2]\n"
    "                     write the sample database into DIR (and, into DIR2, the values\n"
    "                     each record holds, one TABLE.tsv per table, for checks)\n"
    "Files with a password take --password P.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace rz::tools;
  // With no command the usage goes to stderr and the exit code is 2. An explicit "help" or
  // "--help" prints it to stdout and exits 0.
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help")) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  // Each entry names the command, its handler, the options that take a value and the bare flags.
  // ParseArgs checks argv from index 2 against these two sets.
  struct Command {
    const char* name;
    int (*run)(const Args&);
    std::set<std::string> valued, flags;
  } commands[] = {
      {"create", CmdCreate, {"dir"}, {"force"}},
      {"describe", CmdDescribe, {"password"}, {}},
      {"dump", CmdDump, {"password", "key", "from", "limit"}, {"hex"}},
      {"load", CmdLoad, {"password"}, {}},
      {"check", CmdCheck, {"password"}, {}},
      {"gen-sample", CmdGenSample, {"rows", "expect"}, {"force"}},
  };
  // Matches argv[1] against each name in turn. The first match parses its options, runs the
  // handler and returns its status, so nothing after it is tried.
  for (const auto& c : commands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    Args args;
    std::string error;
    if (!ParseArgs(argc, argv, 2, c.valued, c.flags, &args, &error)) {
      std::fprintf(stderr, "kvtool %s: %s\n%s", c.name, error.c_str(), kUsage);
      return 2;
    }
    int status = c.run(args);
    // A handler status of 2 signals a usage error, so the usage text follows whatever the handler
    // itself printed.
    if (status == 2) std::fputs(kUsage, stderr);
    return status;
  }
  std::fprintf(stderr, "kvtool: unknown command '%s'\n%s", argv[1], kUsage);
  return 2;
}
