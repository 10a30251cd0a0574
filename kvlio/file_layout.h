// The layout of a keyed file: its type, flags, separator, password check and
// keys with their segments. Built from the description blocks that a creator
// passes, stored in the file, read back at open and turned into the blocks that
// KVDescribeFile and KVDescribeIndex deliver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kvlio/kvlio.h"

namespace rz::kv {

struct SegmentLayout {
  int length = 0;  ///< bytes, 1-127
  bool descending = false;
  int flags = 0;   ///< segment flags as given at creation
  int field = 0;   ///< 0 whole record, 1.. fields, 255 external key
  int offset = 0;  ///< offset in the field (or in the external key)
};

struct KeyLayout {
  std::string name;
  int length = 0;  ///< sum of the segment lengths
  bool unique = true;
  /// Index of this key among the non-unique keys (its slot in a record's
  /// sequence header), -1 for unique keys.
  int dupSlot = -1;
  std::vector<SegmentLayout> segments;
  /// 0xFF at the bytes of descending segments, else 0; XOR turns natural key
  /// bytes into stored ones and back.
  std::string invertMask;
};

struct FileLayout {
  int fileType = kKvFileTypeKeyed;
  int flags = 0;
  int separator = '|';
  bool hasPassword = false;
  std::uint64_t passwordSalt = 0;
  std::uint64_t passwordHash = 0;
  std::vector<KeyLayout> keys;
  /// Length of the external key at the front of every record, 0 when key 0 lies
  /// in the data.
  int externalKeyLength = 0;
  /// Number of non-unique keys: each has an 8-byte insertion sequence in the
  /// header of every stored record.
  int dupKeyCount = 0;

  int SegmentCount() const;
  int MaxKeyLength() const;
};

/// Builds and checks a layout from creation blocks. On failure returns false
/// with the library error number and a text saying what is wrong.
bool LayoutFromBlocks(const KvFileInfo& info, const KvKeyDesc* keys, const KvSegmentDesc* segments,
                      FileLayout* layout, int* error, std::string* message);

/// Sets the password check of a layout (a salted hash; the data are not
/// encrypted, the check only refuses opens without the password).
void SetPassword(FileLayout* layout, const char* password, int length);
/// True when the given password opens the file.
bool PasswordMatches(const FileLayout& layout, const char* password, int length);

/// The stored form of a layout, and back (false for a damaged or foreign value).
std::string EncodeLayout(const FileLayout& layout);
bool DecodeLayout(const void* data, std::size_t size, FileLayout* layout);

/// Fills the description blocks of a layout.
void DescribeLayout(const FileLayout& layout, KvFileInfo* info);
void DescribeKey(const FileLayout& layout, int key, int firstSegment, KvKeyDesc* desc);
void DescribeSegment(const SegmentLayout& segment, KvSegmentDesc* desc);

}  // namespace rz::kv
