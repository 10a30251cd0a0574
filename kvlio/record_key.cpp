// Field location and key building for keyed-file records.
#include "kvlio/record_key.h"

#include <cstring>

namespace rz::kv {

// Starts after the external key and skips field-1 separators. Example: external key length 4,
// separator ',', record "ABCDx,yy,z", field 2: pos 4, the first ',' is at 5 so pos becomes 6, the
// next ',' is at 8, and the result is "yy".
std::string_view LocateField(const FileLayout& layout, std::string_view record, int field) {
  if (field == 0) return record;
  std::size_t pos = static_cast<std::size_t>(layout.externalKeyLength);
  // An external key longer than the record leaves it no fields, so every field but 0 comes back
  // empty.
  if (pos > record.size()) return {};
  const char sep = static_cast<char>(layout.separator);
  for (int f = 1; f < field; ++f) {
    std::size_t next = record.find(sep, pos);
    if (next == std::string_view::npos) return {};
    pos = next + 1;
  }
  // The last field has no separator after it, so it runs to the end of the record.
  std::size_t end = record.find(sep, pos);
  if (end == std::string_view::npos) end = record.size();
  return record.substr(pos, end - pos);
}

void BuildStoredKey(const FileLayout& layout, int key, std::string_view record, std::string* out) {
  const KeyLayout& k = layout.keys[key];
  // Remembers where this key starts, so the inversion below touches only the bytes appended here
  // and not what the caller already had in out.
  std::size_t start = out->size();
  int lastField = -1;
  std::string_view fieldBytes;
  for (const auto& seg : k.segments) {
    std::string_view src;
    if (seg.field == kKvExternalField) {
      src = record.substr(0, std::min<std::size_t>(record.size(), layout.externalKeyLength));
    } else {
      // Segments in a row from one field reuse the bytes already located instead of scanning the
      // record again.
      if (seg.field != lastField) {
        fieldBytes = LocateField(layout, record, seg.field);
        lastField = seg.field;
      }
      src = fieldBytes;
    }
    std::size_t off = static_cast<std::size_t>(seg.offset);
    // Example: offset 3 and length 5 on a 6-byte field copy 3 bytes and add 2 blanks. An offset at
    // or past the field's end copies nothing and adds 5 blanks.
    std::size_t have = off < src.size() ? std::min<std::size_t>(src.size() - off, seg.length) : 0;
    if (have) out->append(src.data() + off, have);
    out->append(seg.length - have, ' ');
  }
  char* p = out->data() + start;
  const char* mask = k.invertMask.data();
  for (int i = 0; i < k.length; ++i) p[i] ^= mask[i];
}

void FlipKey(const KeyLayout& key, const void* data, std::size_t length, std::string* out) {
  out->assign(static_cast<const char*>(data), length);
  // Only the bytes the mask covers are flipped; any bytes past it are copied unchanged.
  std::size_t n = std::min<std::size_t>(length, key.invertMask.size());
  for (std::size_t i = 0; i < n; ++i) (*out)[i] ^= key.invertMask[i];
}

}  // namespace rz::kv
