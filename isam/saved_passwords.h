// Passwords saved for keyed files, per user: a file under $XDG_CONFIG_HOME
// (default ~/.config) readable only by its owner. A table whose file asks for a
// password is retried with the one saved for its path. A store that is not a
// regular file of this user with mode 0600 (or is a symbolic link, or larger than
// 1 MiB) is not used; the debug log says why.
#pragma once

#include <string>

namespace rz {

/// Path of the current user's password store.
std::string SavedPasswordFile();
/// The password saved for a keyed file's path; false when there is none or the
/// store is refused.
[[nodiscard]] bool FindSavedPassword(const std::string& path, std::string* password);
/// Saves (replaces) the password for a path, replacing the store as a whole;
/// false when the store is refused or cannot be written.
[[nodiscard]] bool SavePassword(const std::string& path, const std::string& password);

}  // namespace rz
