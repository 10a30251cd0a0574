// Passwords saved for keyed files, per user: a file under $XDG_CONFIG_HOME
// (default ~/.config) readable only by its owner. A table whose file asks for a
// password is retried with the one saved for its path.
#pragma once

#include <string>

namespace rz {

/// Path of the current user's password store.
std::string SavedPasswordFile();
/// The password saved for a keyed file's path; false when there is none.
bool FindSavedPassword(const std::string& path, std::string* password);
/// Saves (replaces) the password for a path; false when the store cannot be written.
bool SavePassword(const std::string& path, const std::string& password);

}  // namespace rz
