// Definition files: the data dictionary "korvala.ddf" and the table-definition
// files named by IniFile share one INI-style grammar (docs/dictionary.md):
//   [table NAME]    the table's file, optional dictionary, flags, inline record;
//   [columns NAME]  one line per column, in the 960-byte entry's terms;
//   [layout NAME]   type, flags, separator, password and keys of the table's file,
//                   used to create it.
// A file is read whole; the first error (file, line, what is wrong) refuses it.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "kvlio/kvlio.h"

namespace rz::kv {

struct TableDefinition {
  std::string name;
  std::string file;        ///< as written
  std::string dictionary;  ///< as written, empty = none
  bool trim = false;
  bool sorted = false;
  int flags = 0;
  bool hasRecord = false;
  std::string record;  ///< inline record of a keyless table
  int line = 0;
};

struct ColumnList {
  std::string table;
  std::vector<KvColumnEntry> columns;
  int line = 0;
};

struct LayoutDefinition {
  std::string table;
  KvFileInfo info{};
  std::vector<KvKeyDesc> keys;
  std::vector<KvSegmentDesc> segments;
  std::string password;
  int line = 0;
};

/// Largest definition file read (64 MB): a larger one is refused.
inline constexpr std::size_t kMaxDefinitionBytes = std::size_t{64} << 20;
/// Most columns of one table: column numbers must fit a 16-bit field slot.
inline constexpr std::size_t kMaxColumns = 32767;

struct Definitions {
  std::string path;
  std::vector<TableDefinition> tables;
  std::vector<ColumnList> columnLists;
  std::vector<LayoutDefinition> layouts;
  /// Positions in the lists above by upper-cased table name.
  std::unordered_map<std::string, std::size_t> tableIndex, columnsIndex, layoutIndex;

  /// Lookups by table name, without regard to case; null when absent.
  const TableDefinition* FindTable(const std::string& name) const;
  const ColumnList* FindColumns(const std::string& name) const;
  const LayoutDefinition* FindLayout(const std::string& name) const;
};

/// Reads definitions from text; `path` names the file in messages. On failure
/// returns false and sets *message to "<path>:<line>: <what is wrong>".
bool ParseDefinitions(const std::string& path, const std::string& text, Definitions* out,
                      std::string* message);

/// Reads a definition file. Returns a library error number: 0 ok, 33 missing,
/// 1 unreadable or not a regular file (a folder, pipe or device is refused
/// without reading it), 24 larger than kMaxDefinitionBytes, 8 out of memory,
/// 41 bad definition (with *message naming file and line).
int LoadDefinitions(const std::string& path, Definitions* out, std::string* message);

/// Turns text with escapes (\\, \", \t, \n, \r, \xHH) into bytes and back.
bool Unescape(const std::string& text, std::string* out);
std::string Escape(const std::string& bytes, char quote);

}  // namespace rz::kv
