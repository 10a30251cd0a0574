// kvtool describe, dump and check: looking into keyed files.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "kvlio/kvlio.h"
#include "tools/commands.h"

namespace rz::tools {
namespace {

// Shows the separator as a quoted character plus its code when it is a printable byte, and as the
// bare number otherwise. For example, 59 gives "';' (59)" and 9 gives "9". The 0–255 test comes
// first because std::isprint is only defined for values that fit an unsigned char (or EOF).
std::string SeparatorText(int sep) {
  char buf[32];
  if (sep >= 0 && sep <= 255 && std::isprint(sep))
    std::snprintf(buf, sizeof buf, "'%c' (%d)", sep, sep);
  else
    std::snprintf(buf, sizeof buf, "%d", sep);
  return buf;
}

}  // namespace

// Returns 2 for a wrong argument count, which makes main print the usage, and 1 when the file
// cannot be opened or described. The key and segment counts from KVDescribeFile size the two
// arrays that KVDescribeIndex fills.
int CmdDescribe(const Args& args) {
  if (args.positional.size() != 1) return 2;
  const std::string& path = args.positional[0];
  int fh = OpenFile(path, args.Get("password"), true);
  if (fh < 0) return 1;
  KvFileInfo info;
  if (!KVDescribeFile(fh, &info)) {
    std::fprintf(stderr, "kvtool: %s: %s\n", path.c_str(), LibraryError(KVK_geterrno(fh)).c_str());
    KVK_close(fh);
    return 1;
  }
  int keyCount = info.keyCount, segCount = info.segmentCount;
  std::vector<KvKeyDesc> keys(keyCount);
  std::vector<KvSegmentDesc> segs(segCount);
  // keyCount and segCount are passed by pointer, and the key loop below runs on keyCount as this
  // call leaves it.
  KVDescribeIndex(fh, 0, &keyCount, &segCount, keys.data(), segs.data());
  std::printf("file       %s\n", path.c_str());
  std::printf("type       %d\n", info.fileType);
  std::printf("flags      0x%X\n", static_cast<unsigned>(info.flags));
  std::printf("separator  %s\n", SeparatorText(info.separator).c_str());
  std::printf("password   %s\n", info.hasPassword ? "yes" : "no");
  std::printf("records    %u\n", info.recordCount);
  std::printf("next       %u\n", info.nextRecord);
  // The segments of each key are a contiguous run of segs, starting at firstSegment. Bit 0 of the
  // key's attributes decides between "unique" and "duplicates".
  for (int k = 0; k < keyCount; ++k) {
    const KvKeyDesc& key = keys[k];
    std::printf("key %d %-20s length %d, %s\n", k, key.name[0] ? key.name : "-", key.keyLength,
                key.attributes & 1 ? "unique" : "duplicates");
    for (int s = key.firstSegment; s < key.firstSegment + key.segmentCount; ++s) {
      const KvSegmentDesc& seg = segs[s];
      // A segment prints as field:offset:length. The field is shown as "ext" when it equals
      // kKvExternalField. Only the low 7 bits of length are the length; the kKvSegDescending bit
      // selects "desc" over "asc".
      std::string field = seg.field == kKvExternalField ? "ext" : std::to_string(seg.field);
      std::printf("  segment %s:%d:%d %s flags 0x%02X\n", field.c_str(), seg.offset,
                  seg.length & 0x7F, seg.length & kKvSegDescending ? "desc" : "asc", seg.flags);
    }
  }
  KVK_close(fh);
  return 0;
}

// The user's --key counts from 0, but the library gets key number 1 for key 0. A --limit of -1,
// the default, means no limit.
int CmdDump(const Args& args) {
  if (args.positional.size() != 1) return 2;
  const std::string& path = args.positional[0];
  int fh = OpenFile(path, args.Get("password"), true);
  if (fh < 0) return 1;
  long key = 0, limit = -1;
  if (!ParseNumber(args.Get("key", "0"), 0, kKvMaxKeys - 1, &key) ||
      !ParseNumber(args.Get("limit", "-1"), -1, 2147483647L, &limit)) {
    std::fprintf(stderr, "kvtool dump: --key must be 0-%d and --limit a whole number\n",
                 kKvMaxKeys - 1);
    return 2;
  }
  int keyNo = static_cast<int>(key) + 1;
  std::string prefix = args.Get("from");
  bool hex = args.Has("hex");
  int status = 0;
  // Seeks with the --from prefix, which is empty by default. A kKvErrNoRecord failure is not fatal
  // and the read loop still runs; any other seek error ends the command with 1.
  if (KVK_seek(fh, prefix.data(), static_cast<int>(prefix.size()), keyNo) != 0 &&
      KVK_geterrno(fh) != kKvErrNoRecord) {
    std::fprintf(stderr, "kvtool: %s: %s\n", path.c_str(), LibraryError(KVK_geterrno(fh)).c_str());
    KVK_close(fh);
    return 1;
  }
  // One buffer of the maximum record length is reused for every read; each read's return value
  // gives the record's byte count.
  std::string buf(kKvMaxRecordLength, '\0');
  // The loop stops at the limit, at kKvEndOfRange, or at a read error, which sets status 1. With
  // --limit 3 it reads for n = 0, 1 and 2.
  for (long n = 0; limit < 0 || n < limit; ++n) {
    int len = KVK_RestrictedRead(fh, nullptr, keyNo, buf.data(), static_cast<int>(buf.size()), 0);
    if (len == kKvEndOfRange) break;
    if (len < 0) {
      std::fprintf(stderr, "kvtool: %s: %s\n", path.c_str(),
                   LibraryError(KVK_geterrno(fh)).c_str());
      status = 1;
      break;
    }
    std::string record(buf.data(), len);
    std::string line = hex ? Hex(record) : RecordToLine(record);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  KVK_close(fh);
  return status;
}

// Exit codes follow the usage text: 0 sound, 1 problems found, 2 bad arguments or an unreadable
// file. That is why a failed open returns 2 here instead of 1.
int CmdCheck(const Args& args) {
  if (args.positional.size() != 1) return 2;
  const std::string& path = args.positional[0];
  int fh = OpenFile(path, args.Get("password"), true);
  if (fh < 0) return 2;
  // KVK_check writes its report into this 8192-byte buffer and returns the problem count, or a
  // negative value on failure. The report is printed with c_str, so output stops at the first NUL.
  std::string report(8192, '\0');
  int problems = KVK_check(fh, report.data(), static_cast<int>(report.size()));
  if (problems < 0) {
    std::fprintf(stderr, "kvtool: %s: %s\n", path.c_str(), LibraryError(KVK_geterrno(fh)).c_str());
    KVK_close(fh);
    return 2;
  }
  // Value-initialised so that the summary line has zero counts when KVDescribeFile fails; its
  // result is not checked.
  KvFileInfo info{};
  KVDescribeFile(fh, &info);
  KVK_close(fh);
  if (problems == 0) {
    std::printf("%s: sound, %u records, %d keys\n", path.c_str(), info.recordCount, info.keyCount);
    return 0;
  }
  std::printf("%s: %d problems\n%s", path.c_str(), problems, report.c_str());
  return 1;
}

}  // namespace rz::tools
