// Records and their keys: locating a field in a record, building a key from a
// record's segments, and turning keys between natural form (the field bytes,
// as callers see them) and stored form (descending segments inverted).
#pragma once

#include <string>
#include <string_view>

#include "kvlio/file_layout.h"

namespace rz::kv {

/// The bytes of field `field` of a record: 0 = the whole record; 1.. = the
/// separator-delimited fields of the data after the external key (the last one
/// runs to the end). A missing field is empty.
std::string_view LocateField(const FileLayout& layout, std::string_view record, int field);

/// Appends the stored form of key `key` of a record (external key bytes for
/// field 255; field bytes from the segment's offset, blank-padded to its length).
void BuildStoredKey(const FileLayout& layout, int key, std::string_view record, std::string* out);

/// Natural <-> stored form of the first bytes of a key (the same XOR both ways).
void FlipKey(const KeyLayout& key, const void* data, std::size_t length, std::string* out);

}  // namespace rz::kv
