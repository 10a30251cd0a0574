// The SELECT-level step of analysis: the clauses in their fixed order, whether
// the query groups, the expansion of * and table.* into column lists, the
// ORDER BY elements appended for the grouping columns, and the fixed-length
// work records that execution sorts, groups and removes duplicates in, with the
// text descriptions ("S(...)F(FIX,n)W(dir/)", "S(...)DUPO(Bn,6,m)F(FIX,n)W(dir/)")
// the keyed-file library creates the work files from.
#include <string>

#include "isam/table_record.h"
#include "platform/host.h"
#include "platform/text.h"
#include "sql/analyze_internal.h"

namespace rz::analysis {

namespace {

// Work-record limits.
constexpr int kMaxSortColumns = 20;
constexpr std::uint32_t kMaxBinaryField = 255;
constexpr std::uint32_t kMaxCharField = 32766;
// The first five bytes of a DISTINCT record are the executor's.
constexpr std::uint32_t kDistinctFirstOffset = 6;
// Bytes of a row position, per FROM table.
constexpr std::uint32_t kRowPositionSize = 4;
// The work-file name buffer of every SELECT.
constexpr std::uint32_t kWorkNameSize = 256;

// Field length and type text of a value in a work record; false for a value
// that cannot be a field (too long, or of no known class).
bool FieldOf(const Node& n, std::uint32_t* length, const char** typeText) {
  switch (n.valueClass) {
    case kClassBinary:
      *length = n.precision;
      *typeText = "C,";
      return n.precision <= kMaxBinaryField;
    case kClassChar:
      *length = n.precision;
      *typeText = "C,";
      return n.precision <= kMaxCharField;
    case kClassNumeric:
      *length = n.precision + 2;
      *typeText = "N,";
      return true;
    case kClassInteger:
    case kClassDouble:
      *length = 8;
      *typeText = "E,";
      return true;
    case kClassDate:
      *length = 10;
      *typeText = "C,";
      return true;
    case kClassTime:
      *length = 8;
      *typeText = "C,";
      return true;
    case kClassTimestamp:
      *length = 23;
      *typeText = "C,";
      return true;
    default:
      return false;
  }
}

void AppendSegment(std::string* key, std::uint32_t offset, std::uint32_t length,
                   const char* typeText, bool descending) {
  if (!key->empty()) *key += ',';
  *key += std::to_string(offset) + ',' + std::to_string(length) + ',' + typeText +
          (descending ? 'D' : 'A');
}

// The directory for work files, with its trailing separator; empty when unknown.
std::string WorkDirectory() {
  std::string dir = TempDirectory();
  if (dir.empty() || dir.size() >= kWorkNameSize) return "";
  if (dir.back() != '/') dir += '/';
  return dir;
}

// Does the expression hold an aggregate (directly, in arithmetic or in
// scalar-function arguments)?
bool HoldsAggregate(const ParseTree& t, NodeIndex i) {
  if (i == kNoNode) return false;
  const Node& n = t[i];
  switch (n.kind) {
    case NODE_AGGREGATE:
      return true;
    case NODE_ARITHMETIC:
      return HoldsAggregate(t, n.arithmetic.left) || HoldsAggregate(t, n.arithmetic.right);
    case NODE_SCALAR_FUNCTION:
      for (NodeIndex arg = n.function.firstArgument; arg != kNoNode; arg = t[arg].listItem.next)
        if (HoldsAggregate(t, t[arg].listItem.expression)) return true;
      return false;
    default:
      return false;
  }
}

std::uint32_t CountFromTables(const ParseTree& t, NodeIndex select) {
  std::uint32_t n = 0;
  for (NodeIndex i = t[select].select.fromList; i != kNoNode; i = t[i].fromItem.next) ++n;
  return n;
}

// Select items for every column of one FROM table, qualified with its alias:
// the chain from *first to *last, both -1 for a table without columns.
ErrorCode TableColumnItems(const Analysis& a, NodeIndex table, NodeIndex* first, NodeIndex* last) {
  *first = *last = kNoNode;
  const TableRecord* record = (*a.tree)[table].table.openTable;
  if (record == nullptr) return Fail(a, kErrInternal, "");
  for (const ColumnDescriptor& d : record->columns) {
    StrOffset name;
    if (ErrorCode rc = StoreString(a.tree, d.name.c_str(), &name)) return Fail(a, rc, "");
    NodeIndex column, item;
    if (ErrorCode rc = NewColumn(a, (*a.tree)[table].table.alias, name, &column)) return rc;
    if (ErrorCode rc = AllocNode(a.tree, NODE_LIST_ITEM, &item)) return Fail(a, rc, "");
    (*a.tree)[item].listItem.expression = column;
    if (*last == kNoNode) {
      *first = item;
    } else {
      (*a.tree)[*last].listItem.next = item;
    }
    *last = item;
  }
  return 0;
}

// * becomes every column of every FROM table; table.* every column of that table.
ErrorCode ExpandStars(const Analysis& a, NodeIndex select) {
  ParseTree& t = *a.tree;
  if (t[select].select.selectList == kNoNode) {
    NodeIndex tail = kNoNode;
    for (NodeIndex i = t[select].select.fromList; i != kNoNode; i = t[i].fromItem.next) {
      NodeIndex first, last;
      if (ErrorCode rc = TableColumnItems(a, t[i].fromItem.table, &first, &last)) return rc;
      if (first == kNoNode) continue;
      if (tail == kNoNode) {
        t[select].select.selectList = first;
      } else {
        t[tail].listItem.next = first;
      }
      tail = last;
    }
    return 0;
  }
  // table.* items are replaced in place by their table's columns.
  NodeIndex first = kNoNode, tail = kNoNode;
  auto append = [&](NodeIndex from, NodeIndex to) {
    if (tail == kNoNode) {
      first = from;
    } else {
      t[tail].listItem.next = from;
    }
    tail = to;
  };
  for (NodeIndex item = t[select].select.selectList; item != kNoNode;) {
    const NodeIndex next = t[item].listItem.next;
    if (t[item].listItem.expression != kNoNode) {
      t[item].listItem.next = kNoNode;
      append(item, item);
      item = next;
      continue;
    }
    const char* name = Text(a, t[item].listItem.alias);
    NodeIndex table = kNoNode;
    for (NodeIndex i = t[select].select.fromList; i != kNoNode && table == kNoNode;
         i = t[i].fromItem.next) {
      const NodeIndex candidate = t[i].fromItem.table;
      if (CompareNoCase(Text(a, t[candidate].table.alias), name) == 0) table = candidate;
    }
    if (table == kNoNode) return Fail(a, kErrTableNotFound, name);
    NodeIndex from, to;
    if (ErrorCode rc = TableColumnItems(a, table, &from, &to)) return rc;
    if (from != kNoNode) append(from, to);
    item = next;
  }
  t[select].select.selectList = first;
  return 0;
}

// Lays out the GROUP BY columns from offset 1; returns the next free offset.
ErrorCode LayOutGroupColumns(const Analysis& a, NodeIndex select, std::uint32_t* next,
                             int* columns) {
  ParseTree& t = *a.tree;
  std::uint32_t offset = 1;
  int count = 0;
  for (NodeIndex g = t[select].select.groupBy; g != kNoNode; g = t[g].groupItem.next) {
    if (++count > kMaxSortColumns) return Fail(a, kErrGroupByTooMany, "");
    const NodeIndex column = t[g].groupItem.column;
    const Node& n = t[column];
    std::uint32_t length;
    const char* typeText;
    if (n.valueClass == kClassBinary || !FieldOf(n, &length, &typeText))
      return Fail(a, kErrGroupByColumn, Text(a, n.column.name));
    t[column].column.groupOffset = offset;
    t[column].column.groupLength = length;
    offset += length + 1;
  }
  *next = offset;
  *columns = count;
  return 0;
}

// Appends an ascending ORDER BY element for every grouping column that is not
// already ordered on, so that grouping always sorts on its columns.
ErrorCode AppendGroupOrder(const Analysis& a, NodeIndex select) {
  ParseTree& t = *a.tree;
  for (NodeIndex g = t[select].select.groupBy; g != kNoNode; g = t[g].groupItem.next) {
    const ColumnFields group = t[t[g].groupItem.column].column;
    NodeIndex last = kNoNode;
    bool ordered = false;
    for (NodeIndex o = t[select].select.orderBy; o != kNoNode; o = t[o].orderItem.next) {
      last = o;
      const Node& e = t[t[o].orderItem.expression];
      if (e.kind == NODE_COLUMN &&
          CompareNoCase(Text(a, e.column.name), Text(a, group.name)) == 0 &&
          CompareNoCase(Text(a, e.column.qualifier), Text(a, group.qualifier)) == 0)
        ordered = true;
    }
    if (ordered) continue;
    NodeIndex column, item;
    if (ErrorCode rc = NewColumn(a, group.qualifier, group.name, &column)) return rc;
    if (ErrorCode rc = AllocNode(a.tree, NODE_ORDER_ITEM, &item)) return Fail(a, rc, "");
    t[item].orderItem.expression = column;
    if (last == kNoNode) {
      t[select].select.orderBy = item;
    } else {
      t[last].orderItem.next = item;
    }
    if (ErrorCode rc = AnalyzeNode(a, column, true, kNoNode, select)) return rc;
  }
  return 0;
}

// Name of an element in messages 1045: the column name, or "<expression>".
const char* ElementName(const Analysis& a, const Node& n) {
  return n.kind == NODE_COLUMN ? Text(a, n.column.name) : "<expression>";
}

// Stores a work-file description and gives its offset.
ErrorCode StoreDescription(const Analysis& a, const std::string& text, StrOffset* offset) {
  if (ErrorCode rc = StoreString(a.tree, text.c_str(), offset)) return Fail(a, rc, "");
  return 0;
}

// The sort work record of ORDER BY (and GROUP BY, whose columns were appended).
ErrorCode LayOutSort(const Analysis& a, NodeIndex select, bool grouped, std::uint32_t next,
                     int sortColumns) {
  ParseTree& t = *a.tree;
  std::string key;
  std::uint32_t keyEnd = next - 1;
  for (NodeIndex o = t[select].select.orderBy; o != kNoNode; o = t[o].orderItem.next) {
    const NodeIndex e = t[o].orderItem.expression;
    const bool descending = t[o].orderItem.descending != 0;
    std::uint32_t length;
    const char* typeText;
    if (!FieldOf(t[e], &length, &typeText)) return Fail(a, kErrOrderByColumn, ElementName(a, t[e]));
    std::uint32_t offset;
    if (grouped && t[e].kind == NODE_COLUMN && t[e].column.grouping) {
      offset = t[e].column.groupOffset;
      length = t[e].column.groupLength;
    } else {
      if (++sortColumns > kMaxSortColumns) return Fail(a, kErrOrderByTooMany, "");
      offset = next;
      next += length + 1;
      if (t[e].kind == NODE_COLUMN) {
        t[e].column.groupOffset = offset;
        t[e].column.groupLength = length;
      }
    }
    if (offset + length > keyEnd) keyEnd = offset + length;
    AppendSegment(&key, offset, length, typeText, descending);
  }
  SelectFields& s = t[select].select;
  s.sortKeyLength = keyEnd;
  if (!grouped) {
    s.rowPositionOffset = next;
    next += kRowPositionSize * CountFromTables(t, select);
  } else {
    for (NodeIndex g = s.firstAggregate; g != kNoNode; g = t[g].aggregate.nextAggregate) {
      t[g].aggregate.accumulatorOffset = next;
      next += t[g].aggregate.accumulatorLength + 1;
    }
  }
  const std::uint32_t recordLength = next - 1;
  const std::string dir = WorkDirectory();
  if (dir.empty()) return Fail(a, kErrOrderBy, "");
  StrOffset description;
  if (ErrorCode rc = StoreDescription(
          a, "S(" + key + ")F(FIX," + std::to_string(recordLength) + ")W(" + dir + ")",
          &description))
    return rc;
  t[select].select.sortDescription = description;
  t[select].select.sortRecordLength = recordLength;
  return 0;
}

// The DISTINCT work record: every computed select item from offset 6.
ErrorCode LayOutDistinct(const Analysis& a, NodeIndex select) {
  ParseTree& t = *a.tree;
  std::string key;
  std::uint32_t next = kDistinctFirstOffset;
  int count = 0;
  for (NodeIndex i = t[select].select.selectList; i != kNoNode; i = t[i].listItem.next) {
    const NodeIndex e = t[i].listItem.expression;
    Node& n = t[e];
    std::uint32_t* offsetField = nullptr;
    std::uint32_t* lengthField = nullptr;
    switch (n.kind) {
      case NODE_COLUMN:
        offsetField = &n.column.distinctOffset;
        lengthField = &n.column.distinctLength;
        break;
      case NODE_ARITHMETIC:
        offsetField = &n.arithmetic.distinctOffset;
        lengthField = &n.arithmetic.distinctLength;
        break;
      case NODE_AGGREGATE:
        offsetField = &n.aggregate.distinctOffset;
        lengthField = &n.aggregate.distinctLength;
        break;
      case NODE_SCALAR_FUNCTION:
        offsetField = &n.function.distinctOffset;
        lengthField = &n.function.distinctLength;
        break;
      default:  // literals, parameters, USER and NULL are the same on every row
        continue;
    }
    if (++count > kMaxSortColumns) return Fail(a, kErrOrderByTooMany, "");
    std::uint32_t length;
    const char* typeText;
    if (!FieldOf(n, &length, &typeText)) return Fail(a, kErrOrderByColumn, ElementName(a, n));
    *offsetField = next;
    *lengthField = length;
    AppendSegment(&key, next, length, typeText, false);
    next += length + 1;
  }
  std::uint32_t recordLength = next - 1;
  std::uint32_t compared = recordLength - (kDistinctFirstOffset - 1);
  if (count == 0) {
    // Nothing varies from row to row: a token key, and no bytes to compare, so
    // every row after the first is a duplicate.
    key = "1,3,C,A";
    recordLength = 3;
    compared = 0;
  }
  const std::string dir = WorkDirectory();
  if (dir.empty()) return Fail(a, kErrOrderBy, "");
  const std::string length = std::to_string(recordLength);
  StrOffset description;
  if (ErrorCode rc = StoreDescription(
          a,
          "S(" + key + ")DUPO(B" + length + "," + std::to_string(kDistinctFirstOffset) + "," +
              std::to_string(compared) + ")F(FIX," + length + ")W(" + dir + ")",
          &description))
    return rc;
  t[select].select.distinctDescription = description;
  t[select].select.distinctRecordLength = recordLength;
  return 0;
}

}  // namespace

ErrorCode AnalyzeSelect(const Analysis& a, NodeIndex node, NodeIndex outer) {
  ParseTree& t = *a.tree;
  t[node].select.outerStatement = outer;
  if (ErrorCode rc = AnalyzeNode(a, t[node].select.fromList, false, kNoNode, node)) return rc;
  if (ErrorCode rc = AnalyzeNode(a, t[node].select.groupBy, false, kNoNode, node)) return rc;

  const bool hasGroupBy = t[node].select.groupBy != kNoNode;
  bool grouping = hasGroupBy;
  std::uint32_t next = 1;
  int groupColumns = 0;
  if (!hasGroupBy) {
    bool aggregated = false;
    for (NodeIndex i = t[node].select.selectList; i != kNoNode && !aggregated;
         i = t[i].listItem.next)
      aggregated = HoldsAggregate(t, t[i].listItem.expression);
    if (aggregated) {
      t[node].select.aggregateQuery = 1;
      grouping = true;
    } else if (t[node].select.having != kNoNode) {
      return Fail(a, kErrHavingWithoutGroupBy, "");
    }
  } else {
    if (t[node].select.selectList == kNoNode) return Fail(a, kErrStarWithGroupBy, "");
    if (ErrorCode rc = LayOutGroupColumns(a, node, &next, &groupColumns)) return rc;
  }

  if (ErrorCode rc = ExpandStars(a, node)) return rc;
  if (ErrorCode rc = AnalyzeNode(a, t[node].select.orderBy, grouping, kNoNode, node)) return rc;
  if (hasGroupBy) {
    if (ErrorCode rc = AppendGroupOrder(a, node)) return rc;
  }
  if (ErrorCode rc = AnalyzeNode(a, t[node].select.selectList, grouping, kNoNode, node)) return rc;
  if (ErrorCode rc = AnalyzeNode(a, t[node].select.where, false, kNoNode, node)) return rc;
  if (ErrorCode rc = AnalyzeNode(a, t[node].select.having, grouping, kNoNode, node)) return rc;

  if (t[node].select.orderBy != kNoNode) {
    if (ErrorCode rc = LayOutSort(a, node, hasGroupBy, next, groupColumns)) return rc;
  } else if (t[node].select.aggregateQuery) {
    // One group: the accumulators alone, from offset 1.
    std::uint32_t offset = 1;
    for (NodeIndex g = t[node].select.firstAggregate; g != kNoNode;
         g = t[g].aggregate.nextAggregate) {
      t[g].aggregate.accumulatorOffset = offset;
      offset += t[g].aggregate.accumulatorLength + 1;
    }
    t[node].select.sortRecordLength = offset - 1;
  }
  if (t[node].select.distinct) {
    if (ErrorCode rc = LayOutDistinct(a, node)) return rc;
  } else if (!grouping && t[node].select.orderBy == kNoNode) {
    t[node].select.rowPositionOffset = 1;
    t[node].select.sortRecordLength = kRowPositionSize * CountFromTables(t, node);
  }
  StrOffset workName;
  if (ErrorCode rc = Reserve(a, kWorkNameSize, &workName)) return rc;
  t[node].select.workFileName = workName;
  return 0;
}

}  // namespace rz::analysis
