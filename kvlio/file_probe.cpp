// Meta-page and lock-file checks made before a keyed file is mapped.
#include "kvlio/file_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kvlio/kvlio.h"

namespace rz::kv {
namespace {

// Offsets in a meta page: the 16-byte page header, then the meta record.
constexpr std::size_t kMetaMagic = 16;
constexpr std::size_t kMetaVersion = 20;
constexpr std::size_t kMetaMapSize = 32;
constexpr std::size_t kMetaPageSize = 40;  // pad field of the free-page database
constexpr std::size_t kMetaDbs = 40;       // two 48-byte database records
// Database record d begins at 40 + 48·d, so the root of the second record is at 40 + 48 + 40 = 128
// and its depth at 40 + 48 + 6 = 94.
constexpr std::size_t kDbRecordSize = 48;
constexpr std::size_t kDbDepth = 6;
constexpr std::size_t kDbRoot = 40;
// Follows the two database records: 40 + 2·48 = 136.
constexpr std::size_t kMetaLastPage = 136;
constexpr std::size_t kMetaTxnId = 144;
// 152 = 144 + 8: the number of bytes read from each meta page, ending just after the transaction
// id.
constexpr std::size_t kMetaEnd = 152;
constexpr std::uint32_t kMagic = 0xBEEFC0DE;
constexpr std::uint32_t kDataVersion = 1;
// An all-ones root marks a database that has no root page; the root check below lets it through.
constexpr std::uint64_t kNoPage = ~std::uint64_t{0};
// Bit in the 16-bit page flags at byte 10 of the page header.
constexpr std::uint16_t kMetaPageFlag = 0x08;

template <typename T>
T Load(const unsigned char* p) {
  // memcpy makes the read safe at any alignment; the value is taken in the machine's byte order.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Retries reads cut short by EINTR and returns false on error or end of file, so a file shorter
// than asked for fails rather than giving partial data.
bool ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
  auto* p = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Index 0 and 1 of roots and depths are the two database records of one meta page.
struct Meta {
  std::uint32_t pageSize;
  std::uint64_t mapSize;
  std::uint64_t lastPage;
  std::uint64_t txnId;
  std::uint64_t roots[2];
  std::uint16_t depths[2];
};

Meta Decode(const unsigned char* page) {
  Meta m{};
  // The page size is the pad field of the first database record, which sits at the same offset 40
  // as that record's start.
  m.pageSize = Load<std::uint32_t>(page + kMetaPageSize);
  m.mapSize = Load<std::uint64_t>(page + kMetaMapSize);
  m.lastPage = Load<std::uint64_t>(page + kMetaLastPage);
  m.txnId = Load<std::uint64_t>(page + kMetaTxnId);
  for (int d = 0; d < 2; ++d) {
    const unsigned char* db = page + kMetaDbs + kDbRecordSize * static_cast<std::size_t>(d);
    m.roots[d] = Load<std::uint64_t>(db + kDbRoot);
    m.depths[d] = Load<std::uint16_t>(db + kDbDepth);
  }
  return m;
}

bool IsMetaPage(const unsigned char* page) {
  return Load<std::uint32_t>(page + kMetaMagic) == kMagic &&
         Load<std::uint32_t>(page + kMetaVersion) == kDataVersion;
}

}  // namespace

// Checks run in order: first meta page, page size, second meta page at byte pageSize, limits on
// each page, then the summary from the newer one. *summary is written only when every check
// passes.
int ProbeDataFile(int fd, std::uint64_t fileSize, const std::string& path, MetaSummary* summary,
                  std::string* message) {
  unsigned char first[kMetaEnd];
  // A file shorter than kMetaEnd fails before any read; an empty one gets an extra note in the
  // message.
  if (fileSize < kMetaEnd || !ReadAt(fd, first, sizeof first, 0) || !IsMetaPage(first)) {
    *message = "'" + path + "' is not a keyed file" + (fileSize == 0 ? " (it is empty)" : "");
    return kKvErrNotKeyed;
  }
  Meta metas[2];
  metas[0] = Decode(first);
  const std::uint32_t pageSize = metas[0].pageSize;
  // x & (x − 1) is zero only for powers of two: 4096 & 4095 = 0, while 3000 & 2999 is not.
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
    *message = "'" + path + "' is damaged: its first meta page names a page size of " +
               std::to_string(pageSize);
    return kKvErrDamaged;
  }
  unsigned char second[kMetaEnd];
  // The second meta page starts at byte pageSize, so with 4096-byte pages the file needs at least
  // 8192 bytes.
  if (fileSize < std::uint64_t{2} * pageSize || !ReadAt(fd, second, sizeof second, pageSize)) {
    *message = "'" + path + "' is truncated: " + std::to_string(fileSize) +
               " bytes, shorter than its two meta pages";
    return kKvErrTruncated;
  }
  if (!IsMetaPage(second)) {
    *message = "'" + path + "' is damaged: its second meta page is unreadable";
    return kKvErrDamaged;
  }
  metas[1] = Decode(second);
  for (int i = 0; i < 2; ++i) {
    const Meta& m = metas[i];
    std::string which = "'" + path + "' is damaged: meta page " + std::to_string(i);
    std::uint16_t flags = Load<std::uint16_t>((i == 0 ? first : second) + 10);
    if (!(flags & kMetaPageFlag)) {
      *message = which + " is not marked as a meta page";
      return kKvErrDamaged;
    }
    if (m.pageSize != pageSize) {
      *message = which + " names another page size";
      return kKvErrDamaged;
    }
    // Pages 0 and 1 are the meta pages, so lastPage is at least 1. The cap of 2^40 keeps the
    // product below from overflowing: 2^40 × 2^16 = 2^56.
    if (m.lastPage < 1 || m.lastPage > (std::uint64_t{1} << 40)) {
      *message = which + " names the impossible last page " + std::to_string(m.lastPage);
      return kKvErrDamaged;
    }
    // For example lastPage 9 with 4096-byte pages needs 40960 bytes.
    const std::uint64_t dataSize = (m.lastPage + 1) * pageSize;
    if (dataSize > fileSize) {
      *message = "'" + path + "' is truncated: " + std::to_string(fileSize) +
                 " bytes, but its meta page " + std::to_string(i) + " names data up to byte " +
                 std::to_string(dataSize);
      return kKvErrTruncated;
    }
    if (m.mapSize < dataSize) {
      *message =
          which + " records a map size (" + std::to_string(m.mapSize) + ") smaller than its data";
      return kKvErrDamaged;
    }
    for (int d = 0; d < 2; ++d) {
      // A root must be kNoPage or a page from 2 to lastPage, since pages 0 and 1 hold the metas;
      // depths above 32 are also refused.
      if ((m.roots[d] != kNoPage && (m.roots[d] < 2 || m.roots[d] > m.lastPage)) ||
          m.depths[d] > 32) {
        *message = which + " names a database root outside the file";
        return kKvErrDamaged;
      }
    }
  }
  // The page with the larger transaction id wins; on equal ids page 0 is used.
  const Meta& newest = metas[metas[0].txnId < metas[1].txnId ? 1 : 0];
  summary->pageSize = pageSize;
  summary->lastPage = newest.lastPage;
  summary->mapSize = newest.mapSize;
  return 0;
}

bool HasKeyedFileMagic(const std::string& path) {
  // O_NOFOLLOW refuses a symbolic link and O_NONBLOCK keeps the open from waiting on a FIFO; fstat
  // then limits the read to regular files. Any failure gives false.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st;
  unsigned char page[kMetaEnd];
  bool keyed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadAt(fd, page, sizeof page, 0) &&
               IsMetaPage(page);
  ::close(fd);
  return keyed;
}

int OpenLockFile(const std::string& lockPath, int* fd, bool* created, std::string* message) {
  *created = false;
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  // Trying an exclusive create first makes *created true only when this call made the file; if it
  // already exists, it is opened without O_CREAT.
  int f = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0644);
  if (f >= 0) {
    *created = true;
  } else if (errno == EEXIST) {
    f = ::open(lockPath.c_str(), O_RDWR | flags);
  }
  if (f < 0) {
    int err = errno;
    struct stat st;
    // lstat is used only to name the cause: O_NOFOLLOW makes the open fail on a symbolic link, and
    // lstat reports the link itself.
    if (::lstat(lockPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      const char* what = S_ISLNK(st.st_mode)   ? "a symbolic link"
                         : S_ISDIR(st.st_mode) ? "a folder"
                                               : "not a regular file";
      *message = "lock file '" + lockPath + "' is " + what + "; refusing to use it";
      return kKvErrCannotOpen;
    }
    *message =
        "cannot open lock file '" + lockPath + "': " + std::strerror(err) +
        (err == EACCES ? " (every user of the file needs write access to its lock file)" : "");
    return err == ENOENT ? kKvErrNoFile : kKvErrCannotOpen;
  }
  struct stat st;
  // The opened descriptor is checked again, which also catches a FIFO or device that O_NONBLOCK
  // let open.
  if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(f);
    *message = "lock file '" + lockPath + "' is not a regular file; refusing to use it";
    return kKvErrCannotOpen;
  }
  ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) & ~O_NONBLOCK);
  *fd = f;
  return 0;
}

}  // namespace rz::kv
