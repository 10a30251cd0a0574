// Keyed files: creation from a layout, the description blocks as the storage
// layer reads them byte by byte, and the errors of opening.
#include <cstring>
#include <fstream>

#include "tests/unit/kvlio/kv_test_util.h"

namespace {

using kvtest::ScratchDir;

// Three keys over four segments. ORDERNO is field 1 at offset 0, 6 bytes. BYCUST is a dup key of
// field 2 (4 bytes) plus field 3 (8 bytes, descending), so 12 bytes. REF is unique: field 4 from
// offset 2, 5 bytes. The assertions below show each triple is field:offset:length.
const char* kOrders = R"(
[table ORDERS]
file = orders.kv
[layout ORDERS]
type = 1
flags = 0x100
separator = |
key = ORDERNO 1:0:6
key = BYCUST dup 2:0:4 3:0:8:desc
key = REF unique 4:2:5
)";

// Copies sizeof(T) bytes starting at byte `offset` into a local, so values can be read at any
// offset without alignment or aliasing trouble; the caller must keep offset + sizeof(T) inside the
// block.
template <typename T>
T At(const void* block, int offset) {
  T v;
  std::memcpy(&v, static_cast<const char*>(block) + offset, sizeof v);
  return v;
}

// Checks raw byte offsets rather than member names, so a change to the layout of the description
// structs fails here.
TEST(KeyedFile, DescriptionBlocksAtTheirOffsets) {
  ScratchDir dir;
  std::string path = kvtest::CreateFromText(dir, kOrders, "ORDERS");
  int fh = kvtest::Open(path);
  ASSERT_GT(kvtest::Insert(fh, "000001|C001|20240105|XXABCDE"), 0);

  // Plain bytes cast to KvFileInfo; the largest offset read, 48 plus four bytes, lies inside the
  // 56.
  unsigned char info[56];
  ASSERT_NE(KVDescribeFile(fh, reinterpret_cast<KvFileInfo*>(info)), 0);
  EXPECT_EQ(At<int>(info, 28), 0x100);  // flags
  EXPECT_EQ(At<int>(info, 32), 1);      // file type
  EXPECT_EQ(At<int>(info, 40), 3);      // keys
  EXPECT_EQ(At<int>(info, 48), 4);      // segments
  EXPECT_EQ(reinterpret_cast<KvFileInfo*>(info)->separator, '|');
  EXPECT_EQ(reinterpret_cast<KvFileInfo*>(info)->recordCount, 1u);

  // keys and segs go in as array capacities and come back as the file's true counts; the second
  // call below depends on this.
  int keys = 3, segs = 4;
  // Strides are 40 bytes per key description and 16 per segment, matching the offsets used below.
  unsigned char keyBlock[3 * 40], segBlock[4 * 16];
  ASSERT_NE(KVDescribeIndex(fh, 0, &keys, &segs, reinterpret_cast<KvKeyDesc*>(keyBlock),
                            reinterpret_cast<KvSegmentDesc*>(segBlock)),
            0);
  EXPECT_EQ(keys, 3);
  EXPECT_EQ(segs, 4);
  // Key descriptions: length, segment count, name from byte 13.
  EXPECT_EQ(At<int>(keyBlock, 0), 6);
  EXPECT_EQ(At<int>(keyBlock, 4), 1);
  EXPECT_STREQ(reinterpret_cast<char*>(keyBlock + 13), "ORDERNO");
  // The second key, BYCUST, starts 40 bytes in: its length 12 is the sum of its 4- and 8-byte
  // segments, and it has 2 segments.
  EXPECT_EQ(At<int>(keyBlock + 40, 0), 12);
  EXPECT_EQ(At<int>(keyBlock + 40, 4), 2);
  EXPECT_STREQ(reinterpret_cast<char*>(keyBlock + 40 + 13), "BYCUST");
  // Segments: length with bit 7 = descending, flags at 4, field at 8, offset at 12.
  EXPECT_EQ(segBlock[0], 6);
  EXPECT_EQ(At<int>(segBlock, 4) & 0x20, 0);  // key 0 unique
  // Segments are numbered in key order (0 ORDERNO, 1 and 2 BYCUST, 3 REF), so index 2 is BYCUST's
  // 8-byte descending date: 0x80 | 8 = 0x88.
  EXPECT_EQ(segBlock[16 * 2], 0x80 | 8);
  EXPECT_EQ(At<int>(segBlock + 16 * 2, 8), 3);
  // Segment 3 is REF, layout 4:2:5: uniqueness bit set, field 4 at byte 8, offset 2 at byte 12.
  EXPECT_EQ(At<int>(segBlock + 16 * 3, 4) & 0x01, 0x01);  // REF unique
  EXPECT_EQ(At<int>(segBlock + 16 * 3, 8), 4);
  EXPECT_EQ(At<int>(segBlock + 16 * 3, 12), 2);
  // Bit 0x01 is clear on the dup key's first segment, unlike REF's.
  EXPECT_EQ(At<int>(segBlock + 16 * 1, 4) & 0x01, 0);  // BYCUST not unique

  // Arrays that are too small are filled as far as they go; counts tell the truth.
  keys = 1;
  // Both capacities are 1, below the real 3 and 4; the call must still succeed and report the full
  // counts.
  segs = 1;
  ASSERT_NE(KVDescribeIndex(fh, 0, &keys, &segs, reinterpret_cast<KvKeyDesc*>(keyBlock),
                            reinterpret_cast<KvSegmentDesc*>(segBlock)),
            0);
  EXPECT_EQ(keys, 3);
  EXPECT_EQ(segs, 4);
  // A successful close returns 0.
  EXPECT_EQ(KVK_close(fh), 0);
}

TEST(KeyedFile, OpenErrors) {
  ScratchDir dir;
  std::string path = kvtest::CreateFromText(dir, kOrders, "ORDERS");
  std::string notKeyed = dir.File("plain.txt");
  // A real file that is not keyed, so open must report kKvErrNotKeyed rather than kKvErrNoFile.
  std::ofstream(notKeyed) << "hello\n";
  // Each case must make KVK_OpenExt return -1 and set `error` to the listed code; the third one
  // prefixes an existing file's path with a remote form.
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {dir.File("missing.kv"), kKvErrNoFile},
      {notKeyed, kKvErrNotKeyed},
      {"[rmt:host;20222]" + path, kKvErrNetwork},
  };
  for (const auto& c : cases) {
    std::uint16_t error = 0;
    EXPECT_EQ(KVK_OpenExt(0, c.path.c_str(), "", 0, 0, &error), -1) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
  // A failed open creates nothing.
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.kv")));
  // A handle number never returned by an open gives kKvErrBadHandle from KVK_geterrno.
  EXPECT_EQ(KVK_geterrno(987654), kKvErrBadHandle);
}

TEST(KeyedFile, PasswordIsChecked) {
  ScratchDir dir;
  // The password line is appended after the last section, [layout ORDERS], so it becomes that
  // layout's password.
  std::string text = std::string(kOrders) + "password = s3cret\n";
  std::string path = kvtest::CreateFromText(dir, text, "ORDERS");
  std::uint16_t error = 0;
  // A wrong password of length 5 is refused.
  EXPECT_EQ(KVK_OpenExt(0, path.c_str(), "wrong", 5, 0, &error), -1);
  EXPECT_EQ(error, kKvErrPassword);
  // Leaving the password out is refused as well, with the same error.
  EXPECT_EQ(KVK_OpenExt(0, path.c_str(), "", 0, 0, &error), -1);
  EXPECT_EQ(error, kKvErrPassword);
  // The length counts: "s3cretXYZ" cut to 6 bytes is the password.
  int fh = KVK_OpenExt(0, path.c_str(), "s3cretXYZ", 6, 0, &error);
  // A successful open returns a handle greater than 0.
  ASSERT_GT(fh, 0);
  KvFileInfo info;
  ASSERT_NE(KVDescribeFile(fh, &info), 0);
  // The description block reports that the file has a password.
  EXPECT_EQ(info.hasPassword, 1);
  KVK_close(fh);
}

TEST(KeyedFile, ReadOnlyOpensRefuseWrites) {
  ScratchDir dir;
  std::string path = kvtest::CreateFromText(dir, kOrders, "ORDERS");
  int rw = kvtest::Open(path);
  ASSERT_GT(kvtest::Insert(rw, "000001|C001|20240105|XXABCDE"), 0);

  // A read-only handle is opened on the same file while the writable one stays open.
  int ro = kvtest::Open(path, kKvOpenReadOnly);
  // The insert is refused with -1 and the read-only error, but the scan below still sees the one
  // record that came in through `rw`.
  EXPECT_EQ(kvtest::Insert(ro, "000002|C001|20240105|XXABCDF"), -1);
  EXPECT_EQ(KVK_geterrno(ro), kKvErrReadOnly);
  ASSERT_EQ(kvtest::Scan(ro, 1).size(), 1u);
  // 28 is the record's length (6+1+4+1+8+1+7); the rewrite of existing key 000001 is refused just
  // like the insert.
  EXPECT_EQ(KVK_ExtWrite(ro, "000001|C002|20240105|XXABCDE", 28), -1);
  EXPECT_EQ(KVK_geterrno(ro), kKvErrReadOnly);
  EXPECT_EQ(KVK_remove(ro, "000001", 6), -1);
  EXPECT_EQ(KVK_geterrno(ro), kKvErrReadOnly);
  // A batch cannot even be started on a read-only handle.
  EXPECT_EQ(KVK_BeginBatch(ro), -1);
  EXPECT_EQ(KVK_geterrno(ro), kKvErrReadOnly);

  // Mode 4 of an environment makes all its opens read-only.
  int env = KVK_AllocEnv();
  ASSERT_EQ(KVSetEnvMode(env, kKvModeReadOnly, 1), 0);
  std::uint16_t error = 0;
  // The open flags are 0, so the refusal below comes only from the environment's mode.
  int envRo = KVK_OpenExt(env, path.c_str(), "", 0, 0, &error);
  ASSERT_GT(envRo, 0);
  EXPECT_EQ(kvtest::Insert(envRo, "000003|C001|20240105|XXABCDG"), -1);
  EXPECT_EQ(KVK_geterrno(envRo), kKvErrReadOnly);
  KVK_close(envRo);
  KVK_close(ro);
  KVK_close(rw);
  // The environment is released only after the handle opened in it is closed.
  KVK_DeAllocEnv(env);
}

TEST(KeyedFile, CreateRefusesBadLayouts) {
  ScratchDir dir;
  // Value-initialized, so every field the cases do not set is zero.
  KvFileInfo info{};
  info.fileType = 1;
  info.separator = '|';
  KvKeyDesc key{};
  KvSegmentDesc seg[2]{};
  // Each case makes one layout rule fail: keyCount against segmentCount, key.segmentCount against
  // info.segmentCount, segment length, and the segment field number.
  struct Case {
    const char* what;
    int keyCount, segCount, keySegs;
    int field0, len0, field1;
    int error;
  } cases[] = {
      {"no keys", 0, 0, 0, 1, 4, 1, kKvErrBadKeyNumber},
      {"segment count disagrees", 1, 2, 1, 1, 4, 1, kKvErrSegment},
      {"zero-length segment", 1, 1, 1, 1, 0, 1, kKvErrSegment},
      {"external mixed with data", 1, 2, 2, 255, 4, 1, kKvErrSegment},
      {"field out of range", 1, 1, 1, 300, 4, 1, kKvErrSegment},
  };
  // A fresh file name per case, so the existence check cannot be fooled by an earlier case.
  int n = 0;
  for (const auto& c : cases) {
    info.keyCount = c.keyCount;
    info.segmentCount = c.segCount;
    key.segmentCount = c.keySegs;
    seg[0].field = c.field0;
    seg[0].length = static_cast<std::uint8_t>(c.len0);
    seg[1].field = c.field1;
    seg[1].length = 4;
    std::string path = dir.File("bad" + std::to_string(n++) + ".kv");
    std::uint16_t error = 0;
    // No password (null, length 0); every case must fail with -1 before any file is made.
    EXPECT_EQ(KVK_CreateExt(0, path.c_str(), nullptr, 0, &info, &key, seg, &error), -1) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
  }
  // An existing file is never overwritten.
  std::string path = kvtest::CreateFromText(dir, kOrders, "ORDERS");
  // A layout that is otherwise valid (one key, one 4-byte segment on field 1), so the only cause
  // of failure is that the path already exists.
  info.keyCount = info.segmentCount = key.segmentCount = 1;
  seg[0].field = 1;
  seg[0].length = 4;
  std::uint16_t error = 0;
  EXPECT_EQ(KVK_CreateExt(0, path.c_str(), nullptr, 0, &info, &key, seg, &error), -1);
  // Only a nonzero error is required here, not a specific code.
  EXPECT_NE(error, 0);
  char text[256];
  // With environment 0 the last error text is returned with a positive length, and it names the
  // file.
  EXPECT_GT(KVGetErrorText(0, text, sizeof text), 0);
  EXPECT_NE(std::string(text).find("orders.kv"), std::string::npos) << text;
}

}  // namespace
