// The saved-password store: one line per keyed file, "<path>\t<password in hex>",
// in a file of mode 0600. Hex keeps any byte of a password on one line; it is an
// encoding, not a protection: the file's mode is what keeps it private.
#include "isam/saved_passwords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace rz {
namespace {

std::string Hex(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

bool Unhex(const std::string& hex, std::string* text) {
  if (hex.size() % 2) return false;
  text->clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const auto digit = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    *text += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> ReadStore() {
  std::vector<std::pair<std::string, std::string>> entries;
  std::ifstream in(SavedPasswordFile());
  std::string line;
  while (std::getline(in, line)) {
    const auto tab = line.rfind('\t');
    std::string password;
    if (tab == std::string::npos || !Unhex(line.substr(tab + 1), &password)) continue;
    entries.emplace_back(line.substr(0, tab), password);
  }
  return entries;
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
  for (const auto& [savedPath, savedPassword] : ReadStore()) {
    if (savedPath == path) {
      *password = savedPassword;
      return true;
    }
  }
  return false;
}

bool SavePassword(const std::string& path, const std::string& password) {
  if (path.find('\n') != std::string::npos || path.find('\t') != std::string::npos) return false;
  auto entries = ReadStore();
  bool replaced = false;
  for (auto& entry : entries)
    if (entry.first == path) {
      entry.second = password;
      replaced = true;
    }
  if (!replaced) entries.emplace_back(path, password);

  const std::string file = SavedPasswordFile();
  const std::string dir = file.substr(0, file.rfind('/'));
  const std::string parent = dir.substr(0, dir.rfind('/'));
  mkdir(parent.c_str(), 0700);
  mkdir(dir.c_str(), 0700);
  const std::string temp = file + ".new";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  std::ostringstream content;
  for (const auto& [p, pw] : entries) content << p << '\t' << Hex(pw) << '\n';
  const std::string text = content.str();
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = close(fd) == 0;
  return written && closed && std::rename(temp.c_str(), file.c_str()) == 0;
}

}  // namespace rz
