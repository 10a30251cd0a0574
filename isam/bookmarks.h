// Bookmarks of records read from a table. Without a bookmark store (CacheSize 0)
// a bookmark is the record's file position; with one, the record itself is kept:
// in memory while the statement's budget lasts, then in a spill file whose
// bookmarks have bit 31 set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rz {

struct StmtRecord;
struct TableRecord;

/// Bit 31 marks a bookmark that is an offset in the spill file.
inline constexpr std::uint32_t kSpillBookmark = 0x80000000u;

/// Records kept in memory for a statement's bookmarks.
struct BookmarkStore {
  struct Node {
    int position = -1;
    std::string bytes;
  };
  std::vector<Node> nodes;
};

/// Frees the statement's bookmark store (when its cursor closes).
void ReleaseBookmarkStore(StmtRecord* stmt);
/// Closes and deletes a table's spill file.
void CloseSpillFile(TableRecord* table);

}  // namespace rz
