// What the storage layer keeps for the statement it works for: the kind of
// statement (reads open files read-mostly on a file server), the query time
// limit, and the bookmark store with its byte budget. The statement owns one
// context and hands it to every table it opens; the context outlives the
// statement's tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rz {

/// Records kept in memory for a statement's bookmarks.
struct BookmarkStore {
  struct Node {
    int position = -1;
    std::string bytes;
  };
  std::vector<Node> nodes;
};

struct StorageContext {
  /// ODBC dynamic function code of the statement (SQL_DIAG_INSERT and the
  /// searched UPDATE and DELETE change data; anything else reads).
  std::int32_t statementKind = 0;
  /// Query time limit in seconds; 0 = none.
  std::uint32_t queryTimeout = 0;
  /// Clock second at which execution started; 0 while nothing runs.
  std::uint32_t timeoutStart = 0;
  /// Byte budget of the bookmark store (the session's CacheSize); 0 = no store.
  std::uint32_t cacheLimit = 0;
  std::uint32_t cacheUsed = 0;
  std::unique_ptr<BookmarkStore> bookmarks;

  /// Frees the bookmark store (when the statement's cursor closes).
  void ReleaseBookmarks() {
    bookmarks.reset();
    cacheUsed = 0;
  }
};

}  // namespace rz
