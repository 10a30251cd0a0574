// A stand-in for the keyed-file library that answers as a file server would:
// remote modes, the server access check (callback entry 5), versions, logon and
// the table catalogs are scripted by the test, and every call that matters is
// recorded for the test to check.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kvlio/kvlio.h"

namespace rz::test {

struct StandIn {
  // Answers.
  int version = kKvLibraryVersion;
  int connectResult = 0;  ///< mode 14
  int serverCheck = 0;    ///< mode 11
  int logonResult = 1;
  int requestHandle = 7;
  /// Access-check answers by "user/company"; pairs not listed answer 0.
  std::map<std::string, int> access;
  /// Catalog entries returned by KVGetTables (name, path, dictPath, inline record).
  std::vector<KvTableEntry> tables;
  int getTablesResult = 0;

  /// A keyed file the stand-in opens: its description, keys and segments.
  struct File {
    KvFileInfo info{};
    std::vector<KvKeyDesc> keys;
    std::vector<KvSegmentDesc> segments;
    std::string password;
  };
  /// Files by path; a path not listed fails to open with openError.
  std::map<std::string, File> files;
  /// Open errors by path (checked before `files`).
  std::map<std::string, int> openErrors;
  int openError = kKvErrNoFile;
  /// Dictionary columns by table name.
  std::map<std::string, std::vector<KvColumnEntry>> columns;
  int getColumnsResult = 0;

  // What happened.
  std::vector<std::pair<int, std::string>> modes;  ///< mode, value as text, in order
  std::vector<std::string> accessCalls;            ///< "user/company/host"
  std::vector<std::string> catalogs;               ///< catalog lists asked for
  int logons = 0, logoffs = 0, freedHandles = 0, freedEnvs = 0, envs = 0;
  int logonFlags = -1;                    ///< flags passed to KVLogon
  std::vector<std::string> opens;         ///< "path|password|flags" of every open tried
  std::vector<std::string> dictionaries;  ///< dictionary paths asked for columns
  int closes = 0;

  /// Values of a mode in the order they were set.
  std::vector<std::string> Mode(int mode) const;
};

/// The stand-in's state, reset by the test.
StandIn& Library();

/// A dictionary column: name, type, subtype, length, decimals, field, offset.
KvColumnEntry Column(const char* name, char type, char subtype, int length, int decimals, int field,
                     int offset, const char* format = "");

/// A file description with its keys: each key a list of segments
/// {field, offset, length, descending}; key names given or empty.
struct Seg {
  int field, offset, length;
  bool descending = false;
};
StandIn::File KeyedFile(int fileType, int flags,
                        const std::vector<std::pair<std::string, std::vector<Seg>>>& keys,
                        int separator = '|', const std::vector<int>& segmentFlags = {});

/// A catalog entry with a name and a path.
KvTableEntry TableEntry(const char* name, const char* path, int inlineLength = 0);

}  // namespace rz::test
