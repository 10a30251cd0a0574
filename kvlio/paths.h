// Path names in definitions and opens: the "%C$", "%U$" and "%S$" place holders
// (company, user, SID of the environment), the remote prefix "[rmt:host;port]",
// and joining a relative name to a folder.
#pragma once

#include <string>

namespace rz::kv {

/// Replaces "%C$", "%U$" and "%S$" by the environment's company, user and SID.
std::string SubstitutePath(int env, const std::string& path);

/// True when the name begins with the remote prefix "[rmt:".
bool IsRemotePath(const std::string& path);

/// A name taken relative to a folder: absolute names stay as they are.
std::string JoinPath(const std::string& folder, const std::string& name);

/// The folder of a file path ("." when it has none).
std::string FolderOf(const std::string& path);

}  // namespace rz::kv
