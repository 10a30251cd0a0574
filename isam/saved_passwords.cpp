// The saved-password store: one line per keyed file, "<path>\t<password in hex>",
// in a file of mode 0600. Hex keeps any byte of a password on one line; it is an
// encoding, not a protection: the file's mode is what keeps it private. So a
// store that others could read or change, a symbolic link, anything but a
// regular file, or a store larger than any real one is not used: the reason goes
// to the debug log and no password is found. The store is replaced as a whole
// through a new file in the same folder, so that a crash leaves the old or the
// new store, never a mix.
#include "isam/saved_passwords.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "config/debug_log.h"

namespace rz {
namespace {

/// The largest store read or written; a real one holds a few lines.
constexpr std::size_t kMaxStoreSize = 1 << 20;

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string Hex(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unhex(std::string_view hex, std::string* text) {
  if (hex.size() % 2) return false;
  text->clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    *text += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

enum class StoreState : std::uint8_t { kRead, kMissing, kRefused };

// Reads the store's lines into *entries. A missing store is an empty one; a
// store that cannot be trusted or read is refused, with the reason logged.
StoreState ReadStore(Entries* entries) {
  entries->clear();
  const std::string file = SavedPasswordFile();
  const auto refuse = [&](const char* why) {
    DebugLogF("Saved passwords: %s %s; no saved password is used", file.c_str(), why);
    return StoreState::kRefused;
  };
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return StoreState::kMissing;
    return refuse(errno == ELOOP ? "is a symbolic link" : "cannot be opened");
  }
  std::string text;
  struct stat st {};
  const char* why = nullptr;
  if (fstat(fd, &st) != 0)
    why = "cannot be examined";
  else if (!S_ISREG(st.st_mode))
    why = "is not a regular file";
  else if (st.st_uid != geteuid())
    why = "belongs to another user";
  else if (st.st_mode & (S_IRWXG | S_IRWXO))
    why = "is open to other users (its mode must be 0600)";
  else if (static_cast<std::uint64_t>(st.st_size) > kMaxStoreSize)
    why = "is larger than 1 MiB";
  else {
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done != text.size()) why = "cannot be read";
  }
  close(fd);
  if (why) return refuse(why);

  std::string_view rest(text);
  std::string password;
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    const std::string_view line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    const std::size_t tab = line.rfind('\t');
    if (tab == std::string_view::npos || !Unhex(line.substr(tab + 1), &password)) continue;
    entries->emplace_back(std::string(line.substr(0, tab)), password);
  }
  return StoreState::kRead;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Replaces the store with `text`: a new file made with mkstemp beside it, mode
// 0600, written and synced, then renamed over the old one.
bool ReplaceStore(const std::string& file, const std::string& text) {
  const std::string dir = file.substr(0, file.rfind('/'));
  std::string pattern = dir + "/.file-passwords-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(pattern.c_str(), file.c_str()) == 0;
  if (!ok) {
    unlink(pattern.c_str());
    return false;
  }
  // The rename itself lasts once the folder is synced.
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}

}  // namespace

std::string SavedPasswordFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string dir;
  if (config && *config) {
    dir = config;
  } else {
    const char* home = std::getenv("HOME");
    dir = std::string(home ? home : "") + "/.config";
  }
  return dir + "/korvala/file-passwords";
}

bool FindSavedPassword(const std::string& path, std::string* password) {
  Entries entries;
  if (ReadStore(&entries) != StoreState::kRead) return false;
  for (const auto& [savedPath, savedPassword] : entries) {
    if (savedPath == path) {
      *password = savedPassword;
      return true;
    }
  }
  return false;
}

bool SavePassword(const std::string& path, const std::string& password) {
  if (path.find('\n') != std::string::npos || path.find('\t') != std::string::npos) return false;
  // A refused store is left alone: rewriting it would drop what it holds.
  Entries entries;
  if (ReadStore(&entries) == StoreState::kRefused) return false;
  bool replaced = false;
  for (auto& entry : entries)
    if (entry.first == path) {
      entry.second = password;
      replaced = true;
    }
  if (!replaced) entries.emplace_back(path, password);

  std::string text;
  for (const auto& [p, pw] : entries) text += p + '\t' + Hex(pw) + '\n';
  if (text.size() > kMaxStoreSize) return false;

  const std::string file = SavedPasswordFile();
  const std::string dir = file.substr(0, file.rfind('/'));
  const std::string parent = dir.substr(0, dir.rfind('/'));
  mkdir(parent.c_str(), 0700);
  mkdir(dir.c_str(), 0700);
  return ReplaceStore(file, text);
}

}  // namespace rz
