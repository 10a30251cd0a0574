// Closing tables opened against the stand-in library: no spill files or record
// buffers exist there, so the table record and its file are all there is.
#include "isam/table_record.h"
#include "kvlio/kvlio.h"

namespace rz {

void ISAMCloseTable(TableRecord* table) {
  if (table->fh > 0) KVK_close(table->fh);
  delete table;
}

}  // namespace rz
