// Definition files read once: the dictionary and the definition files that
// catalogs and column lists name are parsed the first time they are asked for
// and kept, process-wide, for as long as the file is unchanged (same device,
// inode, size and modification time). Opening many tables of one dictionary
// parses it once, not once per table.
#pragma once

#include <memory>
#include <string>

#include "kvlio/definitions.h"

namespace rz::kv {

/// The parsed definitions of a file, from the cache when the file has not
/// changed since it was read. Returns a library error number as LoadDefinitions
/// does (0 ok, *out set; on failure *message says what is wrong).
int CachedDefinitions(const std::string& path, std::shared_ptr<const Definitions>* out,
                      std::string* message);

}  // namespace rz::kv
