// Record filters: the restrictions a caller hands over with KVK_PutRestrictInfo
// or inside the query block of KVK_read_FIRST, read from their blocks and
// applied to records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kvlio/file_layout.h"
#include "kvlio/handles.h"

namespace rz::kv {

/// Reads one restriction block (field, offset, length, comparison, value length,
/// value). Returns a library error number (0 = ok).
int ParseRestrictBlock(const void* block, Filter* filter);

/// Reads a query block: its entries become filters; its key part gives the
/// prefix and key number (keyNo stays as it is when the block has none).
/// Returns a library error number (0 = ok).
int ParseQueryBlock(const void* block, int length, std::vector<Filter>* filters,
                    std::string* prefix, int* keyNo);

/// True when the record satisfies every filter.
bool PassesFilters(const FileLayout& layout, std::string_view record,
                   const std::vector<Filter>& filters);

}  // namespace rz::kv
