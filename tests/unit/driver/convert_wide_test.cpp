// Wide-character delivery from several threads at once, each converting with its
// own code pages: the per-thread decoders must give every thread the right text
// however the calls interleave, and more code pages than a thread keeps open must
// still decode correctly. The code page is the data source's Charset: read from
// the connection string, copied into the session, refused at connect when iconv
// does not know it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "config/data_source_settings.h"
#include "driver/connect.h"
#include "driver/convert.h"
#include "driver/diag_read.h"
#include "driver/handle_alloc.h"
#include "tests/unit/scratch.h"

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

TEST(CharsetSetting, ReadFromTheConnectionStringAndCompleted) {
  DataSourceSettings s;
  s.request = kRequestDriverConnect;
  ASSERT_EQ(ParseAttributes(nullptr, "Directory=/d; charset = ISO-8859-15", &s, 0), 1);
  EXPECT_STREQ(s.charset, "ISO-8859-15");
  EXPECT_NE(CompletedConnectionString(s).find(";Charset=ISO-8859-15;"), std::string::npos);

  DataSourceSettings none;
  none.request = kRequestDriverConnect;
  ASSERT_EQ(ParseAttributes(nullptr, "Directory=/d", &none, 0), 1);
  EXPECT_STREQ(none.charset, "");
  EXPECT_EQ(CompletedConnectionString(none).find("Charset"), std::string::npos);

  DataSourceSettings tooLong;
  tooLong.request = kRequestDriverConnect;
  const std::string text = "Charset=" + std::string(33, 'c');
  EXPECT_EQ(ParseAttributes(nullptr, text.c_str(), &tooLong, 0), 0);
  EXPECT_STREQ(tooLong.tooLongKey, "Charset");
  EXPECT_EQ(tooLong.tooLongLimit, 32);
}

// Connections over a sample database that kvtool generates.
class CharsetConnect : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::ScratchDir("charset");
    ASSERT_FALSE(dir_.empty());
    const std::string command =
        std::string(KVTOOL_PATH) + " gen-sample " + dir_ + " --rows 1 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(SQLAllocEnv(&env_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(env_, &conn_), SQL_SUCCESS);
  }
  void TearDown() override {
    if (conn_) (void)SQLFreeConnect(conn_);
    if (env_) (void)SQLFreeEnv(env_);
    test::RemoveScratchDir(dir_);
  }
  std::uint16_t Connect(const std::string& extra) {
    const std::string text = "Directory=" + dir_ + extra;
    return SQLDriverConnect(conn_, nullptr, text.c_str(), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  }

  std::string dir_;
  EnvRecord* env_ = nullptr;
  ConnRecord* conn_ = nullptr;
};

TEST_F(CharsetConnect, SessionHoldsTheCodePage) {
  ASSERT_EQ(Connect(""), SQL_SUCCESS) << conn_->errorText;
  EXPECT_STREQ(conn_->session->charset, "windows-1252");
  ASSERT_EQ(SQLDisconnect(conn_), SQL_SUCCESS);
  ASSERT_EQ(Connect(";Charset=cp437"), SQL_SUCCESS) << conn_->errorText;
  EXPECT_STREQ(conn_->session->charset, "cp437");
}

TEST_F(CharsetConnect, UnknownCodePageIsRefused) {
  ASSERT_EQ(Connect(";Charset=LATIN-9X"), kMsgNotSupported);
  EXPECT_EQ(conn_->session, nullptr);
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[512] = {};
  SQLSMALLINT length = 0;
  ASSERT_EQ(SQLError(SQL_NULL_HENV, conn_, SQL_NULL_HSTMT, state, &native, message, sizeof message,
                     &length),
            SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<const char*>(message),
               "[Korvala][ODBC Driver][FILEIO]Not supported "
               "(Charset \"LATIN-9X\" is not a code page iconv knows)");
}

}  // namespace
}  // namespace rz
