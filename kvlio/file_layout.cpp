// Checking, storing and describing the layout of a keyed file.
#include "kvlio/file_layout.h"

#include <cstring>
#include <random>

namespace rz::kv {
namespace {

// First four bytes of every encoded layout; DecodeLayout turns down any value whose first four
// bytes differ.
constexpr char kLayoutMagic[4] = {'K', 'V', 'L', 'F'};
// Written right after the magic; DecodeLayout accepts only exactly this version, and
// DescribeLayout reports it as formatVersion.
constexpr std::uint32_t kLayoutVersion = 1;

// FNV-1a over a salt and the password, iterated; a check value, not secrecy.
std::uint64_t HashPassword(std::uint64_t salt, const char* password, int length) {
  // Starts from the FNV-1a offset basis mixed with the salt, so equal passwords under different
  // salts begin from different states.
  std::uint64_t h = 1469598103934665603ull ^ salt;
  // Each of the 1000 rounds feeds the eight salt bytes, lowest byte first, then every password
  // byte, so the work is 1000 × (8 + length) multiply steps; a zero length still mixes the salt.
  for (int round = 0; round < 1000; ++round) {
    for (int i = 0; i < 8; ++i) {
      h ^= (salt >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
    for (int i = 0; i < length; ++i) {
      // Read as unsigned so that bytes of 0x80 and above enter as 128-255 rather than as
      // sign-extended negatives.
      h ^= static_cast<unsigned char>(password[i]);
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Counts bytes up to the first NUL; a negative length means NUL-terminated, a non-negative one
// caps the count. For example "abc" with length 10 gives 3, "abcdef" with length 2 gives 2, and a
// null pointer gives 0.
int PasswordLength(const char* password, int length) {
  if (!password) return 0;
  int n = 0;
  while ((length < 0 || n < length) && password[n] != '\0') ++n;
  return n;
}

// Big-endian, most significant byte first: 258 becomes 00 00 01 02. Reader::Number reads the bytes
// back in the same order.
void PutU32(std::string* out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string* out, std::uint64_t v) {
  for (int i = 7; i >= 0; --i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads big-endian numbers and short strings from a stored layout.
struct Reader {
  // Next unread byte; each successful read moves it forward.
  const unsigned char* p;
  // Bytes still unread after p; DecodeLayout requires it to reach exactly 0.
  std::size_t left;
  // Nothing sets this back to true, so one short read keeps it false; callers test it after a
  // group of reads rather than after each one.
  bool ok = true;

  // On short input it sets ok to false, returns 0 and consumes nothing; otherwise it folds the
  // bytes in big-endian order, e.g. 00 00 01 02 read with bytes 4 gives 258.
  std::uint64_t Number(int bytes) {
    if (left < static_cast<std::size_t>(bytes)) {
      ok = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    p += bytes;
    left -= bytes;
    return v;
  }
  // One length byte followed by that many bytes, so names of at most 255 bytes; a short read
  // returns an empty string with ok false.
  std::string Text() {
    std::size_t n = Number(1);
    if (!ok || left < n) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p), n);
    p += n;
    left -= n;
    return s;
  }
};

// Completes the derived fields of a layout: key lengths, masks, slots.
void Complete(FileLayout* layout) {
  // Recounted from zero on every call. Both callers run this only after all keys are built, and
  // both guarantee at least one segment per key, which the access to segments[0] below relies on.
  layout->dupKeyCount = 0;
  for (auto& key : layout->keys) {
    key.length = 0;
    // Segments of 4 and 6 bytes give a key length of 10.
    for (const auto& seg : key.segments) key.length += seg.length;
    key.invertMask.clear();
    // One mask byte per key byte: an ascending 3-byte segment followed by a descending 2-byte one
    // gives 00 00 00 FF FF.
    for (const auto& seg : key.segments)
      key.invertMask.append(seg.length, seg.descending ? '\xFF' : '\0');
    // Non-unique keys are numbered in key order: keys unique, duplicate, duplicate get slots -1, 0
    // and 1, and dupKeyCount ends at 2.
    key.dupSlot = key.unique ? -1 : layout->dupKeyCount++;
  }
  layout->externalKeyLength = 0;
  // Only the first segment is tested; LayoutFromBlocks has already made sure that key 0 is either
  // all external or not external at all.
  if (!layout->keys.empty() && layout->keys[0].segments[0].field == kKvExternalField)
    layout->externalKeyLength = layout->keys[0].length;
}

}  // namespace

// Total over all keys; for a layout built by LayoutFromBlocks it equals the info.segmentCount it
// was built from.
int FileLayout::SegmentCount() const {
  int n = 0;
  for (const auto& key : keys) n += static_cast<int>(key.segments.size());
  return n;
}

// Uses the lengths set by Complete; a layout with no keys gives 0.
int FileLayout::MaxKeyLength() const {
  int n = 0;
  for (const auto& key : keys) n = key.length > n ? key.length : n;
  return n;
}

// The segment array is flat: the segments of key k follow those of all earlier keys, and `used`
// marks where key k starts. *layout is written only on success, *error and *message only on
// failure.
bool LayoutFromBlocks(const KvFileInfo& info, const KvKeyDesc* keys, const KvSegmentDesc* segments,
                      FileLayout* layout, int* error, std::string* message) {
  // Sets both outputs and returns false, so each check can end with a single return.
  auto fail = [&](int code, std::string text) {
    *error = code;
    *message = std::move(text);
    return false;
  };
  // Built in a local so that a failed check leaves the caller's layout untouched.
  FileLayout out;
  out.fileType = info.fileType;
  out.flags = info.flags;
  out.separator = info.separator;
  if (info.separator < 0 || info.separator > 255)
    return fail(kKvErrNotEnoughInfo, "separator must be a byte value 0-255");
  if (info.keyCount < 1 || info.keyCount > kKvMaxKeys)
    return fail(kKvErrBadKeyNumber, "a file needs 1 to " + std::to_string(kKvMaxKeys) + " keys");
  if (!keys || !segments) return fail(kKvErrNotEnoughInfo, "key or segment descriptions missing");
  int used = 0;
  for (int k = 0; k < info.keyCount; ++k) {
    const KvKeyDesc& kd = keys[k];
    KeyLayout key;
    // strnlen stops at kKvKeyNameSize bytes, so an unterminated name is not read past its field; a
    // name that fills all of them leaves no room for a terminator and is turned down below.
    key.name.assign(kd.name, strnlen(kd.name, kKvKeyNameSize));
    if (key.name.size() >= kKvKeyNameSize)
      return fail(kKvErrNotEnoughInfo, "key " + std::to_string(k) + ": name too long");
    if (kd.segmentCount < 1)
      return fail(kKvErrSegment, "key " + std::to_string(k) + " has no segments");
    // Checked before the inner loop so it never reads past the info.segmentCount entries of the
    // segment array.
    if (used + kd.segmentCount > info.segmentCount)
      return fail(kKvErrSegment, "keys use more segments than the file declares");
    bool dupFlag = false, uniqueFlag = false;
    for (int s = 0; s < kd.segmentCount; ++s) {
      const KvSegmentDesc& sd = segments[used + s];
      SegmentLayout seg;
      // The low seven bits give the length, so 1-127; the descending bit is taken out on its own.
      seg.length = sd.length & 0x7F;
      seg.descending = (sd.length & kKvSegDescending) != 0;
      seg.flags = sd.flags;
      seg.field = sd.field;
      seg.offset = sd.offset;
      std::string where = "key " + std::to_string(k) + " segment " + std::to_string(s);
      if (seg.length < 1) return fail(kKvErrSegment, where + ": length must be 1-127");
      if (seg.offset < 0) return fail(kKvErrSegment, where + ": negative offset");
      if (seg.field < 0 || (seg.field > 254 && seg.field != kKvExternalField))
        return fail(kKvErrSegment, where + ": field must be 0-254 or 255 (external)");
      if (seg.field == kKvExternalField && k != 0)
        return fail(kKvErrSegment, where + ": only key 0 can be external");
      // One segment carrying a flag is enough to set it for the whole key.
      dupFlag |= (seg.flags & kKvSegDuplicates) != 0;
      uniqueFlag |= (seg.flags & kKvSegUnique) != 0;
      key.segments.push_back(seg);
    }
    used += kd.segmentCount;
    // Key 0 is unique unless some segment asks for duplicates; every other key is non-unique
    // unless some segment asks for uniqueness.
    key.unique = (k == 0) ? !dupFlag : uniqueFlag;
    // An external key is all external: its bytes are the front of each record.
    bool anyExternal = false, allExternal = true;
    for (const auto& seg : key.segments) {
      anyExternal |= seg.field == kKvExternalField;
      allExternal &= seg.field == kKvExternalField;
    }
    // allExternal starts true, so it stays true only if every segment is external; e.g. a key 0
    // with segments on fields 255 and 3 is turned down.
    if (anyExternal && !allExternal)
      return fail(kKvErrSegment, "key 0 mixes external and data segments");
    out.keys.push_back(std::move(key));
  }
  // Every declared segment must be used: a file that declares 5 segments while its keys use 4
  // fails here.
  if (used != info.segmentCount)
    return fail(kKvErrSegment, "the file declares " + std::to_string(info.segmentCount) +
                                   " segments, the keys use " + std::to_string(used));
  // Key lengths and externalKeyLength are derived here, so the two checks that follow must come
  // after this call.
  Complete(&out);
  for (std::size_t k = 0; k < out.keys.size(); ++k) {
    if (out.keys[k].length > kKvMaxKeyLength)
      return fail(kKvErrKeyLength, "key " + std::to_string(k) + " is longer than " +
                                       std::to_string(kKvMaxKeyLength) + " bytes");
  }
  if (out.externalKeyLength) {
    // External segments address the key bytes; they must lie inside the key.
    for (const auto& seg : out.keys[0].segments) {
      // With an external key of 8 bytes, a segment at offset 6 of length 4 reaches byte 10 and
      // fails.
      if (seg.offset + seg.length > out.externalKeyLength)
        return fail(kKvErrSegment, "an external segment lies outside the external key");
    }
  }
  *layout = std::move(out);
  return true;
}

// A null or empty password removes the check. Otherwise each call draws a fresh 64-bit salt from
// two random_device values, so setting the same password twice stores a different hash each time.
void SetPassword(FileLayout* layout, const char* password, int length) {
  int n = PasswordLength(password, length);
  if (n == 0) {
    layout->hasPassword = false;
    layout->passwordSalt = layout->passwordHash = 0;
    return;
  }
  std::random_device rd;
  layout->passwordSalt = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  layout->hasPassword = true;
  layout->passwordHash = HashPassword(layout->passwordSalt, password, n);
}

bool PasswordMatches(const FileLayout& layout, const char* password, int length) {
  // A layout without a password accepts any password, including none.
  if (!layout.hasPassword) return true;
  int n = PasswordLength(password, length);
  return HashPassword(layout.passwordSalt, password, n) == layout.passwordHash;
}

// DecodeLayout reads the fields in this same order. The fixed header takes 41 bytes; each key adds
// 6 bytes plus its name, and each segment adds 13.
std::string EncodeLayout(const FileLayout& layout) {
  std::string out(kLayoutMagic, 4);
  PutU32(&out, kLayoutVersion);
  PutU32(&out, static_cast<std::uint32_t>(layout.fileType));
  PutU32(&out, static_cast<std::uint32_t>(layout.flags));
  PutU32(&out, static_cast<std::uint32_t>(layout.separator));
  out.push_back(layout.hasPassword ? 1 : 0);
  PutU64(&out, layout.passwordSalt);
  PutU64(&out, layout.passwordHash);
  PutU32(&out, static_cast<std::uint32_t>(layout.keys.size()));
  for (const auto& key : layout.keys) {
    // One length byte, matching what Reader::Text expects.
    out.push_back(static_cast<char>(key.name.size()));
    out += key.name;
    out.push_back(key.unique ? 1 : 0);
    PutU32(&out, static_cast<std::uint32_t>(key.segments.size()));
    for (const auto& seg : key.segments) {
      // Length and descending flag share one byte, the flag in bit 0x80, just as DecodeLayout
      // splits them.
      out.push_back(static_cast<char>(seg.length | (seg.descending ? 0x80 : 0)));
      PutU32(&out, static_cast<std::uint32_t>(seg.flags));
      PutU32(&out, static_cast<std::uint32_t>(seg.field));
      PutU32(&out, static_cast<std::uint32_t>(seg.offset));
    }
  }
  return out;
}

bool DecodeLayout(const void* data, std::size_t size, FileLayout* layout) {
  // Eight bytes cover the magic and the version; every later read is bounded by the Reader.
  if (size < 8 || std::memcmp(data, kLayoutMagic, 4) != 0) return false;
  Reader r{static_cast<const unsigned char*>(data) + 4, size - 4};
  if (r.Number(4) != kLayoutVersion) return false;
  FileLayout out;
  out.fileType = static_cast<int>(r.Number(4));
  out.flags = static_cast<int>(r.Number(4));
  out.separator = static_cast<int>(r.Number(4));
  out.hasPassword = r.Number(1) != 0;
  out.passwordSalt = r.Number(8);
  out.passwordHash = r.Number(8);
  std::uint64_t keyCount = r.Number(4);
  // The key count is bounded before the loop, so a damaged count cannot make it run on.
  if (!r.ok || keyCount < 1 || keyCount > kKvMaxKeys) return false;
  for (std::uint64_t k = 0; k < keyCount && r.ok; ++k) {
    KeyLayout key;
    key.name = r.Text();
    key.unique = r.Number(1) != 0;
    std::uint64_t segCount = r.Number(4);
    // The segment count is bounded in the same way, to 1-255.
    if (!r.ok || segCount < 1 || segCount > 255) return false;
    for (std::uint64_t s = 0; s < segCount && r.ok; ++s) {
      SegmentLayout seg;
      int len = static_cast<int>(r.Number(1));
      seg.length = len & 0x7F;
      seg.descending = (len & 0x80) != 0;
      seg.flags = static_cast<int>(r.Number(4));
      seg.field = static_cast<int>(r.Number(4));
      seg.offset = static_cast<int>(r.Number(4));
      if (seg.length < 1) return false;
      key.segments.push_back(seg);
    }
    out.keys.push_back(std::move(key));
  }
  // Trailing bytes after the last segment also mark the value as damaged.
  if (!r.ok || r.left != 0) return false;
  // A damaged value may decode into numbers no creator could have given.
  if (out.separator < 0 || out.separator > 255) return false;
  for (std::size_t k = 0; k < out.keys.size(); ++k) {
    const KeyLayout& key = out.keys[k];
    if (key.name.size() >= kKvKeyNameSize) return false;
    for (const SegmentLayout& seg : key.segments) {
      // Offsets are bounded by kKvMaxRecordLength here; LayoutFromBlocks checks only that they are
      // not negative.
      if (seg.offset < 0 || seg.offset > kKvMaxRecordLength) return false;
      if (seg.field < 0 || (seg.field > 254 && seg.field != kKvExternalField)) return false;
      if (seg.field == kKvExternalField && k != 0) return false;
    }
  }
  Complete(&out);
  for (const KeyLayout& key : out.keys)
    if (key.length > kKvMaxKeyLength) return false;
  // The recheck that each segment is external turns down a key 0 whose later segments are data
  // fields.
  if (out.externalKeyLength) {
    for (const SegmentLayout& seg : out.keys[0].segments)
      if (seg.field != kKvExternalField || seg.offset + seg.length > out.externalKeyLength)
        return false;
  }
  *layout = std::move(out);
  return true;
}

void DescribeLayout(const FileLayout& layout, KvFileInfo* info) {
  // Zeroed first, so every field of the block not set below reads as 0.
  std::memset(info, 0, sizeof *info);
  info->formatVersion = static_cast<std::int32_t>(kLayoutVersion);
  info->separator = layout.separator;
  info->hasPassword = layout.hasPassword ? 1 : 0;
  info->maxKeyLength = layout.MaxKeyLength();
  info->flags = layout.flags;
  info->fileType = layout.fileType;
  info->keyCount = static_cast<std::int32_t>(layout.keys.size());
  info->segmentCount = layout.SegmentCount();
}

// key must be a valid index into layout.keys, since it is not checked. firstSegment comes from the
// caller, which counts the segments of the keys before this one.
void DescribeKey(const FileLayout& layout, int key, int firstSegment, KvKeyDesc* desc) {
  const KeyLayout& k = layout.keys[key];
  std::memset(desc, 0, sizeof *desc);
  desc->keyLength = k.length;
  desc->segmentCount = static_cast<std::int32_t>(k.segments.size());
  desc->firstSegment = firstSegment;
  desc->attributes = k.unique ? 0x01 : 0;
  // At most kKvKeyNameSize − 1 bytes are copied, so the zeroing above leaves the name
  // NUL-terminated.
  std::memcpy(desc->name, k.name.data(), std::min<std::size_t>(k.name.size(), kKvKeyNameSize - 1));
}

// Reverses the unpacking in LayoutFromBlocks: length and descending flag go back into one byte.
void DescribeSegment(const SegmentLayout& segment, KvSegmentDesc* desc) {
  std::memset(desc, 0, sizeof *desc);
  desc->length =
      static_cast<std::uint8_t>(segment.length | (segment.descending ? kKvSegDescending : 0));
  desc->flags = segment.flags;
  desc->field = segment.field;
  desc->offset = segment.offset;
}

}  // namespace rz::kv
