// Damaged keyed files and hostile surroundings through the library API: files
// cut short or with flipped bytes (seeded, so that every run sees the same
// cases), a file truncated under an open scan, lock files that are symbolic
// links or folders, files that are not keyed files, and definition files that
// are pipes, devices or too large. Every case must answer a clean error, never
// a signal, and a read-only open must not write into what it opens.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "kvlio/definitions.h"
#include "kvlio/handles.h"
#include "kvlio/map_guard.h"
#include "kvlio/store.h"
#include "tests/unit/kvlio/kv_test_util.h"

namespace {

using kvtest::ScratchDir;

const char* kItems = R"(
[table ITEMS]
file = items.kv
[layout ITEMS]
separator = |
key = CODE 1:0:6
key = BYGROUP dup 2:0:8 1:0:6
key = BYNAME unique 3:0:20:desc
)";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string LastMessage() {
  char text[1024];
  KVGetErrorText(0, text, sizeof text);
  return text;
}

// A sound file of a few hundred records with three keys, some of them long
// enough to need overflow pages.
std::string MakeSoundFile(const ScratchDir& dir) {
  std::string path = kvtest::CreateFromText(dir, kItems, "ITEMS");
  int fh = kvtest::Open(path);
  EXPECT_EQ(KVK_BeginBatch(fh), 0);
  for (int i = 0; i < 300; ++i) {
    char rec[64];
    std::snprintf(rec, sizeof rec, "%06d|group%03d|name%06d|", i, i % 7, i);
    std::string record = rec;
    if (i % 50 == 0) record.append(6000, static_cast<char>('a' + i % 26));
    EXPECT_GT(kvtest::Insert(fh, record), 0);
  }
  EXPECT_EQ(KVK_EndBatch(fh, 1), 0);
  KVK_close(fh);
  return path;
}

// Everything a reader and a writer do with a file, through the library; each
// call must answer a result or a clean error (a signal ends the test run).
void ExerciseFile(const std::string& path, const std::string& label) {
  std::uint16_t error = 0;
  int fh = KVK_OpenExt(0, path.c_str(), "", 0, 0, &error);
  if (fh < 0) {
    EXPECT_NE(error, 0) << label;
    EXPECT_FALSE(LastMessage().empty()) << label;
    return;
  }
  KvFileInfo info{};
  KVDescribeFile(fh, &info);
  std::string buffer(kKvMaxRecordLength, '\0');
  for (int key = 1; key <= 3; ++key) {
    if (KVK_seek(fh, "", 0, key) != 0) continue;
    for (int n = 0; n < 2000; ++n) {
      int len =
          KVK_RestrictedRead(fh, nullptr, key, buffer.data(), static_cast<int>(buffer.size()), 0);
      if (len == kKvEndOfRange) break;
      if (len < 0) {
        EXPECT_NE(KVK_geterrno(fh), 0) << label;
        break;
      }
    }
  }
  char direct[256];
  KVK_ExtReadDirect(fh, nullptr, 1, direct, sizeof direct, 5);
  std::string report(4096, '\0');
  KVK_check(fh, report.data(), static_cast<int>(report.size()));
  const std::string rec = "999999|groupX  |nameNEW|";
  if (kvtest::Insert(fh, rec) < 0) {
    EXPECT_NE(KVK_geterrno(fh), 0) << label;
  }
  EXPECT_EQ(KVK_close(fh), 0) << label;
}

struct Damage {
  const char* name;
  std::size_t keep;     ///< bytes kept (0 = all); fractions below
  int keepFraction;     ///< keep size * n / 8 (0 = unused)
  std::size_t flipAt;   ///< first byte of the flipped range
  std::size_t flipEnd;  ///< one past its last byte (0 = the file's end)
  int flips;            ///< bytes flipped (seeded)
  int expectOpenError;  ///< error the open must give, 0 = any clean answer
};

const Damage kDamages[] = {
    {"empty", 0, 0, 0, 0, 0, kKvErrNotKeyed},
    {"first 100 bytes", 100, 0, 0, 0, 0, kKvErrNotKeyed},
    {"first meta page only", 4096, 0, 0, 0, 0, kKvErrTruncated},
    {"both meta pages only", 8192, 0, 0, 0, 0, kKvErrTruncated},
    {"half", 0, 4, 0, 0, 0, kKvErrTruncated},
    {"all but the last page", 0, -1, 0, 0, 0, kKvErrTruncated},
    {"all but one byte", 0, -2, 0, 0, 0, kKvErrTruncated},
    {"flips in meta page 0", 0, 0, 0, 4096, 8, 0},
    {"flips in meta page 1", 0, 0, 4096, 8192, 8, 0},
    {"flips in data pages", 0, 0, 8192, 0, 32, 0},
    {"flips anywhere", 0, 0, 0, 0, 32, 0},
};

void PrintTo(const Damage& d, std::ostream* out) {
  *out << d.name;
}

class Damaged : public ::testing::TestWithParam<Damage> {};

TEST_P(Damaged, AnswersCleanErrors) {
  const Damage& d = GetParam();
  ScratchDir dir;
  const std::string sound = ReadFile(MakeSoundFile(dir));
  ASSERT_GT(sound.size(), 16384u);
  const int rounds = d.flips ? 12 : 1;
  for (int round = 0; round < rounds; ++round) {
    std::string bytes = sound;
    if (d.keep) bytes.resize(d.keep);
    if (d.keepFraction > 0)
      bytes.resize(sound.size() * static_cast<std::size_t>(d.keepFraction) / 8);
    if (d.keepFraction == -1) bytes.resize(sound.size() - 4096);
    if (d.keepFraction == -2) bytes.resize(sound.size() - 1);
    if (std::string(d.name) == "empty") bytes.clear();
    std::mt19937 random(static_cast<unsigned>(1000 * round + d.flips + d.flipAt));
    const std::size_t end = d.flipEnd ? d.flipEnd : bytes.size();
    for (int f = 0; f < d.flips; ++f) {
      std::size_t at = d.flipAt + random() % (end - d.flipAt);
      bytes[at] = static_cast<char>(random() & 0xFF);
    }
    const std::string path = dir.File("damaged-" + std::to_string(round) + ".kv");
    WriteFile(path, bytes);
    const std::string label = std::string(d.name) + " round " + std::to_string(round);
    if (d.expectOpenError) {
      std::uint16_t error = 0;
      EXPECT_LT(KVK_OpenExt(0, path.c_str(), "", 0, kKvOpenReadOnly, &error), 0) << label;
      EXPECT_EQ(error, d.expectOpenError) << label << ": " << LastMessage();
      EXPECT_NE(LastMessage().find(path), std::string::npos) << LastMessage();
      // A refused open leaves neither a lock file nor a changed file behind.
      EXPECT_FALSE(std::filesystem::exists(path + "-lock")) << label;
      EXPECT_EQ(ReadFile(path), bytes) << label;
    }
    ExerciseFile(path, label);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Damaged, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& param) {
                           std::string name;
                           for (const char* c = param.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST(Damaged, TruncatedUnderAnOpenScanGivesErrorNine) {
  ScratchDir dir;
  std::string path = MakeSoundFile(dir);
  int fh = kvtest::Open(path);
  ASSERT_EQ(KVK_seek(fh, "", 0, 1), 0);
  char buf[8192];
  ASSERT_GT(KVK_RestrictedRead(fh, nullptr, 1, buf, sizeof buf, 0), 0);
  const int faults = rz::kv::GuardedFaultCount();
  ASSERT_EQ(::truncate(path.c_str(), 8192), 0);
  int len = 0;
  for (int n = 0; n < 400 && len >= 0; ++n)
    len = KVK_RestrictedRead(fh, nullptr, 1, buf, sizeof buf, 0);
  EXPECT_EQ(len, kKvFail);
  EXPECT_EQ(KVK_geterrno(fh), kKvErrDamaged);
  EXPECT_GT(rz::kv::GuardedFaultCount(), faults);
  // Writes are refused from now on; reads keep answering errors, not signals.
  EXPECT_EQ(kvtest::Insert(fh, "777777|g|n|"), kKvFail);
  KvFileInfo info;
  KVDescribeFile(fh, &info);
  EXPECT_EQ(KVK_close(fh), 0);
}

TEST(Damaged, NonKeyedFilesAreNotWrittenTo) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.kv", ""}, {"text.kv", "just some text\n"}, {"zeros.kv", std::string(20000, '\0')}};
  for (const Case& c : cases) {
    std::string path = dir.File(c.name);
    WriteFile(path, c.bytes);
    std::uint16_t error = 0;
    EXPECT_LT(KVK_OpenExt(0, path.c_str(), "", 0, kKvOpenReadOnly, &error), 0) << c.name;
    EXPECT_EQ(error, kKvErrNotKeyed) << c.name;
    EXPECT_EQ(ReadFile(path), c.bytes) << c.name;
    EXPECT_FALSE(std::filesystem::exists(path + "-lock")) << c.name;
  }
}

TEST(Damaged, LockFilesThatAreNotRegularFilesAreRefused) {
  ScratchDir dir;
  std::string path = MakeSoundFile(dir);
  std::string lock = path + "-lock";
  std::filesystem::remove(lock);
  WriteFile(dir.File("victim"), "precious");
  ASSERT_EQ(::symlink(dir.File("victim").c_str(), lock.c_str()), 0);
  std::uint16_t error = 0;
  EXPECT_LT(KVK_OpenExt(0, path.c_str(), "", 0, kKvOpenReadOnly, &error), 0);
  EXPECT_EQ(error, kKvErrCannotOpen);
  EXPECT_NE(LastMessage().find("symbolic link"), std::string::npos) << LastMessage();
  EXPECT_NE(LastMessage().find(lock), std::string::npos) << LastMessage();
  EXPECT_EQ(ReadFile(dir.File("victim")), "precious");
  // A dangling link must not be created through either.
  std::filesystem::remove(lock);
  ASSERT_EQ(::symlink(dir.File("made-by-lmdb").c_str(), lock.c_str()), 0);
  EXPECT_LT(KVK_OpenExt(0, path.c_str(), "", 0, 0, &error), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("made-by-lmdb")));
  std::filesystem::remove(lock);
  std::filesystem::create_directory(lock);
  EXPECT_LT(KVK_OpenExt(0, path.c_str(), "", 0, 0, &error), 0);
  EXPECT_EQ(error, kKvErrCannotOpen);
  EXPECT_NE(LastMessage().find("is a folder"), std::string::npos) << LastMessage();
  std::filesystem::remove(lock);
  EXPECT_GT(kvtest::Open(path), 0);
}

TEST(Damaged, DefinitionFilesMustBeRegularFiles) {
  ScratchDir dir;
  std::string fifo = dir.File("pipe.ddf");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  rz::kv::Definitions defs;
  std::string message;
  EXPECT_EQ(rz::kv::LoadDefinitions(fifo, &defs, &message), kKvErrCannotOpen);
  EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
  EXPECT_EQ(rz::kv::LoadDefinitions("/dev/zero", &defs, &message), kKvErrCannotOpen);
  EXPECT_EQ(rz::kv::LoadDefinitions(dir.path(), &defs, &message), kKvErrCannotOpen);

  // Through the catalog calls: a pipe as the dictionary, /dev/zero as a column source.
  int logon = 0;
  char reply[256];
  ASSERT_EQ(KVLogon(0, "u", "c", "", "", nullptr, dir.path().c_str(), 0, 0, &logon, reply), 1);
  int h = KVRequestHandle(0, &logon);
  int count = -1, error = 0;
  EXPECT_NE(KVGetTables(h, "pipe.ddf", -1, 0, 0, 0, 0, 0, &count, &error), 0);
  EXPECT_EQ(error, kKvErrCannotOpen);
  EXPECT_NE(KVGetColumns(h, "/dev/zero", 0, "T", &count), 0);
  EXPECT_NE(LastMessage().find("/dev/zero"), std::string::npos) << LastMessage();
  KVFreeHandle(h);
}

// A stored layout whose numbers no creator could give is refused (error 29 at
// open) rather than handed to callers: a separator beyond a byte, a segment
// offset below zero, a key longer than the limit.
TEST(Damaged, StoredLayoutsWithImpossibleNumbersAreRefused) {
  rz::kv::Definitions defs;
  std::string message;
  ASSERT_TRUE(rz::kv::ParseDefinitions("t.ddf", kItems, &defs, &message)) << message;
  const rz::kv::LayoutDefinition& l = *defs.FindLayout("ITEMS");
  rz::kv::FileLayout layout, back;
  int code = 0;
  ASSERT_TRUE(
      rz::kv::LayoutFromBlocks(l.info, l.keys.data(), l.segments.data(), &layout, &code, &message));
  const std::string sound = rz::kv::EncodeLayout(layout);
  ASSERT_TRUE(rz::kv::DecodeLayout(sound.data(), sound.size(), &back));
  auto patched = [&](std::size_t at, std::string bytes) {
    std::string value = sound;
    value.replace(at, bytes.size(), bytes);
    return rz::kv::DecodeLayout(value.data(), value.size(), &back);
  };
  // Separator at 16 (after magic, version, type, flags), 4 bytes big-endian;
  // then password flag, salt and hash, and the key count (37-40).
  EXPECT_FALSE(patched(16, std::string("\x46\x00\x00\x7C", 4)));
  // First key: name length at 41, name "CODE", unique, segment count, then the
  // segment: length byte, flags, field, offset.
  const std::size_t segment = 41 + 1 + 4 + 1 + 4;
  EXPECT_FALSE(patched(segment + 1 + 4 + 4, std::string("\xFF\xFF\xFF\xF0", 4)));
  EXPECT_FALSE(patched(segment + 1 + 4, std::string("\x00\x00\x01\x00", 4)));
  EXPECT_TRUE(patched(16, std::string("\x00\x00\x00\x3B", 4)));
}

TEST(Damaged, ColumnCountIsLimited) {
  std::string text = "[table T]\nfile = t.kv\n[columns T]\n";
  for (std::size_t i = 0; i <= rz::kv::kMaxColumns; ++i)
    text += "C" + std::to_string(i) + " = S 1 @1:0\n";
  rz::kv::Definitions defs;
  std::string message;
  EXPECT_FALSE(rz::kv::ParseDefinitions("wide.ddf", text, &defs, &message));
  EXPECT_EQ(message, "wide.ddf:32771: table 'T' has more than 32767 columns");
}

// Seeded byte mutations of a sound dictionary: each must parse or be refused
// with a message naming the file and a line, and never crash.
TEST(Damaged, MutatedDictionariesParseOrNameTheirLine) {
  const std::string sound = std::string(kItems) +
                            "[columns ITEMS]\nCODE = S 6 @1:0 note \"Code\\x41\"\n"
                            "GROUP = S 8 @2:0 filter = \"g\"\nPRICE = N/F 9.2 @0:30 format DATE\n"
                            "[table OTHER]\nrecord = \"a|b|c\"\ndictionary = x.ddf\ntrim = yes\n";
  std::mt19937 random(20240601);
  const char alphabet[] = "[]=\":@;,.\\ \n\t0123456789xXabcdefSNDLBUPRtableycolumnsk";
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = sound;
    int changes = 1 + static_cast<int>(random() % 6);
    for (int c = 0; c < changes; ++c) {
      std::size_t at = random() % text.size();
      switch (random() % 4) {
        case 0:
          text[at] = alphabet[random() % (sizeof alphabet - 1)];
          break;
        case 1:
          text[at] = static_cast<char>(random() & 0xFF);
          break;
        case 2:
          text.erase(at, 1 + random() % 8);
          break;
        default:
          text.insert(at, text.substr(random() % text.size(), 1 + random() % 16));
      }
      if (text.empty()) text = "x";
    }
    rz::kv::Definitions defs;
    std::string message;
    if (!rz::kv::ParseDefinitions("mut.ddf", text, &defs, &message)) {
      ++refused;
      ASSERT_EQ(message.rfind("mut.ddf:", 0), 0u) << message;
    } else {
      for (const auto& t : defs.tables) EXPECT_NE(defs.FindTable(t.name), nullptr);
    }
  }
  EXPECT_GT(refused, 100);
}

// Seeded byte mutations of a keyed file, opened and read through the library:
// with the page check at open (which refuses most of them) and without it, so
// that the damage is met by reads and writes (the fault guard, the scan order
// check, the check before the first write).
class Mutated : public ::testing::TestWithParam<bool> {};

TEST_P(Mutated, KeyedFilesAnswerCleanly) {
  const std::uint64_t previous =
      rz::kv::SetOpenCheckLimit(GetParam() ? std::uint64_t{16} << 20 : 0);
  ScratchDir dir;
  const std::string sound = ReadFile(MakeSoundFile(dir));
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = sound;
    for (int f = 0; f < 16; ++f) bytes[random() % bytes.size()] = static_cast<char>(random());
    const std::string path = dir.File("mutated-" + std::to_string(round) + ".kv");
    WriteFile(path, bytes);
    ExerciseFile(path, "mutation round " + std::to_string(round));
  }
  rz::kv::SetOpenCheckLimit(previous);
}

INSTANTIATE_TEST_SUITE_P(OpenCheck, Mutated, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "checked" : "unchecked";
                         });

}  // namespace
