// The library's handles: environments (modes and last message), logon handles
// (the catalog and column lists they fetch from) and file handles (an open
// keyed file with its scan, current record and filters). Handles are ints that
// are never reused within a process; the tables are guarded by one mutex each.
#pragma once

#include <lmdb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kvlio/kvlio.h"
#include "kvlio/store.h"

namespace rz::kv {

/// An environment: the modes the caller set and the last detailed message.
struct EnvState {
  std::mutex mutex;  ///< guards every field
  std::map<int, int> intModes;
  std::map<int, std::string> textModes;
  std::string lastMessage;
  bool loggedOn = false;

  int IntMode(int mode);
  std::string TextMode(int mode);
  void SetMessage(std::string text);
};

/// A logon handle: the logon's directory and names, and the lists that the last
/// KVGetTables / KVGetColumns produced.
struct LogonState {
  int env = 0;
  std::string directory;
  std::vector<KvTableEntry> tables;
  std::vector<KvColumnEntry> columns;
};

/// One restriction of a filter.
struct Filter {
  int field = 0;
  int offset = 0;
  int length = 0;
  int op = 1;            ///< 1 =, 2 <>, 3 <=, 4 <, 5 >=, 6 >
  bool numeric = false;  ///< compare as decimal numbers
  std::string value;
};

enum class ScanState {
  kNone,       ///< no scan
  kPending,    ///< positioned at an entry not delivered yet
  kDelivered,  ///< positioned at the entry delivered last
  kEnd,        ///< the scan is over
};

struct Batch;

/// An open keyed file.
struct FileHandle {
  FileHandle();
  ~FileHandle();

  int id = 0;
  int env = 0;
  EnvEntry* entry = nullptr;
  bool readOnly = false;
  int lastError = 0;

  /// Read transaction (MDB_NOTLS) of the scan's snapshot; null when there is
  /// none, so that a handle without a scan holds no reader slot.
  MDB_txn* readTxn = nullptr;
  /// Cursor on the scanned index; null while the scan is suspended (then
  /// resumeKey holds the stored index key of the position).
  MDB_cursor* cursor = nullptr;
  int scanKey = -1;
  ScanState state = ScanState::kNone;
  std::string resumeKey;
  std::string scanPosition;  ///< index entry the scan stands on (empty at its start)
  std::string maxKey;        ///< stored form; empty = no upper bound
  std::vector<Filter> restrictFilter;
  std::vector<Filter> queryFilter;

  std::uint32_t currentRecord = 0;  ///< 0 = none
  std::string current;              ///< bytes of the current record
  std::string keyScratch;           ///< stored key of the record being delivered

  /// Open batch of KVK_BeginBatch (its transaction lives on its own thread).
  std::unique_ptr<Batch> batch;
};

/// Environment and logon tables. Env 0 is a default environment that always exists.
int NewEnv();
std::shared_ptr<EnvState> FindEnv(int env);
bool FreeEnv(int env);
int NewLogon(int env, std::string directory);
std::shared_ptr<LogonState> FindLogon(int hLogon);
bool FreeLogon(int hLogon);
/// Sets the last message of an environment (unknown ones: the default's).
void SetEnvMessage(int env, std::string text);

/// File handle table.
int AddFileHandle(std::unique_ptr<FileHandle> handle);
FileHandle* FindFileHandle(int fh);
std::unique_ptr<FileHandle> TakeFileHandle(int fh);

/// Closes the cursor and ends the snapshot, keeping the position in resumeKey so
/// that the next read resumes there (in a new snapshot). Used when the map is
/// resized and when a direct read moves the position.
void SuspendScan(FileHandle* handle);
/// Ends the scan's snapshot and forgets the scan.
void EndScan(FileHandle* handle);
/// Frees the snapshot and cursor of a handle.
void ReleaseTransactions(FileHandle* handle);

}  // namespace rz::kv
