// The tables a session may see: the keyed-file library lists them from the data
// dictionary of the session's directory and from the definition file named by
// IniFile, and the session keeps one TableDef per table, sorted by name.
#pragma once

#include <cstdint>

#include "isam/session.h"
#include "isam/table_def.h"

namespace rz {

/// Reads the catalogs into the session's definitions. With a name that is already
/// known it returns at once. Returns a message id (0 = success; a catalog that
/// cannot be read is logged and leaves the list as it was).
[[nodiscard]] ErrorCode GetAccessibleTables(IsamSession* session, const char* name, int nameLength);

/// Finds or inserts the definition of a table, keeping the list sorted by name
/// (byte order). Null when memory runs out (lastError 14).
TableDef* CreateTableDef(IsamSession* session, const char* name, const char* path,
                         const char* dictPath);

/// The definition of a table by exact name, or null.
TableDef* FindTableDef(IsamSession* session, const char* name);

/// A walk over the session's definitions for the catalog functions.
struct TableList {
  IsamSession* session = nullptr;
  char pattern[65] = {};
  int patternLength = 0;
  TableDef* head = nullptr;
  int position = -1;
  bool all = false;  ///< the pattern is empty or begins with "%"
};

/// Reads the catalogs and starts a walk over the tables matching a pattern ("\_"
/// stands for "_"). The caller owns *out (delete it). Returns a message id.
[[nodiscard]] ErrorCode ISAMGetTableList(IsamSession* session, const char* pattern,
                                         int patternLength, TableList** out);

/// Frees every definition of the session with its columns and key layout.
void FreeTableDefs(IsamSession* session);
/// Frees a key layout.
void FreeKeyInfo(KeyInfo* info);

}  // namespace rz
