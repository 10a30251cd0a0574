// kvtool from the command line: create, load, dump, describe and check, the
// all-or-nothing load, and the sample database checked against its own
// dictionary (every column of every record in the form its definition names).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <set>

#include "tests/unit/kvlio/kv_test_util.h"
#include "tests/unit/tools/tool_run.h"

namespace {

using kvtest::ScratchDir;
using tooltest::Kvtool;

// An ofstream opened for output truncates by default; binary mode keeps each "\n" as one byte.
void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Key 1 runs descending over field 2 first, which is what orders the --key 1 dump below.
const char* kDefs = R"([table ITEMS]
file = items.kv
[layout ITEMS]
separator = |
key = CODE 1:0:4
key = BYGROUP dup 2:0:4:desc 1:0:4
)";

// Records as kvtool lines: escapes for the separator-free binary bytes and a tab.
const char* kLines =
    "A001|blue|\\x00\\xFF\\x7F\n"
    "A002|red |caf\\xC3\\xA9\\tx\n"
    "B001|blue|\\\\back\n";

// A second create without --force must fail with "exists", while --force must succeed, so the file
// loaded below is a fresh one.
TEST(Kvtool, CreateLoadDumpDescribeCheck) {
  ScratchDir dir;
  Write(dir.File("defs.ddf"), kDefs);
  Write(dir.File("input.txt"), kLines);
  std::string file = dir.File("items.kv");
  auto r = Kvtool("create " + dir.File("defs.ddf"));
  ASSERT_EQ(r.status, 0) << r.output;
  r = Kvtool("create " + dir.File("defs.ddf"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("exists"), std::string::npos) << r.output;
  ASSERT_EQ(Kvtool("create " + dir.File("defs.ddf") + " --force").status, 0);

  r = Kvtool("load " + file + " " + dir.File("input.txt"));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("loaded 3 records"), std::string::npos) << r.output;
  r = Kvtool("dump " + file);
  ASSERT_EQ(r.status, 0);
  // The dump must match the input byte for byte, so dump writes the same escapes that load reads,
  // and key 0 orders the records A001, A002, B001.
  EXPECT_EQ(r.output, kLines);
  r = Kvtool("dump " + file + " --key 1 --limit 2");
  // Key 1 sorts "red " before "blue" because it is descending, so A002 leads; --limit 2 stops
  // before B001.
  EXPECT_EQ(r.output, std::string("A002|red |caf\\xC3\\xA9\\tx\n") + "A001|blue|\\x00\\xFF\\x7F\n");
  r = Kvtool("dump " + file + " --hex --from B");
  // --from B leaves only B001, printed as the hex of its stored bytes, where the doubled backslash
  // has become one byte.
  EXPECT_EQ(r.output, "423030317C626C75657C5C6261636B\n");

  r = Kvtool("describe " + file);
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("records    3"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("key 1 BYGROUP"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("segment 2:0:4 desc"), std::string::npos) << r.output;
  r = Kvtool("check " + file);
  EXPECT_EQ(r.status, 0) << r.output;
  // A missing file and an unknown command are both status 2, not the status 1 used for failures.
  EXPECT_EQ(Kvtool("check " + dir.File("none.kv")).status, 2);
  EXPECT_EQ(Kvtool("frobnicate").status, 2);
}

// Each case puts a bad line after good ones; status 1, a message naming file and line, and an
// empty dump show that no earlier line was kept.
TEST(Kvtool, LoadIsAllOrNothing) {
  const char* plain = "[table T]\nfile = t.kv\n[layout T]\nkey = K 1:0:4\n";
  const char* external = "[table T]\nfile = t.kv\n[layout T]\nkey = K ext:0:4\n";
  struct Case {
    const char* defs;
    const char* input;
    const char* message;
  } cases[] = {
      {plain, "A001|x\nA002|y\nA001|z\n", "in.txt:3: Duplicate key not allowed"},
      {plain, "A001|x\nA002|\\q\n", "in.txt:2: bad escape"},
      {external, "A001x\n\nAB\n", "in.txt:3: Key length is invalid for file"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    Write(dir.File("defs.ddf"), c.defs);
    ASSERT_EQ(Kvtool("create " + dir.File("defs.ddf")).status, 0);
    Write(dir.File("in.txt"), c.input);
    auto r = Kvtool("load " + dir.File("t.kv") + " " + dir.File("in.txt"));
    EXPECT_EQ(r.status, 1) << c.input;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    // An empty dump means the records loaded before the failing line were not kept either.
    EXPECT_EQ(Kvtool("dump " + dir.File("t.kv")).output, "") << c.input;
  }
  // A refused definition creates nothing and names its line.
  ScratchDir dir;
  Write(dir.File("defs.ddf"),
        "[table T]\nfile = t.kv\n[layout T]\nkey = K 1:0:4\nkey = E ext:0:4\n");
  auto r = Kvtool("create " + dir.File("defs.ddf"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("defs.ddf:3: layout of 'T'"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(dir.File("t.kv")));
}

// ---------------------------------------------------------------------------
// The sample database against its dictionary.

struct Column {
  KvColumnEntry e;
  // A subtype of 0 matches any subtype, so Is('B') holds for every B column.
  bool Is(char type, char subtype = 0) const {
    return e.type == type && (subtype == 0 || e.subtype == subtype);
  }
  // Returns a copy of the format text, which is empty when the column names no format.
  std::string Format() const { return e.format; }
};

bool AllDigits(const std::string& s) {
  // An empty string counts as not all digits; the unsigned char parameter keeps std::isdigit
  // defined for bytes above 127.
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Whether the stored bytes of a column are in the form its definition names.
std::string FormProblem(const Column& c, const std::string& v) {
  std::string f = c.Format();
  auto trimmed = [&] {
    std::string t = v;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  // Named formats are tested first, then type and subtype, then a mask; anything else, such as
  // text or binary, has no form rule and passes.
  if (f == "DATE") return AllDigits(v) ? "" : "DATE digits";
  if (f == "DATE*SSI") {
    long k = std::strtol(v.c_str(), nullptr, 16);
    // The six characters are read as a hexadecimal number and must lie within the bounds the
    // message names.
    return v.size() == 6 && k >= 2458485 && k <= 2460676 ? "" : "SSI day number out of 2019-2024";
  }
  if (f == "DATE-JUL") return AllDigits(v) && std::atol(v.c_str()) > 10000 ? "" : "JUL day count";
  if (f == "DATE*ORMAK") {
    // The first two bytes each carry a digit of base 64 plus 32: bytes 63 and 61 give (63-32)*64 +
    // (61-32) = 31*64 + 29 = 2013, and the month and day follow as two ASCII digits each.
    int year =
        (static_cast<unsigned char>(v[0]) - 32) * 64 + (static_cast<unsigned char>(v[1]) - 32);
    int month = std::atoi(v.substr(2, 2).c_str()), day = std::atoi(v.substr(4, 2).c_str());
    return year >= 1500 && year < 6000 && month >= 1 && month <= 12 && day >= 1 && day <= 31
               ? ""
               : "ORMAK date";
  }
  if (f == "DATE-PACK") {
    // A value made only of spaces is an unpaid date stored as NULL and passes.
    if (trimmed().empty()) return "";  // not paid: NULL
    std::string digits;
    for (unsigned char b : v) {
      if (b < 32 || b > 131) return "PACK byte";
      char two[3];
      // Each byte minus 32 becomes two decimal digits, so bytes 52,56,35,47 give 20,24,03,15, that
      // is "20240315", and a byte above 131 would need three digits.
      std::snprintf(two, sizeof two, "%02d", b - 32);
      digits += two;
    }
    int month = std::atoi(digits.substr(4, 2).c_str()),
        day = std::atoi(digits.substr(6, 2).c_str());
    // The digits must begin with "20", with the month at digits 4-5 and the day at digits 6-7.
    return digits.compare(0, 2, "20") == 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31
               ? ""
               : "PACK date " + digits;
  }
  if (f == "RIGHT48") return AllDigits(v) ? "" : "zero-filled digits";
  if (f == "RIGHT")
    return v[0] == ' ' && AllDigits(v.substr(v.find_first_not_of(' '))) ? "" : "right-justified";
  if (c.Is('N', 'F') || c.Is('N', 'P') || c.Is('N', 'S'))
    return AllDigits(v) ? "" : "implied-point digits";
  if (c.Is('N', 'G'))
    return AllDigits(v.substr(0, v.size() - 1)) && (v.back() == '+' || v.back() == '-')
               ? ""
               : "sign last";
  if (c.Is('N', 'C') || c.Is('N', 'Z') || c.Is('N', 'D')) {
    // Leading spaces are skipped before counting the digits after the point: "    125.50" gives
    // "125.50", the dot at 3, and 6-3-1 = 2 decimals.
    std::string t =
        v.substr(v.find_first_not_of(' ') == std::string::npos ? 0 : v.find_first_not_of(' '));
    std::size_t dot = t.find('.');
    return dot != std::string::npos && static_cast<int>(t.size() - dot - 1) == c.e.decimals
               ? ""
               : "decimal point";
  }
  if (c.Is('L')) return v == "0" || v == "1" ? "" : "logical";
  // Any non-empty mask requires exactly ten stored digits, the punctuation of the mask not being
  // stored.
  if (c.e.mask[0]) return AllDigits(v) && v.size() == 10 ? "" : "masked digits";
  return "";
}

TEST(Kvtool, SampleDatabaseMatchesItsDictionary) {
  ScratchDir a, b;
  auto r = Kvtool("gen-sample " + a.path() + " --rows 60");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(Kvtool("gen-sample " + b.path() + " --rows 60").status, 0);
  // A third gen-sample into b, which already holds a sample, must be refused with status 1.
  EXPECT_EQ(Kvtool("gen-sample " + b.path() + " --rows 60").status, 1);  // exists

  int env = KVK_AllocEnv(), flags = 0, id = 0;
  char reply[256];
  // The logon reads the dictionary in a's folder; a reply other than 1 stops the test.
  ASSERT_EQ(KVLogon(env, "u", "", "", "", &flags, a.path().c_str(), 0, 0, &id, reply), 1);
  int logon = KVRequestHandle(env, &id);
  int count = 0, error = 0;
  std::string catalogs = a.path() + ",extra.ini";
  // The call only fills count; each table is then fetched by its index.
  ASSERT_EQ(KVGetTables(logon, catalogs.c_str(), -1, 0, 0, 0, 0, 0, &count, &error), 0);
  std::vector<std::string> names;
  std::set<std::string> forms;
  for (int t = 0; t < count; ++t) {
    KvTableEntry entry;
    ASSERT_EQ(KVFetchTable(logon, t, &entry), 1);
    names.push_back(entry.name);
    SCOPED_TRACE(entry.name);
    int n = 0;
    ASSERT_EQ(KVGetColumns(logon, entry.dictPath, 0, entry.name, &n), 0);
    ASSERT_GT(n, 0);
    std::vector<Column> cols(n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(KVFetchColumn(logon, i, &cols[i].e), 0);
    if (entry.recordLength) continue;  // the keyless table has no file
    std::string path = a.File(entry.path);
    // Same content in the second database: the generator is deterministic.
    EXPECT_EQ(Kvtool("dump " + path).output, Kvtool("dump " + b.File(entry.path)).output);
    EXPECT_EQ(Kvtool("check " + path).status, 0);

    int fh = kvtest::Open(path, kKvOpenReadOnly);
    KvFileInfo info;
    ASSERT_NE(KVDescribeFile(fh, &info), 0);
    EXPECT_GT(info.recordCount, 0u);
    KvKeyDesc keys[8];
    KvSegmentDesc segs[16];
    int kc = 8, sc = 16;
    ASSERT_NE(KVDescribeIndex(fh, 0, &kc, &sc, keys, segs), 0);
    // When key 0's first segment is the external field, each record begins with keyLength key
    // bytes that belong to no separated field, so field splitting starts after them.
    std::size_t extKey = segs[0].field == kKvExternalField ? keys[0].keyLength : 0;
    for (const std::string& record : kvtest::Scan(fh, 1)) {
      std::string rec = record;
      if (entry.trimFlag)
        while (!rec.empty() && rec.back() == '\0') rec.pop_back();
      // Fields of the data after the external key.
      std::vector<std::size_t> starts{extKey};
      // starts[i] is where field i+1 begins: "A001|blue|x" gives {0, 5, 10}, so field 2 runs from
      // 5 to starts[2]-1 = 9, which is "blue".
      for (std::size_t p = extKey;
           (p = rec.find(static_cast<char>(info.separator), p)) != std::string::npos; ++p)
        starts.push_back(p + 1);
      for (const Column& c : cols) {
        std::size_t begin, end;
        // Field 0 addresses the whole record, with the offset counted from its first byte.
        if (c.e.field == 0) {
          begin = 0;
          end = rec.size();
        } else {
          ASSERT_LE(static_cast<std::size_t>(c.e.field), starts.size()) << c.e.name;
          begin = starts[c.e.field - 1];
          // The last field has no following separator and runs to the end of the record.
          end = static_cast<std::size_t>(c.e.field) < starts.size() ? starts[c.e.field] - 1
                                                                    : rec.size();
        }
        if (c.Is('B')) end = rec.size();  // binary bytes run to the end of the record
        std::size_t at = begin + c.e.offset;
        // have counts the bytes from the column's offset to its field's end, and is 0 when the
        // offset lies past that end.
        std::size_t have = end > at ? end - at : 0;
        // These columns may be shorter than their length, so only 1 to length bytes are required,
        // and the value is all the bytes there are.
        bool variable =
            c.Is('N', 'D') || c.Format() == "DATE-JUL" || (entry.trimFlag && c.e.field == 3);
        if (variable) {
          ASSERT_GE(have, 1u) << c.e.name;
          ASSERT_LE(have, static_cast<std::size_t>(c.e.length)) << c.e.name;
        } else if (c.e.field == 0) {
          ASSERT_GE(have, static_cast<std::size_t>(c.e.length)) << c.e.name;
        } else {
          // At a nonzero offset this compares have with itself, so only columns starting at offset
          // 0 must fill their field exactly.
          ASSERT_EQ(have, static_cast<std::size_t>(c.e.offset ? have : c.e.length))
              << c.e.name << " in " << record;
        }
        std::string value = rec.substr(at, variable ? have : c.e.length);
        std::string problem = FormProblem(c, value);
        ASSERT_EQ(problem, "") << c.e.name << " = '" << value << "' in " << record;
        // Columns without a format are recorded as type/subtype, e.g. "N/G", or "B/" when the
        // subtype is 0, matching the list checked below.
        forms.insert(c.Format().empty() ? std::string(1, c.e.type) + "/" +
                                              (c.e.subtype ? std::string(1, c.e.subtype) : "")
                                        : c.Format());
      }
    }
    KVK_close(fh);
  }
  // Tables must come back in this order, including the keyless one skipped above.
  EXPECT_EQ(names,
            (std::vector<std::string>{"CUSTOMERS", "PRODUCTS", "ORDERS", "OPENORDERS", "ORDERLINES",
                                      "INVOICES", "PRICES", "NOTES", "COMPANY", "CUSTCODES"}));
  // Every stored form the storage layer reads occurs.
  for (const char* form :
       {"DATE", "DATE*SSI", "DATE-JUL", "DATE*ORMAK", "DATE-PACK", "RIGHT", "RIGHT48", "N/F", "N/P",
        "N/S", "N/G", "N/C", "N/Z", "N/D", "B/", "U/", "S/", "L/"})
    EXPECT_TRUE(forms.count(form)) << form;
  // The logon handle is freed before the environment it was allocated from.
  KVFreeHandle(logon);
  KVK_DeAllocEnv(env);
}

}  // namespace
