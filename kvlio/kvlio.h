// The keyed-file library: the KV* / KVK_* calls through which the storage layer
// reaches data files, with the fixed-size blocks it reads (file description, key
// and segment descriptions, dictionary column entry, catalog table entry).
//
// A keyed file holds records (byte strings of fields separated by the file's
// separator byte) addressed by one or more keys. Each key is made of segments
// (field number, offset in the field, length, direction). Key 0 may be an
// external key (segments with field number 255): the caller supplies its bytes
// in front of the data and reads deliver them in front of the data again.
//
// Handles are plain ints: an environment (KVK_AllocEnv), a logon handle
// (KVRequestHandle) and file handles (KVK_OpenExt). All three are > 0 when
// valid. Every call is safe from any thread; calls on one file handle are
// expected one at a time.
//
// Key numbers in seek and read calls count from 1 (1 = key 0), as the storage
// layer keeps them; 0 is accepted as key 0 too.
//
// Keys passed in and out (seek prefix, upper bound, removal key, KVK_GetKey)
// are in natural form: the bytes of the fields. The library stores bytes of
// descending segments inverted, so that plain byte order is key order, and
// compares every bound in that stored order: a caller bounding a descending
// segment writes the lower bound of its values into the upper key and fills
// the unbounded descending bytes of an upper key with 0x00 (stored as 0xFF).
//
// Failures: calls on a file handle return -1 (reads also -4 at the end of the
// range) and leave the library error number for KVK_geterrno; the error
// numbers are the storage layer's message ids less 100 (kKvErr... below).
// Calls that fail for a reason worth telling also leave a detailed message
// (file, cause) as the environment's last message, read with KVGetErrorText.
//
// Damaged files: an open checks the file's meta pages with bounds-checked
// reads first (16 truncated, 9 damaged, 5 not a keyed file), then every page
// of a file up to 16 MB (only the main database of a larger one). A damaged
// page found later, and a file truncated while it is open, make the call that
// reads it fail with error 9: every call that reads a map runs under a guard
// that turns SIGBUS and SIGSEGV raised during the call on its thread (and
// LMDB's failed assertions) into the error, and passes any other fault to the
// handler installed before the library's. Before a process first writes to an
// unchecked file of up to 256 MB its pages are checked; a damaged file refuses
// writes (9). Not covered: LMDB looping on a damaged tree of a file over 16 MB.
//
// Writers: a write waits at most 5 seconds for another writer of the file
// (any process) and then fails with error 23 ("busy").
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Library error numbers (message id - 100).

inline constexpr int kKvErrBasic = 0;             ///< basic error
inline constexpr int kKvErrCannotOpen = 1;        ///< unable to locate and open the file
inline constexpr int kKvErrBadHandle = 2;         ///< file handle invalid
inline constexpr int kKvErrNoRecord = 3;          ///< no record for the key
inline constexpr int kKvErrEndOfFile = 4;         ///< logical end of file
inline constexpr int kKvErrNotKeyed = 5;          ///< not a keyed file
inline constexpr int kKvErrBadKeyNumber = 6;      ///< key number does not exist
inline constexpr int kKvErrKeyLength = 7;         ///< key length invalid for the file
inline constexpr int kKvErrMemory = 8;            ///< unable to obtain memory
inline constexpr int kKvErrDamaged = 9;           ///< damaged page or structure in the file
inline constexpr int kKvErrRecordAddress = 11;    ///< bookmark / record number invalid
inline constexpr int kKvErrRecordSize = 13;       ///< stored record size invalid (damaged)
inline constexpr int kKvErrTruncated = 16;        ///< file shorter than its own pages say
inline constexpr int kKvErrInvalidFunction = 17;  ///< call not valid in this state
inline constexpr int kKvErrWriteFailed = 19;      ///< write operation failed
inline constexpr int kKvErrBusy = 23;             ///< busy, retries unsuccessful
inline constexpr int kKvErrTableSize = 24;        ///< exceeds maximum file size
inline constexpr int kKvErrDuplicateKey = 26;     ///< duplicate key not allowed
inline constexpr int kKvErrRecordLength = 27;     ///< record length invalid
inline constexpr int kKvErrSegment = 28;          ///< invalid segment
inline constexpr int kKvErrHeader = 29;           ///< file description unreadable
inline constexpr int kKvErrPassword = 31;         ///< password incorrect
inline constexpr int kKvErrNoFile = 33;           ///< file does not exist
inline constexpr int kKvErrOperator = 34;         ///< unknown operator in a filter
inline constexpr int kKvErrReadOnly = 35;         ///< file is open read-only
inline constexpr int kKvErrNotEnoughInfo = 39;    ///< not enough information supplied
inline constexpr int kKvErrBadBuffer = 41;        ///< incorrect buffer contents (bad definition)
inline constexpr int kKvErrTooManyHandles = 42;   ///< no more handles
inline constexpr int kKvErrNetwork = 43;          ///< network error
inline constexpr int kKvErrVersion = 44;          ///< version mismatch
inline constexpr int kKvErrLogon = 45;            ///< logon failed
inline constexpr int kKvErrNotSupported = 46;     ///< feature not supported
inline constexpr int kKvErrUnknown = 97;          ///< unknown error

// ---------------------------------------------------------------------------
// Results of file calls.

inline constexpr int kKvFail = -1;        ///< failure; see KVK_geterrno
inline constexpr int kKvTruncated = -2;   ///< record longer than the buffer; buffer filled
inline constexpr int kKvEndOfRange = -4;  ///< no further record in the range

// ---------------------------------------------------------------------------
// Environment modes (KVSetEnvMode / KVGetEnvMode).

inline constexpr int kKvModeBurst = 1;         ///< int: burst mode
inline constexpr int kKvModeDirtyReads = 2;    ///< int: dirty reads
inline constexpr int kKvModeOdbc = 3;          ///< int: caller is the ODBC storage layer
inline constexpr int kKvModeReadOnly = 4;      ///< int: 1 = every open is read-only
inline constexpr int kKvModeDirectory = 6;     ///< text: data directory (korvala.ddf)
inline constexpr int kKvModePrefixList = 7;    ///< text: comma-separated folders
inline constexpr int kKvModeViewDll = 8;       ///< text: runtime library name
inline constexpr int kKvModeVersion = 10;      ///< get: library version
inline constexpr int kKvModeServerCheck = 11;  ///< get: -44 = server older than driver
inline constexpr int kKvModeHost = 12;         ///< text: file server host
inline constexpr int kKvModePort = 13;         ///< int: file server port
inline constexpr int kKvModeConnect = 14;      ///< get: connect; 0 ok, -44 version, else network
inline constexpr int kKvModeCompany = 16;      ///< text: company, replaces "%C$" in paths
inline constexpr int kKvModeUser = 17;         ///< text: user, replaces "%U$" in paths
inline constexpr int kKvModePassword = 18;     ///< text: session password
inline constexpr int kKvModeSid = 19;          ///< text: SID, replaces "%S$" in paths
inline constexpr int kKvModeCacheSize = 22;    ///< int: cache size in megabytes
inline constexpr int kKvModeCompression = 23;  ///< int: compress server traffic
/// File name of the data dictionary in a data directory.
inline constexpr const char* kKvDictionaryName = "korvala.ddf";
/// get: checks the data directory (mode 6): 0 it is a folder holding a dictionary,
/// -1 it does not exist or cannot be read, -2 it is not a folder, -3 it holds no
/// dictionary. The environment's message says which.
inline constexpr int kKvModeDataCheck = 24;

/// Version answered by mode 10: 4.20, build 1000.
inline constexpr int kKvLibraryVersion = 4201000;
/// Answer of mode 11 and mode 14 for a server older than the driver.
inline constexpr int kKvVersionConflict = -44;

// ---------------------------------------------------------------------------
// Open and read flags.

inline constexpr int kKvOpenReadOnly = 0x200;    ///< KVK_OpenExt: refuse writes (error 35)
inline constexpr int kKvOpenRemoteRead = 0x08;   ///< remote sessions: read-mostly open
inline constexpr int kKvOpenExternalKey = 0x04;  ///< remote sessions: external-key file
inline constexpr int kKvReadFilter = 0x02;       ///< reads: apply the KVK_PutRestrictInfo filter

// ---------------------------------------------------------------------------
// File description: 56 bytes (KVDescribeFile; also the input of KVK_CreateExt).

/// File types the storage layer knows.
inline constexpr int kKvFileTypeKeyed = 1;     ///< keys lie in the data
inline constexpr int kKvFileTypeExternal = 2;  ///< key 0 is an external key
inline constexpr int kKvFileTypeFiltered = 6;  ///< reads may be filtered (KVK_PutRestrictInfo)
/// File flag: the primary key is part of the data.
inline constexpr int kKvFileKeyInData = 0x100;

struct KvFileInfo {
  std::int32_t formatVersion;  ///< 0: layout version of the stored file
  std::uint32_t recordCount;   ///< 4: records in the file
  std::uint32_t nextRecord;    ///< 8: record number the next insert gets
  std::int32_t reserved12;     ///< 12
  std::int32_t separator;      ///< 16: field separator byte (0-255)
  std::int32_t hasPassword;    ///< 20: 1 when opening needs a password
  std::int32_t maxKeyLength;   ///< 24: longest key
  std::int32_t flags;          ///< 28: file flags (kKvFileKeyInData, ...)
  std::int32_t fileType;       ///< 32: kKvFileType...
  std::int32_t reserved36;     ///< 36
  std::int32_t keyCount;       ///< 40: number of keys
  std::int32_t reserved44;     ///< 44
  std::int32_t segmentCount;   ///< 48: number of segments of all keys
  std::int32_t reserved52;     ///< 52
};
static_assert(sizeof(KvFileInfo) == 56);

// ---------------------------------------------------------------------------
// Key description: 40 bytes per key (KVDescribeIndex).

inline constexpr int kKvKeyNameSize = 27;  ///< name bytes from offset 13, NUL-terminated

struct KvKeyDesc {
  std::int32_t keyLength;     ///< 0: key length in bytes (sum of its segments)
  std::int32_t segmentCount;  ///< 4: segments of this key
  std::int32_t firstSegment;  ///< 8: index of its first segment in the segment array
  std::uint8_t attributes;    ///< 12: 0x01 = unique (derived from the segment flags)
  char name[kKvKeyNameSize];  ///< 13: key name, may be empty
};
static_assert(sizeof(KvKeyDesc) == 40);

// ---------------------------------------------------------------------------
// Segment description: 16 bytes per segment, in key order (KVDescribeIndex).

inline constexpr std::uint8_t kKvSegDescending = 0x80;  ///< bit 7 of the length byte
inline constexpr int kKvSegDuplicates = 0x20;           ///< on key 0's segments: duplicates allowed
inline constexpr int kKvSegUnique = 0x01;               ///< on other keys' segments: unique key
inline constexpr int kKvExternalField = 255;            ///< field number of an external-key segment
inline constexpr int kKvMaxSegmentLength = 127;

struct KvSegmentDesc {
  std::uint8_t length;        ///< 0: length 1-127; bit 7 = descending
  std::uint8_t reserved1[3];  ///< 1
  std::int32_t flags;         ///< 4: kKvSegDuplicates / kKvSegUnique
  std::int32_t field;         ///< 8: field number (0 = whole record, 255 = external key)
  std::int32_t offset;        ///< 12: start offset in the field
};
static_assert(sizeof(KvSegmentDesc) == 16);

/// Field separator of a file whose definition names none, and of the inline
/// record of a keyless table.
inline constexpr int kKvDefaultSeparator = '|';

inline constexpr int kKvMaxKeys = 24;             ///< keys per file
inline constexpr int kKvMaxKeyLength = 240;       ///< bytes per key (KVK_GetKey buffer 241)
inline constexpr int kKvMaxRecordLength = 65535;  ///< bytes per record incl. external key

// ---------------------------------------------------------------------------
// Dictionary column entry: 960 bytes (KVFetchColumn). Texts are NUL-terminated.

inline constexpr int kKvColumnEntrySize = 960;
inline constexpr int kKvColFlagNote = 0x04;  ///< entry flag: the note text is meaningful

struct KvColumnEntry {
  char name[64];         ///< 0: column name
  char note[64];         ///< 64: note / description text
  char format[113];      ///< 128: "DATE..." date format, "RIGHT[n]", "YEAR-AA" or empty
  char position[465];    ///< 241: "field:offset", or empty (then field/offset below)
  char filterValue[64];  ///< 706: value of the dictionary filter
  char mask[64];         ///< 770: edit mask of a text column ("A", "a", "X", "x", "9" hold data)
  char alias[82];        ///< 834: alias naming the column whose storage is shared
  std::int32_t flags;    ///< 916: entry flags (kKvColFlagNote, ...)
  char filterOp;         ///< 920: filter comparison '<', '=', '>' or 0 for none
  char reserved921[3];
  std::int32_t field;   ///< 924: field number
  std::int32_t offset;  ///< 928: offset in the field
  char type;            ///< 932: type letter (S, N, D, L, B, U, P, R)
  char reserved933[3];
  char subtype;  ///< 936: subtype letter or 0
  char reserved937[3];
  std::int32_t length;    ///< 940: length in bytes
  std::int32_t decimals;  ///< 944: decimals
  char reserved948[8];
  char attribute;  ///< 956: further attribute byte
  char reserved957[3];
};
static_assert(sizeof(KvColumnEntry) == kKvColumnEntrySize);
static_assert(offsetof(KvColumnEntry, position) == 241);
static_assert(offsetof(KvColumnEntry, alias) == 834);
static_assert(offsetof(KvColumnEntry, flags) == 916);
static_assert(offsetof(KvColumnEntry, attribute) == 956);

// ---------------------------------------------------------------------------
// Catalog table entry: 2780 bytes (KVFetchTable).

inline constexpr int kKvTableEntrySize = 2780;
inline constexpr int kKvInlineRecordSize = 2048;

struct KvTableEntry {
  char name[64];          ///< 0: table name
  char path[260];         ///< 64: keyed file path as the definition gives it ("%C$"... replaced)
  char dictPath[260];     ///< 324: dictionary holding the columns; empty = the directory's
  std::int32_t trimFlag;  ///< 584: records lose trailing NULs, fields may start with a separator
  std::int32_t sorted;    ///< 588: keep columns ordered by field and offset
  std::int32_t flags;     ///< 592: table flags from the definition
  std::int32_t recordLength;         ///< 596: length of the inline record, 0 = none
  char record[kKvInlineRecordSize];  ///< 600: inline record of a keyless table
  char reserved[132];
};
static_assert(sizeof(KvTableEntry) == kKvTableEntrySize);
static_assert(offsetof(KvTableEntry, record) == 600);

// ---------------------------------------------------------------------------
// Filter blocks. Numbers are 16-bit, high byte first.
//
// KVK_PutRestrictInfo block, one restriction:
//   field, offset, length, comparison, value length, then the value bytes.
// KVK_read_FIRST query block:
//   count; per entry (count times): field, offset, length, operator,
//   decimals or value type, value length, value bytes; then the key part:
//   prefix length, key number (1 = key 0), prefix bytes.
// Comparisons: 1 "=", 2 "<>", 3 "<=", 4 "<", 5 ">=", 6 ">". The bytes at
// (field, offset, length) compare with the value blank-padded to length, byte by
// byte. With kKvCompareNumeric added to the comparison both sides are read as
// decimal numbers instead (the value as decimal text); with kKvCompareDouble the
// value is the 8 bytes of a double in the machine's byte order, compared as a
// number. In a query block, value type 8 with an 8-byte value means the same
// double. A record passes when every entry holds.

inline constexpr int kKvCompareNumeric = 0x100;
inline constexpr int kKvCompareDouble = 0x200;

// ---------------------------------------------------------------------------
// Environment and logon.

/// A new environment; 0 when none can be made.
int KVK_AllocEnv();
/// Frees an environment and every logon handle made under it. 0 = ok.
int KVK_DeAllocEnv(int env);
/// Sets an int mode. 0 = ok, -1 = unknown environment or mode.
int KVSetEnvMode(int env, int mode, int value);
/// Sets a text mode (null = empty). 0 = ok, -1 = unknown environment or mode.
int KVSetEnvMode(int env, int mode, const char* value);
/// Reads a mode: 10 version, 11 server check, 14 connect to the server; an int mode
/// its value, a text mode its length; -1 for an unknown environment or mode.
int KVGetEnvMode(int env, int mode);

/// Logs on: 1 = logged on. Fills *logonId for KVRequestHandle and a reply text
/// (256 bytes). `directory` (or mode 6 when empty) is the data directory.
int KVLogon(int env, const char* user, const char* company, const char* password, const char* sid,
            int* flags, const char* directory, int reserved1, int reserved2, int* logonId,
            char* reply);
/// A logon handle for the id of KVLogon; 0 = failure.
int KVRequestHandle(int env, int* logonId);
/// Logs off (the id may be null). 1 = ok.
int KVLogoff(int env, const char* user, const char* company, const char* password, const char* sid,
             int* flags, int* logonId, char* reply);
/// Frees a logon handle. 0 = ok.
int KVFreeHandle(int hLogon);

/// Last detailed message of an environment (bad definition with file and line,
/// failed create, ...). Returns its length; the text is cut to the buffer.
int KVGetErrorText(int env, char* buffer, int size);

/// Entry points the library offers to its caller.
using KvkEntry = int (*)();
/// The server access check: rights mask (> 0), 0 no entry for this user and company,
/// -1 communication error, -2 user limit, -3 security configuration invalid.
using KvkAccessCheck = int (*)(int env, const char* user, const char* company, const char* password,
                               const char* directory, const char* iniFile, const char* hostName);
/// Rights of a local session: read and write on the directory and the IniFile.
inline constexpr int kKvLocalRights = 0x303;

struct KvkCallbackTable {
  KvkEntry entry1;
  KvkEntry entry2;
  KvkEntry entry3;
  KvkEntry entry4;
  KvkAccessCheck accessCheck;  ///< entry 5: server access check
};
/// The library's callback table (data export).
extern const KvkCallbackTable
    kvk_callback;  // NOLINT(readability-identifier-naming): the library's exported name

// ---------------------------------------------------------------------------
// Files.

/// Creates a keyed file at `path` (it must not exist) from a description:
/// info->fileType, flags, separator, keyCount and segmentCount; keys[i].keyLength
/// (0 = sum of its segments), segmentCount and name; segments in key order.
/// A password (length -1 = NUL-terminated) is checked by later opens.
/// 0 = ok; -1 with *error set (details in KVGetErrorText).
int KVK_CreateExt(int env, const char* path, const char* password, int passwordLength,
                  const KvFileInfo* info, const KvKeyDesc* keys, const KvSegmentDesc* segments,
                  std::uint16_t* error);
/// Opens a keyed file: file handle, or -1 with *error set. flags: kKvOpenReadOnly.
/// A path beginning "[rmt:host;port]" names a file on a file server.
int KVK_OpenExt(int env, const char* path, const char* password, int passwordLength, int flags,
                std::uint16_t* error);
/// Closes a file handle. 0 = ok.
int KVK_close(int fh);
/// Fills the 56-byte file description. Non-zero = ok.
int KVDescribeFile(int fh, KvFileInfo* info);
/// Fills up to *keyCount key and *segmentCount segment descriptions and sets both
/// counts to the file's numbers (larger than given = arrays were too small).
/// Non-zero = ok.
int KVDescribeIndex(int fh, int reserved, int* keyCount, int* segmentCount, KvKeyDesc* keys,
                    KvSegmentDesc* segments);

// ---------------------------------------------------------------------------
// Reading. A scan starts with KVK_seek (or KVK_read_FIRST) and reads from one
// snapshot of the file until it ends; writes made meanwhile, by this handle or
// others, are not seen by it.

/// Starts a scan on key keyNo at the first key >= the prefix (natural form, may be
/// shorter than the key; length 0 = first key). Clears the upper bound. 0 = ok;
/// -1 with error 3 when no key is >= the prefix (reads then give -4).
int KVK_seek(int fh, const void* key, int length, int keyNo);
/// Inclusive upper bound of the scan: reads end (-4) at the first key whose first
/// `length` bytes are above it. Length 0 clears it. 0 = ok.
int KVK_PutMaxKeyInfo(int fh, const void* key, int length);
/// keyNo -1 clears the filter; otherwise adds the restriction of the block (see
/// above) to it. Applied by reads with kKvReadFilter. 0 = ok.
int KVK_PutRestrictInfo(int fh, int keyNo, const void* block);
/// Next record of the scan: its length, -2 when longer than `size` (cut), -4 at the
/// end of the range, -1 on error. The record's key (natural form) goes to keyBuffer
/// when it is not null. Without a scan on keyNo, a scan of the whole key starts.
int KVK_RestrictedRead(int fh, void* keyBuffer, int keyNo, void* record, int size, int flags);
/// First read of a scan described by a query block (see above): seeks to its
/// prefix, keeps its entries as the scan's filter and reads the first record that
/// passes. Results as KVK_RestrictedRead.
int KVK_read_FIRST(int fh, void* keyBuffer, int keyNo, void* record, int size, int flags,
                   const void* query, int queryLength);
/// Reads the record of a bookmark (record number) as it is now and makes it the
/// current record; a following KVK_RestrictedRead on keyNo goes on after it.
/// Results as KVK_RestrictedRead; error 3 when the record was removed.
int KVK_ExtReadDirect(int fh, void* keyBuffer, int keyNo, void* record, int size, int bookmark);
/// Key keyNo (0 or 1 = key 0) of the current record in natural form, NUL-terminated
/// when there is room; its length, or -1.
int KVK_GetKey(int fh, void* buffer, int size, int keyNo);
/// Bookmark (record number, >= 1) of the current record, -1 when there is none.
int KVK_getpos(int fh);
/// Last error number of a file handle (2 for an unknown handle).
int KVK_geterrno(int fh);

// ---------------------------------------------------------------------------
// Writing. Every call is one committed transaction (unless a batch is open).
// A record of an external-key file begins with its key 0 bytes.

/// Inserts a record: its record number (>= 1), or -1 (26 duplicate on a unique key).
/// The current record and the scan are not changed.
int KVK_insert(int fh, const void* record, int length);
/// Rewrites the current record; keys that change move in their indexes. Its
/// record number, or -1.
int KVK_ExtWrite(int fh, const void* record, int length);
/// Removes the record whose key 0 equals `key` (the current record when its key 0
/// matches, else the first such record). 0 = ok, -1 (3 when none).
int KVK_remove(int fh, const void* key, int length);

// ---------------------------------------------------------------------------
// Bulk work for tools.

/// Opens a batch: later writes on this handle join one transaction until
/// KVK_EndBatch. Other handles of the process get error 23 on writes meanwhile,
/// other processes after the writer wait. The batch belongs to the calling
/// thread: writes and KVK_EndBatch from other threads give error 17.
int KVK_BeginBatch(int fh);
/// Ends the batch: commit != 0 commits, else nothing of it is kept. 0 = ok.
int KVK_EndBatch(int fh, int commit);
/// Checks the file: every record under its right key in every index, every
/// index entry pointing at a record that has that key, the counters. Returns the
/// number of problems (0 = sound; the first ones described in `report`), or -1.
int KVK_check(int fh, char* report, int reportSize);

// ---------------------------------------------------------------------------
// Catalogs and dictionaries.

/// Lists the tables of a catalog list: comma-separated entries, each a directory
/// (its korvala.ddf) or a definition file; "[rmt:host;port]" in front names a
/// file server. 0 = ok with *count tables ready for KVFetchTable; else non-zero
/// with *error set (details in KVGetErrorText).
int KVGetTables(int hLogon, const char* catalogs, int length, int reserved1, int reserved2,
                int reserved3, int reserved4, int reserved5, int* count, int* error);
/// Table `index` (0-based) of the last KVGetTables: 1 = entry filled, 0 = no more,
/// -1 = bad handle.
int KVFetchTable(int hLogon, int index, KvTableEntry* entry);
/// Reads the columns of a table from a dictionary (empty path = korvala.ddf of
/// the logon's directory). 0 = ok with *count columns (0 when the dictionary has
/// none for the table); non-zero when the dictionary cannot be read.
int KVGetColumns(int hLogon, const char* dictPath, int reserved, const char* table, int* count);
/// Column `index` (0-based) of the last KVGetColumns. 0 = ok, -1 = none.
int KVFetchColumn(int hLogon, int index, KvColumnEntry* entry);
