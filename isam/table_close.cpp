// Closing a table: its statistics go to the log, its file, spill file and
// buffers are released.
#include "isam/bookmarks.h"
#include "isam/table_record.h"
#include "kvlio/kvlio.h"

namespace rz {

void ISAMCloseTable(TableRecord* table) {
  if (!table) return;
  SessionLog(table->session, false,
             "ISAMCloseTable: Closing table %s - %ld file reads, %ld re-reads, %ld writes, %ld "
             "removes",
             table->name.c_str(), table->fileReads, table->reReads, table->writes, table->removes);
  SessionLog(table->session, false, "     CACHE STATS - %ld reads, size %ld estimated, %ld used",
             table->cacheReads, static_cast<long>(table->cacheEstimate),
             static_cast<long>(table->cacheRecords.size()));
  if (table->fh > 0) KVK_close(table->fh);
  CloseSpillFile(table);
  delete table;
}

}  // namespace rz
