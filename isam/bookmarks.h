// Bookmarks of records read from a table. Without a bookmark store (CacheSize 0)
// a bookmark is the record's file position; with one, the record itself is kept:
// in memory while the statement's budget lasts, then in a spill file whose
// bookmarks have bit 31 set.
#pragma once

#include <cstdint>
#include "isam/statement_context.h"

namespace rz {

struct TableRecord;

/// Bit 31 marks a bookmark that is an offset in the spill file.
inline constexpr std::uint32_t kSpillBookmark = 0x80000000u;

/// Closes and deletes a table's spill file.
void CloseSpillFile(TableRecord* table);

}  // namespace rz
