// Wide-character delivery from several threads at once, each converting with its
// own code pages: the per-thread decoders must give every thread the right text
// however the calls interleave, and more code pages than a thread keeps open must
// still decode correctly.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "driver/convert.h"

namespace rz {
namespace {

using namespace std::string_literals;

// Converts one stored byte with a code page to wide characters; the delivered
// bytes, or a marker when the conversion failed.
std::string Wide(const char* charset, const std::string& stored) {
  const SourceValue source{SQL_VARCHAR, false, stored.data(), static_cast<SQLLEN>(stored.size())};
  ConvertOptions options;
  options.charset = charset;
  char buffer[32] = {};
  SQLLEN length = 0;
  if (ConvertValue(source, nullptr, SQL_C_WCHAR, buffer, sizeof buffer, &length, options) != 0)
    return "failed";
  return std::string(buffer, static_cast<std::size_t>(length));
}

struct CodePageCase {
  const char* charset;
  std::string expected;  // UTF-16LE of the byte 0xA4 followed by "z"
};

const CodePageCase kCodePages[] = {
    {"windows-1252", "\xA4\0z\0"s}, {"ISO-8859-15", "\xAC\x20z\0"s}, {"ISO-8859-1", "\xA4\0z\0"s},
    {"CP437", "\xF1\0z\0"s},        {"ISO-8859-5", "\x04\x04z\0"s},  {"KOI8-R", "\x53\x25z\0"s},
    {"ISO-8859-7", "\xAC\x20z\0"s}, {"CP850", "\xF1\0z\0"s},         {"ISO-8859-2", "\xA4\0z\0"s},
    {"CP1251", "\xA4\0z\0"s},
};

TEST(ConvertWide, MoreCodePagesThanAThreadKeepsOpen) {
  for (int round = 0; round < 3; ++round) {
    for (const auto& c : kCodePages) EXPECT_EQ(Wide(c.charset, "\xA4z"), c.expected) << c.charset;
  }
}

TEST(ConvertWide, ThreadsDecodeIndependently) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 500; ++i) {
        const auto& c = kCodePages[static_cast<std::size_t>(t + i) % std::size(kCodePages)];
        if (Wide(c.charset, "\xA4z") != c.expected) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace rz
