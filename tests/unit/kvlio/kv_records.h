// Self-checking records for multi-process tests: a six-digit key, a separator,
// and a payload whose bytes follow from the key, so a torn or mixed record shows.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kvtest {

inline constexpr int kBigRecord = 8000;

inline std::string MakeRecord(int n, int size = kBigRecord) {
  char key[8];
  std::snprintf(key, sizeof key, "%06d", n % 1000000);
  std::string r(key);
  r.push_back('|');
  r.append(size - 7, static_cast<char>('a' + n % 26));
  return r;
}

inline bool RecordIsWhole(const std::string& r) {
  if (r.size() < 8 || r[6] != '|') return false;
  int n = std::atoi(r.substr(0, 6).c_str());
  return r == MakeRecord(n, static_cast<int>(r.size()));
}

}  // namespace kvtest
