// Bookmarks: file positions without a bookmark store; with one, copies of the
// records in memory nodes while the statement's CacheSize budget lasts, and in a
// "LEM" spill file in the temporary folder beyond it.
#include "isam/bookmarks.h"

#include <unistd.h>

#include <cstring>

#include "isam/record_access.h"
#include "isam/record_layout.h"
#include "kvlio/kvlio.h"
#include "platform/host.h"

namespace rz {
namespace {

constexpr int kNodeOverhead = 16;
constexpr int kLargestNode = 64000;

// Records are kept only when the table has a context with a positive cacheLimit; otherwise a
// bookmark is just the record's file position.
bool HasStore(const TableRecord* t) {
  return t->context && t->context->cacheLimit > 0;
}

// The store is created on the first bookmark kept in memory and lives in the context, so its node
// indexes stay valid until the context drops it.
BookmarkStore* StoreOf(StorageContext* context) {
  if (!context->bookmarks) context->bookmarks = std::make_unique<BookmarkStore>();
  return context->bookmarks.get();
}

// A table opens its spill file once; later calls reuse the stream and keep tempOffset, so offsets
// handed out earlier still point at their records.
bool OpenSpillFile(TableRecord* t) {
  if (t->tempFile) return true;
  std::string name;
  const int fd = CreateTempFile("LEM", &name);
  if (fd < 0) return false;
  // The name goes at once: the open stream keeps the file, and nothing is left
  // behind however the process ends. Unlinking later could remove a file that
  // another process created under the same name meanwhile.
  unlink(name.c_str());
  t->tempFile = fdopen(fd, "w+b");
  if (!t->tempFile) {
    close(fd);
    return false;
  }
  t->tempOffset = 0;
  return true;
}

// Makes bytes the current record, as read from the file position given.
ErrorCode TakeCopy(TableRecord* t, const char* bytes, int length, int position) {
  RecordBuffer& buffer = t->NextBuffer();
  std::memcpy(buffer.bytes.data(), bytes, static_cast<std::size_t>(length));
  buffer.length = length;
  buffer.position = position;
  t->recordLength = length;
  ++t->reReads;
  LocateFields(t);
  return 0;
}

}  // namespace

// Closing the stream also deletes the already unlinked file; offset 0 lets a new file start fresh,
// which leaves old spill bookmarks meaningless.
void CloseSpillFile(TableRecord* t) {
  if (!t->tempFile) return;
  std::fclose(t->tempFile);
  t->tempFile = nullptr;
  t->tempOffset = 0;
}

ErrorCode ISAMGetBookmark(TableRecord* t, std::int32_t* bookmark) {
  if (const ErrorCode rc = CheckTimeLimit(t)) return rc;
  // Pseudo and keyless tables have no file position, so the row counter serves as the bookmark.
  if (t->pseudo || (t->def && t->def->keyless)) {
    *bookmark = t->rowCounter;
  } else if (!HasStore(t)) {
    RecordBuffer& r = t->Current();
    // A position of -1 means the buffer was not read with one, so it is asked from the file
    // handle.
    if (r.position < 0) r.position = KVK_getpos(t->fh);
    if (r.position < 0) return FileError(t);
    *bookmark = r.position;
  } else {
    StorageContext* context = t->context;
    RecordBuffer& r = t->Current();
    if (r.position < 0) r.position = KVK_getpos(t->fh);
    const int length = t->recordLength;
    // The 16 bytes of overhead count against the budget. Example: limit 1000, used 900, length 80
    // gives 996 and stays in memory; length 84 reaches 1000 and spills.
    if (length + kNodeOverhead + context->cacheUsed < context->cacheLimit &&
        length < kLargestNode) {
      BookmarkStore* store = StoreOf(context);
      store->nodes.push_back(
          {r.position, std::string(r.bytes.data(), static_cast<std::size_t>(length))});
      // The bookmark is the new node's index.
      context->cacheUsed += static_cast<std::uint32_t>(length + kNodeOverhead);
      *bookmark = static_cast<std::int32_t>(store->nodes.size() - 1);
    } else {
      if (!OpenSpillFile(t)) return SessionError(t->session, kErrInternal);
      const std::uint32_t bytes = static_cast<std::uint32_t>(length);
      // Each spill entry is a 4-byte length and the bytes. The limit keeps offset plus entry below
      // bit 31, so an offset never collides with the spill flag.
      if (t->tempOffset >= static_cast<long>(kSpillBookmark) - 4 - length ||
          std::fseek(t->tempFile, t->tempOffset, SEEK_SET) != 0 ||
          std::fwrite(&bytes, 4, 1, t->tempFile) != 1 ||
          std::fwrite(r.bytes.data(), 1, bytes, t->tempFile) != bytes)
        return SessionError(t->session, kErrInternal);
      *bookmark =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(t->tempOffset) | kSpillBookmark);
      t->tempOffset += 4 + length;
    }
  }
  SessionLog(t->session, false, "<%s> Saving Bookmark %ld", t->name.c_str(),
             static_cast<long>(*bookmark));
  return 0;
}

ErrorCode ISAMReadBookmark(TableRecord* t, std::int32_t bookmark) {
  if (const ErrorCode rc = CheckTimeLimit(t)) return rc;
  SessionLog(t->session, false, "<%s> Rereading bookmark %ld", t->name.c_str(),
             static_cast<long>(bookmark));
  // Keyless tables copy the definition's inline record with position -1; pseudo tables only
  // restore the counter.
  t->bookmarkToRead = bookmark;
  if (t->pseudo || (t->def && t->def->keyless)) {
    t->rowCounter = bookmark;
    if (!t->pseudo) {
      const std::string& record = t->def->inlineRecord;
      return TakeCopy(t, record.data(), static_cast<int>(record.size()), -1);
    }
    return 0;
  }
  if (!HasStore(t)) {
    RecordBuffer& buffer = t->NextBuffer();
    // Without a store, the bookmark is a file position read directly through the current key.
    const int length = KVK_ExtReadDirect(t->fh, t->keyBuffer.data(), t->keyNo, buffer.bytes.data(),
                                         static_cast<int>(buffer.bytes.size()), bookmark);
    SessionLog(t->session, false, "<%s> Read using Bookmark. ExtReadDirect ret=%d bookmark=%d",
               t->name.c_str(), length, bookmark);
    if (length < 0) return FileError(t);
    buffer.length = length;
    buffer.position = bookmark;
    t->recordLength = length;
    ++t->reReads;
    LocateFields(t);
    return 0;
  }
  const auto mark = static_cast<std::uint32_t>(bookmark);
  if (mark & kSpillBookmark) {
    // Clearing bit 31 gives the entry's offset; the stored length is checked against
    // kKvMaxRecordLength before its bytes are read.
    const long offset = static_cast<long>(mark & ~kSpillBookmark);
    std::uint32_t length = 0;
    std::string bytes;
    if (!t->tempFile || std::fseek(t->tempFile, offset, SEEK_SET) != 0 ||
        std::fread(&length, 4, 1, t->tempFile) != 1 || length > kKvMaxRecordLength)
      return SessionError(t->session, kErrInternal);
    bytes.resize(length);
    if (std::fread(bytes.data(), 1, length, t->tempFile) != length)
      return SessionError(t->session, kErrInternal);
    // A spilled copy has no known file position, so it is given -1.
    return TakeCopy(t, bytes.data(), static_cast<int>(length), -1);
  }
  const BookmarkStore* store = t->context->bookmarks.get();
  // Any other bookmark indexes the memory nodes; one past their count is refused with
  // kErrInternal.
  if (!store || mark >= store->nodes.size()) return SessionError(t->session, kErrInternal);
  const BookmarkStore::Node& node = store->nodes[mark];
  // A memory node restores the file position saved with it, so saving this record again reuses
  // that position.
  return TakeCopy(t, node.bytes.data(), static_cast<int>(node.bytes.size()), node.position);
}

}  // namespace rz
