// Reading a table's columns from its dictionary: the 960-byte entries that the
// library delivers become ColumnDefs, with the dictionary's date and justification
// formats, positions, shared storage and the record length they add up to.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "isam/table_list.h"
#include "isam/table_record.h"
#include "kvlio/kvlio.h"

namespace rz {
namespace {

std::string TextAt(const char* bytes, std::size_t size) {
  // strnlen stops at the field's size, so a field that fills its array with no terminating zero
  // still yields at most size bytes.
  return std::string(bytes, strnlen(bytes, size));
}

void FreeColumnList(ColumnDef* column) {
  while (column) {
    // next is read before the column is deleted.
    ColumnDef* next = column->next;
    delete column;
    column = next;
  }
}

// Inserts a column ordered by (field, offset), after columns of equal position.
void InsertSorted(ColumnDef** head, ColumnDef* column) {
  ColumnDef** link = head;
  // "<=" on the offset walks past columns of equal position, so for (1,0), (1,4) a new (1,4) goes
  // after the existing one, keeping dictionary order, and a new (0,9) goes first.
  while (*link && ((*link)->field < column->field ||
                   ((*link)->field == column->field && (*link)->offset <= column->offset)))
    link = &(*link)->next;
  column->next = *link;
  *link = column;
}

}  // namespace

ErrorCode ReadTableColumns(IsamSession* session, TableDef* def) {
  const std::string dictPath = RemotePrefix(session) + def->dictPath;
  int count = 0;
  // The remote prefix names the file server in front of the dictionary path; a failed lookup is
  // reported as an inaccessible file.
  if (KVGetColumns(session->hLogon, dictPath.c_str(), 0, def->name.c_str(), &count) != 0) {
    return SessionError(session, kMsgFileNotAccessible);
  }
  std::vector<KvColumnEntry> entries;
  try {
    entries.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return SessionError(session, kMsgNoMemory);
  }
  for (int i = 0; i < count; ++i)
    if (KVFetchColumn(session->hLogon, i, &entries[i]) != 0) count = i;

  const bool externalKey = def->primaryKeyLength != 0 && def->keyInfo &&
                           def->keyInfo->fileInfo.fileType != kKvFileTypeFiltered;
  ColumnDef* head = nullptr;
  ColumnDef** tail = &head;
  int recordLength = 0, shared = 0, filters = 0, runningOffset = 0;
  for (int i = 0; i < count; ++i) {
    const KvColumnEntry& e = entries[i];
    if (e.length < 1) {
      SessionLog(session, false, "Definition of column %d is invalid", i + 1);
      FreeColumnList(head);
      return SessionError(session, kErrColumnDefinition);
    }
    auto* c = new (std::nothrow) ColumnDef{};
    if (!c) {
      FreeColumnList(head);
      return SessionError(session, kMsgNoMemory);
    }
    c->name = TextAt(e.name, sizeof e.name);
    if (e.flags & kKvColFlagNote) c->note = TextAt(e.note, sizeof e.note);
    c->filterValue = TextAt(e.filterValue, sizeof e.filterValue);
    c->filterValueLength = static_cast<int>(c->filterValue.size());
    c->mask = TextAt(e.mask, sizeof e.mask);
    c->type = e.type;
    c->subtype = e.subtype;
    c->length = e.length;
    c->decimals = e.decimals;
    c->spare = e.attribute;
    c->filterOp = e.filterOp ? e.filterOp : ' ';
    if (e.filterOp) ++filters;

    const std::string format = TextAt(e.format, sizeof e.format);
    if (format.rfind("DATE", 0) == 0) {
      c->dateFormat = format;
      c->type = format == "DATE-UNKNOWN" ? 'S' : 'D';
    } else if (format == "YEAR-AA") {
      c->dateFormat = format;
    } else if (format.rfind("RIGHT", 0) == 0 && format.size() >= 5 && format.size() <= 8) {
      c->justification |= kColumnRightJustified;
      // "RIGHT" alone fills with blanks; otherwise the one to three digits after it are read by
      // atoi as the fill character's code.
      c->fillChar = format.size() == 5 ? ' ' : static_cast<char>(std::atoi(format.c_str() + 5));
    }

    const std::string position = TextAt(e.position, sizeof e.position);
    int field = e.field, offset = e.offset;
    // "%i" also reads hex and octal forms. When only the field number is read, the offset keeps
    // the entry's own value. Example: "-3:0" gives key position "__3", "2:5" gives "2".
    if (!position.empty() && std::sscanf(position.c_str(), "%i:%i", &field, &offset) >= 1) {
      char text[32];
      std::snprintf(text, sizeof text, field < 0 ? "__%d" : "%d", field < 0 ? -field : field);
      c->keyPosition = text;
    }
    c->field = field;
    c->offset = offset;
    // With an external key, each column that starts inside the key gets position "1:n:A",
    // replacing a position read above. Key length 6 with lengths 4, 4, 2: columns at offsets 0 and
    // 4 get "1:1:A" and "1:2:A"; the third starts at 8 and does not.
    if (externalKey && runningOffset < def->primaryKeyLength) {
      char text[32];
      std::snprintf(text, sizeof text, "1:%d:A", i + 1);
      c->keyPosition = text;
    }
    runningOffset += c->length;

    // An integer subtype with decimals is refused and the whole list built so far is freed.
    if (c->type == 'N' && c->subtype == 'I' && c->decimals != 0) {
      delete c;
      FreeColumnList(head);
      return SessionError(session, kMsgTypeNotSupported);
    }
    if (c->type == 'B' || c->subtype == 'B' || (c->type == 'N' && c->subtype == 'I') ||
        (c->type == 'D' && (c->dateFormat.find("BIN") != std::string::npos)))
      def->allText = 0;

    // A column named like an earlier one (or, with a dictionary path, whose alias
    // is such a name) shares that column's storage.
    const std::string alias = TextAt(e.alias, sizeof e.alias);
    const std::string& sharedName = def->hasDictPath && !alias.empty() ? alias : c->name;
    ColumnDef* owner = nullptr;
    // When several non-sharing columns have the name, the last one in the list becomes the owner.
    for (ColumnDef* p = head; p; p = p->next)
      if (p->name == sharedName && !(p->flags & kColumnSharesStorage)) owner = p;
    if (owner) {
      c->flags |= kColumnSharesStorage;
      // The new column is linked directly after its owner, so the most recently read sharer comes
      // first in the chain.
      c->nextShared = owner->nextShared;
      owner->nextShared = c;
      ++shared;
    } else {
      // Only storage owners add their length: lengths 10 and 8, then a second column named like
      // the 8-byte one, give recordLength 18 and one shared column.
      recordLength += c->length;
    }
    // Subtypes D, L and Z add one byte each, whether or not they share storage.
    if (c->subtype == 'D' || c->subtype == 'L' || c->subtype == 'Z') recordLength += 1;

    if (def->sorted) {
      InsertSorted(&head, c);
    } else {
      *tail = c;
      tail = &c->next;
    }
  }
  def->columns = head;
  def->columnCount = count;
  def->sharedColumns = shared;
  def->recordLength = recordLength;
  def->filterColumns = filters;
  return 0;
}

}  // namespace rz
