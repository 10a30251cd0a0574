// Walking the B-trees of a keyed file page by page with pread.
#include "kvlio/page_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kvlio/file_probe.h"
#include "kvlio/kvlio.h"

namespace rz::kv {
namespace {

// LMDB's page and node layout (64-bit builds).
constexpr std::size_t kHeaderSize = 16;
// Node header as read below: two 16-bit halves (lo, hi), 16-bit node flags, then the 16-bit key
// size; the key follows it, then any inline value.
constexpr std::size_t kNodeHeader = 8;
constexpr std::uint16_t kBranch = 0x01;
constexpr std::uint16_t kLeaf = 0x02;
constexpr std::uint16_t kOverflow = 0x04;
constexpr std::uint16_t kLeaf2 = 0x20;
// Node flags, read from a node header and distinct from the page flags above, so the value 0x01
// means something different here than in kBranch.
constexpr std::uint16_t kBigData = 0x01;
constexpr std::uint16_t kSubData = 0x02;
constexpr std::uint16_t kDupData = 0x04;
constexpr std::size_t kDbRecordSize = 48;
// All-ones root marks a database with no pages; DbRecord defaults to it.
constexpr std::uint64_t kNoPage = ~std::uint64_t{0};
// Bounds both the recursion in Page and the depth field that a database record may claim.
constexpr int kMaxDepth = 32;
constexpr std::uint16_t kIntegerKey = 0x08;

// memcpy allows unaligned reads from the page buffer and reads in host byte order.
template <typename T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

struct DbRecord {
  std::uint32_t pad = 0;
  std::uint16_t flags = 0;
  std::uint16_t depth = 0;
  std::uint64_t entries = 0;
  std::uint64_t root = kNoPage;
};

// p must have 48 bytes behind it: callers pass a leaf value whose size equals kDbRecordSize, or
// offsets 40 and 88 of a 152-byte meta buffer (88 + 48 = 136 fits); bytes 8 to 31 are skipped.
DbRecord DecodeDb(const unsigned char* p) {
  DbRecord db;
  db.pad = Load<std::uint32_t>(p);
  db.flags = Load<std::uint16_t>(p + 4);
  db.depth = Load<std::uint16_t>(p + 6);
  db.entries = Load<std::uint64_t>(p + 32);
  db.root = Load<std::uint64_t>(p + 40);
  return db;
}

// One Walker serves a whole file: seen_ is shared by every Tree call, so a page that one tree
// claimed and another tree reaches is reported as reached twice, and problems add up across trees.
class Walker {
 public:
  // seen_ holds lastPage + 1 flags so that every page number Claim accepts (up to lastPage)
  // indexes it.
  Walker(int fd, std::uint32_t pageSize, std::uint64_t lastPage, int* count, std::string* text,
         int reported, bool shallow = false)
      : shallow_(shallow),
        fd_(fd),
        pageSize_(pageSize),
        lastPage_(lastPage),
        seen_(lastPage + 1, false),
        count_(count),
        text_(text),
        reported_(reported) {}

  // Walks one database; main = true for the main database, whose leaves name
  // the other databases.
  void Tree(const std::string& name, const DbRecord& db, bool main, bool freeList = false) {
    freeList_ = freeList;
    // A database without a root must record zero entries.
    if (db.root == kNoPage) {
      if (db.entries != 0)
        Problem(name + ": no root page but " + std::to_string(db.entries) + " entries");
      return;
    }
    // Leaf nodes counted over the whole tree are compared with the count in the record.
    std::uint64_t entries = 0;
    Page(name, db.root, 1, main, &entries);
    if (entries != db.entries)
      Problem(name + ": " + std::to_string(entries) + " entries in its pages, " +
              std::to_string(db.entries) + " recorded");
  }

 private:
  void Problem(const std::string& line) {
    // The count always rises; text is kept only for the first reported_ problems, so with
    // reported_ = 1 only the first line appears.
    if (++*count_ <= reported_) *text_ += line + "\n";
  }

  // Reads a whole page, retrying short reads and EINTR; a read error or end of file (n == 0), as
  // for a page past the real end, gives false.
  bool Read(std::uint64_t pgno, std::vector<unsigned char>* page) {
    page->resize(pageSize_);
    std::size_t done = 0;
    while (done < pageSize_) {
      ssize_t n = ::pread(fd_, page->data() + done, pageSize_ - done,
                          static_cast<off_t>(pgno * pageSize_ + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Checks that a page number may be used and marks it used.
  bool Claim(const std::string& at, std::uint64_t pgno) {
    // Pages 0 and 1 are the two meta pages that Walk reads itself, so no tree may use them.
    if (pgno < 2 || pgno > lastPage_) {
      Problem(at + ": page " + std::to_string(pgno) + " lies outside the file");
      return false;
    }
    // A page reached a second time is not walked again, which ends cycles in a damaged tree that
    // would otherwise recurse without end.
    if (seen_[pgno]) {
      Problem(at + ": page " + std::to_string(pgno) + " is reached twice");
      return false;
    }
    seen_[pgno] = true;
    return true;
  }

  void Page(const std::string& name, std::uint64_t pgno, int depth, bool main,
            std::uint64_t* entries) {
    const std::string at = name + " page " + std::to_string(pgno);
    // Checked before Claim, so a page that is too deep is not marked as seen.
    if (depth > kMaxDepth) {
      Problem(at + ": tree deeper than " + std::to_string(kMaxDepth));
      return;
    }
    if (!Claim(name, pgno)) return;
    std::vector<unsigned char> page;
    if (!Read(pgno, &page)) {
      Problem(at + ": cannot be read");
      return;
    }
    const unsigned char* p = page.data();
    // The header holds its own page number at byte 0, flags at 10 and the lower and upper
    // free-space bounds at 12 and 14; a page stamped with another number is not trusted further.
    const std::uint64_t stamped = Load<std::uint64_t>(p);
    const std::uint16_t flags = Load<std::uint16_t>(p + 10);
    const std::uint16_t lower = Load<std::uint16_t>(p + 12);
    const std::uint16_t upper = Load<std::uint16_t>(p + 14);
    if (stamped != pgno) {
      Problem(at + ": header names page " + std::to_string(stamped));
      return;
    }
    const bool branch = (flags & kBranch) != 0, leaf = (flags & kLeaf) != 0;
    // Exactly one of the branch and leaf bits must be set; overflow and kLeaf2 pages are refused
    // as tree pages.
    if (branch == leaf || (flags & (kOverflow | kLeaf2))) {
      Problem(at + ": neither a branch nor a leaf page (flags 0x" + std::to_string(flags) + ")");
      return;
    }
    // The 2-byte node offsets run from the header up to lower, and node data sits from upper to
    // the page end; for example lower 22 and upper 4000 on a 4096-byte page give 3 nodes.
    if (lower < kHeaderSize || lower > upper || upper > pageSize_ || (lower - kHeaderSize) % 2) {
      Problem(at + ": free-space bounds " + std::to_string(lower) + "-" + std::to_string(upper) +
              " do not fit the page");
      return;
    }
    const std::size_t nodes = (lower - kHeaderSize) / 2;
    if (nodes == 0) {
      Problem(at + ": empty page in a tree");
      return;
    }
    for (std::size_t i = 0; i < nodes; ++i) {
      const std::size_t offset = Load<std::uint16_t>(p + kHeaderSize + 2 * i);
      const std::string node = at + " node " + std::to_string(i);
      // A node must start inside the data area and leave room for its 8-byte header.
      if (offset < upper || offset + kNodeHeader > pageSize_) {
        Problem(node + ": offset " + std::to_string(offset) + " outside the page's data");
        continue;
      }
      const unsigned char* n = p + offset;
      const std::uint16_t lo = Load<std::uint16_t>(n), hi = Load<std::uint16_t>(n + 2);
      const std::uint16_t nodeFlags = Load<std::uint16_t>(n + 4);
      const std::size_t keySize = Load<std::uint16_t>(n + 6);
      if (offset + kNodeHeader + keySize > pageSize_) {
        Problem(node + ": key of " + std::to_string(keySize) + " bytes runs past the page");
        continue;
      }
      if (branch) {
        // A branch node's child page number is 48 bits taken from lo, hi and the flags field; lo
        // 5, hi 1 and flags 0 give 5 + 65536 = 65541.
        std::uint64_t child = lo | (std::uint64_t{hi} << 16) | (std::uint64_t{nodeFlags} << 32);
        Page(name, child, depth + 1, main, entries);
        continue;
      }
      // Every leaf node counts as an entry, even when a check below then rejects it.
      ++*entries;
      // In a leaf the value size is 32 bits made from lo and hi.
      const std::size_t dataSize = lo | (std::size_t{hi} << 16);
      const unsigned char* data = n + kNodeHeader + keySize;
      const std::size_t dataOffset = offset + kNodeHeader + keySize;
      if (nodeFlags & kDupData) {
        Problem(node + ": duplicate-data node in a file that has none");
        continue;
      }
      // A big value holds only the 8-byte number of its first overflow page.
      if (nodeFlags & kBigData) {
        if (dataOffset + 8 > pageSize_) {
          Problem(node + ": overflow page number runs past the page");
          continue;
        }
        const std::uint64_t first = Load<std::uint64_t>(data);
        // The free list's value is read only after its overflow run has passed its checks; it is
        // read as one span starting after the first page's header.
        if (Overflow(node, first, dataSize) && freeList_) {
          std::vector<unsigned char> value(dataSize);
          if (ReadBytes(first * pageSize_ + kHeaderSize, &value))
            FreeList(node, value.data(), dataSize);
        }
        continue;
      }
      if (dataOffset + dataSize > pageSize_) {
        Problem(node + ": value of " + std::to_string(dataSize) + " bytes runs past the page");
        continue;
      }
      // Free-list values are checked whether they are inline or in an overflow run.
      if (freeList_) FreeList(node, data, dataSize);
      if (nodeFlags & kSubData) {
        // Database records belong only in the main tree and are exactly 48 bytes.
        if (!main || dataSize != kDbRecordSize) {
          Problem(node + ": database record where none belongs");
          continue;
        }
        // Non-printable bytes of the name become '?' so that each report stays one printable line.
        std::string sub(reinterpret_cast<const char*>(n + kNodeHeader), keySize);
        for (char& c : sub)
          if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
        const DbRecord db = DecodeDb(data);
        // The file's databases have plain or integer keys and no duplicates.
        if ((db.flags & ~kIntegerKey) != 0 || db.pad != 0 || db.depth > kMaxDepth ||
            (db.root != kNoPage && (db.root < 2 || db.root > lastPage_))) {
          Problem(node + ": record of database '" + sub + "' is damaged");
          continue;
        }
        // A shallow walk checks the records of named databases without entering their trees.
        if (!shallow_) Tree("database '" + sub + "'", db, false);
      }
    }
  }

  // A value of the free-page list: a count, then that many page numbers, each
  // of a page inside the file. LMDB reuses these pages for new data.
  void FreeList(const std::string& node, const unsigned char* data, std::size_t size) {
    // The first 8 bytes hold the count of page numbers that follow: a 24-byte value must start
    // with 2. The check stops at the first page number outside the file.
    if (size < 8 || size % 8 != 0 || Load<std::uint64_t>(data) != size / 8 - 1) {
      Problem(node + ": free-page list entry of " + std::to_string(size) + " bytes is malformed");
      return;
    }
    for (std::size_t i = 1; i < size / 8; ++i) {
      std::uint64_t pgno = Load<std::uint64_t>(data + 8 * i);
      if (pgno < 2 || pgno > lastPage_) {
        Problem(node + ": free-page list names page " + std::to_string(pgno) + " outside the file");
        return;
      }
    }
  }

  // Like Read, but for any length at any byte offset; gives false if the file ends first.
  bool ReadBytes(std::uint64_t offset, std::vector<unsigned char>* out) {
    std::size_t done = 0;
    while (done < out->size()) {
      ssize_t n =
          ::pread(fd_, out->data() + done, out->size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Checks the run's first page and claims every page of the run. With 4096-byte pages a
  // 10000-byte value needs 3 pages (3 × 4096 − 16 = 12272); 2 pages hold only 8176.
  bool Overflow(const std::string& node, std::uint64_t pgno, std::size_t dataSize) {
    if (pgno < 2 || pgno > lastPage_) {
      Problem(node + ": overflow page " + std::to_string(pgno) + " lies outside the file");
      return false;
    }
    std::vector<unsigned char> page;
    if (!Read(pgno, &page)) {
      Problem(node + ": overflow page " + std::to_string(pgno) + " cannot be read");
      return false;
    }
    const std::uint16_t flags = Load<std::uint16_t>(page.data() + 10);
    const std::uint32_t pages = Load<std::uint32_t>(page.data() + 12);
    if (!(flags & kOverflow) || Load<std::uint64_t>(page.data()) != pgno) {
      Problem(node + ": page " + std::to_string(pgno) + " is not an overflow page");
      return false;
    }
    if (pages == 0 || pgno + pages - 1 > lastPage_ ||
        std::uint64_t{pages} * pageSize_ - kHeaderSize < dataSize) {
      Problem(node + ": overflow run of " + std::to_string(pages) + " pages at " +
              std::to_string(pgno) + " does not hold its " + std::to_string(dataSize) + " bytes");
      return false;
    }
    // Claiming stops at the first bad page, and the pages claimed before it stay marked.
    for (std::uint64_t i = 0; i < pages; ++i)
      if (!Claim(node, pgno + i)) return false;
    return true;
  }

  bool shallow_;
  int fd_;
  std::uint32_t pageSize_;
  std::uint64_t lastPage_;
  std::vector<bool> seen_;
  int* count_;
  std::string* text_;
  int reported_;
  bool freeList_ = false;
};

}  // namespace

namespace {

// Returns 0 both for a clean file and for one with problems (read *count); an error number only
// when the check itself cannot run. The descriptor is closed on every path.
int Walk(const std::string& path, int* count, std::string* text, int reported, bool shallow) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *text += "cannot read '" + path + "': " + std::strerror(errno) + "\n";
    return kKvErrCannotOpen;
  }
  struct stat st;
  MetaSummary meta;
  std::string message;
  // The size from fstat lets ProbeDataFile give the page size and last page that the Walker relies
  // on.
  int error = ::fstat(fd, &st) != 0 ? kKvErrCannotOpen : 0;
  if (!error)
    error = ProbeDataFile(fd, static_cast<std::uint64_t>(st.st_size), path, &meta, &message);
  if (error) {
    // Damage the meta pages show is a problem of the file, not a failure to check.
    ::close(fd);
    // Damage found in the meta pages counts as one problem, with the probe's message as its line.
    if (error == kKvErrDamaged || error == kKvErrTruncated) {
      ++*count;
      *text += message + "\n";
      return 0;
    }
    return error;
  }
  // The newest meta page names the trees.
  unsigned char metas[2][152];
  // The value at byte 144 of each meta page decides which is newest; on a tie meta page 0 is used.
  std::uint64_t txn[2] = {0, 0};
  for (std::size_t i = 0; i < 2; ++i) {
    if (::pread(fd, metas[i], sizeof metas[i], static_cast<off_t>(i * meta.pageSize)) !=
        static_cast<ssize_t>(sizeof metas[i])) {
      ::close(fd);
      return kKvErrCannotOpen;
    }
    txn[i] = Load<std::uint64_t>(metas[i] + 144);
  }
  const std::size_t newest = txn[1] > txn[0] ? 1 : 0;
  Walker walker(fd, meta.pageSize, meta.lastPage, count, text, reported, shallow);
  // The free-page list record sits at byte 40 and the main database record right after it; the
  // free list is walked first, so its pages are claimed first.
  if (!shallow) walker.Tree("free-page list", DecodeDb(metas[newest] + 40), false, true);
  walker.Tree("main database", DecodeDb(metas[newest] + 40 + kDbRecordSize), true);
  ::close(fd);
  return 0;
}

}  // namespace

int CheckPages(const std::string& path, int* count, std::string* text, int reported) {
  return Walk(path, count, text, reported, false);
}

int CheckMainDatabase(const std::string& path, int* count, std::string* text) {
  // Shallow, and only the first problem line is kept in text.
  return Walk(path, count, text, 1, true);
}

}  // namespace rz::kv
