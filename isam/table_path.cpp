// Path resolution for table files. The rules keep the dictionary's own path forms
// working: relative names, names that carry their own root, and prefix folders.
#include "isam/table_path.h"

namespace rz {

// "C:x" is absolute by its second character; "a\b" is not.
bool IsAbsolutePath(const std::string& path) {
  return (!path.empty() && (path[0] == '\\' || path[0] == '/')) ||
         (path.size() > 1 && path[1] == ':');
}

bool JoinPath(const std::string& base, const std::string& name, std::string* out) {
  const bool unc = name.size() > 1 && name[0] == '\\' && name[1] == '\\';
  const bool drive = name.size() > 1 && name[1] == ':';
  // A UNC name, a drive name or a "/" name ignores the base and is returned as it is.
  if (unc || drive || (!name.empty() && name[0] == '/')) {
    *out = name;
    return true;
  }
  if (!name.empty() && name[0] == '\\') return false;
  // Base "/data" with "t.dat" gives "/data/t.dat"; base "D:\data\" with "t" gives "D:\data\t",
  // since a base already ending in the separator gets no second one.
  const char separator = (!base.empty() && base[0] == '/') ? '/' : '\\';
  *out = base;
  if (!base.empty() && base.back() != separator) *out += separator;
  *out += name;
  return true;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool CandidatePaths(const std::string& path, const std::string& prefixList,
                    const std::string& baseDirectory, std::vector<std::string>* out) {
  out->clear();
  if (IsAbsolutePath(path)) {
    out->push_back(path);
    return true;
  }
  std::string joined;
  std::size_t start = 0;
  // Empty prefixes and failed joins add nothing; the loop ends after the last comma-free segment.
  while (!prefixList.empty() && start <= prefixList.size()) {
    const std::size_t comma = prefixList.find(',', start);
    const std::string prefix =
        prefixList.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!prefix.empty() && JoinPath(prefix, path, &joined)) out->push_back(joined);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (!baseDirectory.empty()) {
    if (!JoinPath(baseDirectory, path, &joined)) return false;
    out->push_back(joined);
  }
  // The path as given is tried last, unless it begins with ".".
  if (path.empty() || path[0] != '.') out->push_back(path);
  return true;
}

}  // namespace rz
