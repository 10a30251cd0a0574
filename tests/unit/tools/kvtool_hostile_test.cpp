// kvtool against damaged files and hostile surroundings: every read-only
// command answers damaged keyed files with a message and an exit status (never
// a signal) and writes nothing; lock files that are links are refused; pipes
// are not read as definitions; files kvtool did not make are never replaced;
// command-line numbers are whole numbers.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "tests/unit/kvlio/kv_test_util.h"
#include "tests/unit/tools/tool_run.h"

namespace {

using kvtest::ScratchDir;
using tooltest::Kvtool;

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates before writing, and binary mode keeps the bytes exactly as given, so a later ReadFile
// returns the same string.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One sample database shared by the tests of this file.
const std::string& Sample() {
  // Function-local statics keep the directory and its sample alive for the whole test program, so
  // gen-sample runs at most once however many tests call Sample(); made is set even after a failed
  // run, so it is not retried.
  static ScratchDir dir;
  static bool made = false;
  if (!made) {
    auto r = Kvtool("gen-sample " + dir.path() + " --rows 200");
    EXPECT_EQ(r.status, 0) << r.output;
    made = true;
  }
  return dir.path();
}

// keep 0 leaves the length alone; a positive keep truncates to that many bytes and a negative one
// removes that many from the end, e.g. -4096 drops the last 4096 bytes of orderlines.kv.
struct Cut {
  const char* name;
  const char* file;
  long keep;  ///< bytes kept; negative: bytes cut from the end
  int flips;  ///< seeded random bytes changed
};

// The first four entries only shorten a file; the other six keep its length and overwrite 32
// seeded random bytes.
const Cut kCuts[] = {
    {"meta_pages_only", "customers.kv", 8192, 0},
    {"first_17_pages", "customers.kv", 69632, 0},
    {"half", "orders.kv", -50000, 0},
    {"last_page_gone", "orderlines.kv", -4096, 0},
    {"flips_customers", "customers.kv", 0, 32},
    {"flips_orders", "orders.kv", 0, 32},
    {"flips_orderlines", "orderlines.kv", 0, 32},
    {"flips_products", "products.kv", 0, 32},
    {"flips_invoices", "invoices.kv", 0, 32},
    {"flips_notes", "notes.kv", 0, 32},
};

// googletest prints a failing parameter with this, so reports show the case name instead of raw
// struct bytes.
void PrintTo(const Cut& cut, std::ostream* out) {
  *out << cut.name;
}

class KvtoolDamaged : public ::testing::TestWithParam<Cut> {};

TEST_P(KvtoolDamaged, CommandsAnswerWithoutSignals) {
  const Cut& cut = GetParam();
  const std::string sound = ReadFile(Sample() + "/data/" + cut.file);
  ScratchDir dir;
  // A truncation is the same every time, so one round is enough; byte flips get six rounds with
  // different seeds.
  const int rounds = cut.flips ? 6 : 1;
  for (int round = 0; round < rounds; ++round) {
    std::string bytes = sound;
    if (cut.keep > 0) bytes.resize(static_cast<std::size_t>(cut.keep));
    if (cut.keep < 0) bytes.resize(bytes.size() - static_cast<std::size_t>(-cut.keep));
    // The seed depends only on the round and the flip count (round 2 of a 32-flip case seeds 94),
    // so a failure reproduces on every run.
    std::mt19937 random(static_cast<unsigned>(round * 31 + cut.flips));
    // Each flip draws twice, position then value; a position may repeat or receive its old value,
    // so up to 32 bytes differ.
    for (int f = 0; f < cut.flips; ++f)
      bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
    const std::string path = dir.File("d" + std::to_string(round) + ".kv");
    WriteFile(path, bytes);
    const std::string label = std::string(cut.name) + " round " + std::to_string(round);
    for (const char* command : {"describe", "check", "dump"}) {
      auto r = Kvtool(std::string(command) + " " + path);
      // Kvtool reports -1 when the process did not exit normally, so any status of 0 or more means
      // kvtool exited rather than being killed by a signal.
      EXPECT_GE(r.status, 0) << label << ": " << command << " ended by a signal\n" << r.output;
      // Read-only commands leave the file as it was.
      EXPECT_EQ(ReadFile(path), bytes) << label << ": " << command;
      // Only shortened files have a required outcome; a flipped file is checked just for exiting
      // without a signal and for leaving its bytes unchanged.
      if (cut.keep) {
        EXPECT_NE(r.status, 0) << label << ": " << command;
        EXPECT_NE(r.output.find("truncated"), std::string::npos) << label << ": " << r.output;
      }
    }
    // load may write, so its output and the file after it are not checked; it only has to end with
    // an exit status.
    WriteFile(dir.File("line.txt"), "999999|x|y\n");
    auto r = Kvtool("load " + path + " " + dir.File("line.txt"));
    EXPECT_GE(r.status, 0) << label << ": load ended by a signal\n" << r.output;
  }
}

// The name generator turns each Cut's name into the test name, which googletest allows only to
// contain letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, KvtoolDamaged, ::testing::ValuesIn(kCuts),
                         [](const ::testing::TestParamInfo<Cut>& param) {
                           return param.param.name;
                         });

// An empty file and a plain text file must both be rejected with status 1, left unchanged, and get
// no "-lock" file beside them.
TEST(KvtoolHostile, ReadOnlyCommandsWriteNothingIntoOtherFiles) {
  ScratchDir dir;
  WriteFile(dir.File("empty.kv"), "");
  WriteFile(dir.File("notes.txt"), "hello\n");
  for (const char* name : {"empty.kv", "notes.txt"}) {
    const std::string before = ReadFile(dir.File(name));
    auto r = Kvtool(std::string("describe ") + dir.File(name));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("not a keyed file"), std::string::npos) << r.output;
    EXPECT_EQ(ReadFile(dir.File(name)), before);
    EXPECT_FALSE(std::filesystem::exists(dir.File(name) + "-lock")) << name;
  }
}

TEST(KvtoolHostile, LockFileLinksAreRefusedAndNamed) {
  ScratchDir dir;
  const std::string file = dir.File("c.kv");
  WriteFile(file, ReadFile(Sample() + "/data/notes.kv"));
  WriteFile(dir.File("victim"), "important");
  // The lock path is made a symbolic link to the victim file, so any write through the lock would
  // land in it.
  ASSERT_EQ(::symlink(dir.File("victim").c_str(), (file + "-lock").c_str()), 0);
  auto r = Kvtool("describe " + file);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find(file + "-lock"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("symbolic link"), std::string::npos) << r.output;
  EXPECT_EQ(ReadFile(dir.File("victim")), "important");
}

TEST(KvtoolHostile, PipesAreNotReadAsDefinitions) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.File("defs.ddf").c_str(), 0600), 0);
  auto r = Kvtool("create " + dir.File("defs.ddf"));  // would wait for a writer for ever
  // Status 1 instead of a hang shows the file type is checked before the pipe is opened for
  // reading.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("not a regular file"), std::string::npos) << r.output;
}

TEST(KvtoolHostile, NeverReplacesWhatItDidNotMake) {
  ScratchDir dir;
  const char* defs = "[table X]\nfile = x.kv\n[layout X]\nkey = K 1:0:4\n";
  WriteFile(dir.File("defs.ddf"), defs);
  WriteFile(dir.File("x.kv"), "precious");
  // Even with --force, a file that is not a keyed file must not be replaced.
  auto r = Kvtool("create " + dir.File("defs.ddf") + " --force");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("not a keyed file"), std::string::npos) << r.output;
  EXPECT_EQ(ReadFile(dir.File("x.kv")), "precious");

  // A file outside the folder, by a relative path or an absolute one.
  std::filesystem::create_directory(dir.File("sub"));
  // The "../" in the file name reaches out of sub/, so CreateTables must refuse it before making
  // anything.
  WriteFile(dir.File("sub/defs.ddf"), "[table Y]\nfile = ../y.kv\n[layout Y]\nkey = K 1:0:4\n");
  r = Kvtool("create " + dir.File("sub/defs.ddf"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("outside"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(dir.File("y.kv")));
  WriteFile(dir.File("sub/abs.ddf"),
            "[table Z]\nfile = " + dir.File("z.kv") + "\n[layout Z]\nkey = K 1:0:4\n");
  // An absolute file name is refused whatever --dir says; only the missing file is asserted, not
  // the message.
  r = Kvtool("create " + dir.File("sub/abs.ddf") + " --dir " + dir.File("sub"));
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("z.kv")));

  // gen-sample without korvala.ddf but with data files of its own names.
  ScratchDir sample;
  ASSERT_EQ(Kvtool("gen-sample " + sample.path() + " --rows 20").status, 0);
  // Without korvala.ddf, the data files left behind must still block a new gen-sample.
  std::filesystem::remove(sample.File("korvala.ddf"));
  const std::string customers = ReadFile(sample.File("data/customers.kv"));
  r = Kvtool("gen-sample " + sample.path() + " --rows 30");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("exists"), std::string::npos) << r.output;
  EXPECT_EQ(ReadFile(sample.File("data/customers.kv")), customers);
  // --force replaces the sample's own files, but not a stranger in their place.
  WriteFile(sample.File("data/notes.kv"), "not a keyed file");
  r = Kvtool("gen-sample " + sample.path() + " --rows 30 --force");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("notes.kv"), std::string::npos) << r.output;
  EXPECT_EQ(ReadFile(sample.File("data/notes.kv")), "not a keyed file");
}

TEST(KvtoolHostile, NumbersAreWholeNumbersInRange) {
  ScratchDir dir;
  // The command goes through the shell, so '' passes an empty argument; usage errors are status 2.
  for (const char* args : {"--rows 10x", "--rows ''", "--rows 0", "--rows 100000", "--rows -5"}) {
    auto r = Kvtool("gen-sample " + dir.File("s") + " " + args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
  }
  // None of the refused row counts may leave a dictionary behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("s/korvala.ddf")));
  const std::string file = Sample() + "/data/notes.kv";
  // A trailing letter, an empty value and key 99 are usage errors, while key 0 with a limit is
  // accepted.
  for (const char* args : {"--key 1x", "--key 99", "--limit 5z", "--limit ''"})
    EXPECT_EQ(Kvtool("dump " + file + " " + args).status, 2) << args;
  EXPECT_EQ(Kvtool("dump " + file + " --key 0 --limit 3").status, 0);
}

}  // namespace
