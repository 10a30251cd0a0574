// The page-level part of KVK_check: walks every tree of a keyed file (the
// free-page list, the main database and each named database) with
// bounds-checked reads (pread), never through the map, and reports pages that
// lie outside the file, are reached twice, or whose headers, node offsets, key
// and value sizes or overflow runs do not fit their page.
#pragma once

#include <string>

namespace rz::kv {

/// Checks the pages of the keyed file at `path`. Adds the problems found to
/// *count and the first `reported` of them (one line each) to *text. Returns a
/// library error number when the file cannot be read at all (0 otherwise).
[[nodiscard]] int CheckPages(const std::string& path, int* count, std::string* text, int reported);

/// The same for the main database only (the small tree that names the file's
/// databases) and the records of those databases: checked at every open, before
/// LMDB reads it, since damage there can make LMDB loop for ever.
[[nodiscard]] int CheckMainDatabase(const std::string& path, int* count, std::string* text);

}  // namespace rz::kv
