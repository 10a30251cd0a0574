// Place holders, remote prefixes and joining of path names.
#include "kvlio/paths.h"

#include "kvlio/handles.h"
#include "platform/text.h"

namespace rz::kv {

// Each '%', letter, '$' triple with letter C, U or S (either case) becomes the environment's text;
// "/d/%c$/x" takes the company. Other triples stay as they are; with no environment found a known
// place holder is dropped.
std::string SubstitutePath(int env, const std::string& path) {
  if (path.find('%') == std::string::npos) return path;
  auto state = FindEnv(env);
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // i + 2 < size keeps the '$' index inside the string.
    if (path[i] == '%' && i + 2 < path.size() && path[i + 2] == '$') {
      char c = static_cast<char>(UpperCase(static_cast<unsigned char>(path[i + 1])));
      int mode = c == 'C' ? kKvModeCompany : c == 'U' ? kKvModeUser : c == 'S' ? kKvModeSid : 0;
      if (mode) {
        if (state) out += state->TextMode(mode);
        i += 2;
        continue;
      }
    }
    out.push_back(path[i]);
  }
  return out;
}

bool IsRemotePath(const std::string& path) {
  return CompareNoCaseN(path.c_str(), "[rmt:", 5) == 0;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty or absolute name, or an empty folder, gives the name unchanged.
  if (name.empty() || name[0] == '/' || folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// "a/b/c" gives "a/b", "/x" gives "/", "x" gives ".", and "a/" gives "a".
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace rz::kv
