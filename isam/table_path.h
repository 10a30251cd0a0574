// Where a table's keyed file is looked for: the candidate paths formed from the
// table's path, the session's prefix list and the base directory.
#pragma once

#include <string>
#include <vector>

namespace rz {

/// Joins a relative name to a base folder with "\" (or "/" when the base begins
/// with "/"), unless the base already ends with it. A name beginning with "\\",
/// "/" or a drive ("X:") replaces the base; a name beginning with a single "\"
/// cannot be joined (false).
bool JoinPath(const std::string& base, const std::string& name, std::string* out);

/// True for a path used as it is: beginning with "\" or "/", or with ":" as its
/// second character.
bool IsAbsolutePath(const std::string& path);

/// The candidates, in the order they are tried: an absolute path alone;
/// otherwise each prefix joined with the path, the base directory joined with it,
/// and the path as given unless it begins with ".". False when the base directory
/// cannot be joined with the path (the table's path cannot be resolved).
bool CandidatePaths(const std::string& path, const std::string& prefixList,
                    const std::string& baseDirectory, std::vector<std::string>* out);

/// The folder of a file path ("" when it has none).
std::string FolderOf(const std::string& path);

}  // namespace rz
