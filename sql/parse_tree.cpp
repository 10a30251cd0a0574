// Node array and string space of a parse tree: creation, growth in fixed steps,
// node initialisation by kind, and release of the whole tree with whatever the
// storage layer and the executor attached to its nodes.
#include "sql/parse_tree.h"

#include "isam/table_record.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace rz {

namespace {

// Largest string space a tree may hold: offsets are signed 32-bit.
constexpr std::size_t kMaxStringSpace = 0x7FFFF000u;
// Largest node count: indexes are signed 32-bit.
constexpr std::uint32_t kMaxNodes = 0x01000000u;

// Sets the fields of a freshly allocated node's kind to their initial values.
void InitKindFields(Node& n) {
  // Zeroes the node from its header field to its end, so any kind field not set below starts at
  // zero. AllocNode sets the common fields before this call.
  std::memset(&n.header, 0, sizeof(Node) - offsetof(Node, header));
  // Links get kNoNode and string fields get kNoString. Zero is a valid string offset, and node 0
  // is the root, so zero cannot mean "absent".
  switch (n.kind) {
    case NODE_CREATE_TABLE:
      n.createTable = {kNoString, kNoNode};
      break;
    case NODE_DROP_TABLE:
      n.dropTable = {kNoString};
      break;
    case NODE_SELECT: {
      SelectFields& s = n.select;
      s.selectList = s.fromList = s.where = s.groupBy = s.having = s.orderBy = kNoNode;
      s.sortDescription = s.distinctDescription = kNoString;
      s.firstAggregate = s.outerStatement = kNoNode;
      s.rowCount = -1;
      s.currentRow = -2;
      s.workFileName = kNoString;
      s.workFile = -1;
      break;
    }
    case NODE_INSERT:
      n.insert = {kNoNode, kNoNode, kNoNode};
      break;
    case NODE_DELETE:
      n.deleteStmt = {kNoNode, kNoNode};
      break;
    case NODE_UPDATE:
      n.update = {kNoNode, kNoNode, kNoNode};
      break;
    case NODE_FROM_ITEM:
      n.fromItem = {kNoNode, kNoNode};
      break;
    case NODE_LIST_ITEM:
      n.listItem = {kNoNode, kNoString, kNoNode};
      break;
    case NODE_COLUMN_ITEM:
      n.columnItem = {kNoNode, kNoNode};
      break;
    case NODE_ORDER_ITEM:
      n.orderItem = {kNoNode, 0, kNoNode};
      break;
    case NODE_GROUP_ITEM:
      n.groupItem = {kNoNode, kNoNode};
      break;
    case NODE_SET_ITEM:
      n.setItem = {kNoNode, kNoNode, kNoNode};
      break;
    case NODE_COLUMN_DEF:
      n.columnDef = {kNoString, kNoString, 0, 0, 0, kNoNode, 65535};
      break;
    case NODE_BOOLEAN:
      n.boolean = {0, kNoNode, kNoNode};
      break;
    case NODE_PREDICATE:
      n.predicate = {0, kQuantNone, kNoNode, kNoNode, kNoNode, 0, kNoNode};
      break;
    case NODE_ARITHMETIC: {
      ArithmeticFields& a = n.arithmetic;
      a.left = a.right = a.statement = kNoNode;
      a.result = a.work[0] = a.work[1] = a.work[2] = kNoString;
      break;
    }
    case NODE_AGGREGATE: {
      AggregateFields& a = n.aggregate;
      a.argument = a.statement = a.nextAggregate = kNoNode;
      a.accumulator = kNoString;
      break;
    }
    case NODE_TABLE: {
      TableFields& t = n.table;
      t.name = t.alias = kNoString;
      t.leftSide = t.onCondition = t.firstRestriction = t.firstOrderItem = kNoNode;
      t.joinKind = kJoinInner;
      t.unmatched = 1;
      break;
    }
    case NODE_COLUMN: {
      ColumnFields& c = n.column;
      c.qualifier = c.name = c.valueBuffer = kNoString;
      c.table = c.statement = kNoNode;
      c.columnIndex = 65535;
      break;
    }
    case NODE_STRING:
      n.string = {kNoString};
      break;
    case NODE_NUMBER:
      n.number = {0.0, kNoString};
      break;
    case NODE_PARAMETER:
      n.parameter.next = kNoNode;
      n.parameter.valueBuffer = kNoString;
      break;
    case NODE_CREATE_INDEX:
      n.createIndex = {kNoString, kNoNode, kNoNode, 0};
      break;
    case NODE_DROP_INDEX:
      n.dropIndex = {kNoString};
      break;
    case NODE_SCALAR_FUNCTION: {
      ScalarFunctionFields& f = n.function;
      f.name = f.result = kNoString;
      f.firstArgument = f.statement = kNoNode;
      break;
    }
    default:  // NODE_PASSTHROUGH, NODE_USER, NODE_NULL, dates: zero fields
      break;
  }
}

}  // namespace

// Looks up the operator code in a fixed table. A code past the table's end gives the empty string,
// not a failure.
const char* OperatorName(std::uint16_t op) {
  static const char* const kNames[] = {
      "<assignment>", "=",      "<>",   "<=",       "<", ">=", ">", "BETWEEN", "NOT BETWEEN",
      "IN",           "NOT IN", "LIKE", "NOT LIKE", "-", "+",  "-", "*",       "/",
      "NOT",          "AND",    "OR",   "EXISTS"};
  return op < sizeof(kNames) / sizeof(kNames[0]) ? kNames[op] : "";
}

// Code 0 and any code past the table give the empty string.
const char* AggregateName(std::uint16_t function) {
  static const char* const kNames[] = {"", "AVG", "COUNT", "MAX", "MIN", "SUM"};
  return function < sizeof(kNames) / sizeof(kNames[0]) ? kNames[function] : "";
}

// The tree starts with one zeroed block of kNodeStep nodes. Node 0 is the root and holds the
// header, so lastNode 0 means no node is in use. stringLast -1 means the string space is empty and
// not yet allocated. On failure *tree stays null and nothing is kept.
ErrorCode CreateTree(IsamSession* session, ParseTree** tree) {
  *tree = nullptr;
  auto* t = new (std::nothrow) ParseTree;
  if (t == nullptr) return kErrMemory;
  t->nodes = static_cast<Node*>(std::calloc(kNodeStep, sizeof(Node)));
  if (t->nodes == nullptr) {
    delete t;
    return kErrMemory;
  }
  Node& h = t->nodes[0];
  h.kind = NODE_ROOT;
  h.scale = -1;
  h.isNull = 1;
  TreeHeader& hd = h.header;
  hd.session = session;
  hd.nodeMemory = t->nodes;
  hd.capacity = kNodeStep;
  hd.lastNode = 0;
  hd.stringMemory = nullptr;
  hd.stringBase = nullptr;
  hd.stringSize = 0;
  hd.stringLast = -1;
  hd.root = kNoNode;
  hd.firstParameter = kNoNode;
  hd.ownParameters = 0;
  *tree = t;
  return 0;
}

// Node indexes start at 1 and are never reused. Growth can move the whole array, so a Node
// reference or pointer taken before this call must not be used after it; keep NodeIndex values
// instead.
ErrorCode AllocNode(ParseTree* tree, NodeKind kind, NodeIndex* index) {
  TreeHeader* hd = &tree->header();
  // Grows when the next index would reach capacity, by kNodeStep nodes at a time. Growth past
  // kMaxNodes is refused.
  if (hd->lastNode + 1 >= hd->capacity) {
    const std::uint32_t capacity = hd->capacity + kNodeStep;
    if (capacity > kMaxNodes) return kErrMemory;
    // On failure the old block stays intact and owned by the tree, so the
    // caller's release of the whole tree frees it.
    void* grown = std::realloc(tree->nodes, std::size_t{capacity} * sizeof(Node));
    if (grown == nullptr) return kErrMemory;
    tree->nodes = static_cast<Node*>(grown);
    // The header lives in node 0, so it must be fetched again from the moved array.
    hd = &tree->header();  // the header moved with the array
    // Zeroes only the added nodes, so they match the calloc'd first block.
    std::memset(static_cast<void*>(tree->nodes + hd->capacity), 0,
                std::size_t{kNodeStep} * sizeof(Node));
    hd->capacity = capacity;
    hd->nodeMemory = tree->nodes;
  }
  // The count is raised before use, so the first node handed out is index 1.
  const NodeIndex i = static_cast<NodeIndex>(++hd->lastNode);
  Node& n = tree->nodes[i];
  n.kind = kind;
  n.valueClass = kClassUnknown;
  n.sqlType = 0;
  n.precision = 0;
  n.scale = -1;
  n.isNull = 1;
  std::memset(&n.value, 0, sizeof(n.value));
  InitKindFields(n);
  *index = i;
  return 0;
}

// Hands out runs of one block in order: each run starts just after stringLast, and stringLast
// moves to the run's last byte. Example: on an empty space, a count of 6 gives offset 0 and
// stringLast 5. A following count of 3 gives offset 6 and stringLast 8. Offsets stay valid when
// the block grows; pointers into it do not.
ErrorCode AllocString(ParseTree* tree, std::size_t count, StrOffset* offset) {
  TreeHeader& hd = tree->header();
  const std::size_t first = hd.stringLast < 0 ? 0 : static_cast<std::size_t>(hd.stringLast) + 1;
  // Written as a subtraction so that first + count cannot overflow.
  if (count > kMaxStringSpace - first) return kErrMemory;
  const std::size_t needed = first + count;
  // Also allocates when there is no block yet, even for a count of 0.
  if (needed > hd.stringSize || hd.stringBase == nullptr) {
    // Grows in kStringStep increments from the current size, so the first block is at least
    // kStringStep bytes.
    std::size_t size = hd.stringSize == 0 ? kStringStep : hd.stringSize;
    while (size < needed) size += kStringStep;
    if (size != hd.stringSize || hd.stringBase == nullptr) {
      void* grown = std::realloc(hd.stringBase, size);
      if (grown == nullptr) return kErrMemory;
      // Zeroes only the newly added bytes.
      std::memset(static_cast<char*>(grown) + hd.stringSize, 0, size - hd.stringSize);
      hd.stringBase = static_cast<char*>(grown);
      hd.stringMemory = grown;
      hd.stringSize = static_cast<std::uint32_t>(size);
    }
  }
  hd.stringLast = static_cast<StrOffset>(needed) - 1;
  *offset = static_cast<StrOffset>(first);
  return 0;
}

// Reserves length + 1 bytes and terminates the copy, so the stored text is always a C string. dst
// is taken after the allocation because growth can move the block. For the same reason, text must
// not point into this tree's string space. The copy is skipped for length 0, so text may then be
// null.
ErrorCode StoreText(ParseTree* tree, const char* text, std::size_t length, StrOffset* offset) {
  StrOffset at = kNoString;
  if (ErrorCode rc = AllocString(tree, length + 1, &at)) return rc;
  char* dst = tree->text(at);
  if (length) std::memcpy(dst, text, length);
  dst[length] = '\0';
  *offset = at;
  return 0;
}

// Returns kNoNode for every kind that is not a list item. A walk along a list therefore ends the
// same way at its last item or at a node of another kind.
NodeIndex NextInList(const Node& n) {
  switch (n.kind) {
    case NODE_FROM_ITEM:
      return n.fromItem.next;
    case NODE_LIST_ITEM:
      return n.listItem.next;
    case NODE_COLUMN_ITEM:
      return n.columnItem.next;
    case NODE_ORDER_ITEM:
      return n.orderItem.next;
    case NODE_GROUP_ITEM:
      return n.groupItem.next;
    case NODE_SET_ITEM:
      return n.setItem.next;
    case NODE_COLUMN_DEF:
      return n.columnDef.next;
    default:
      return kNoNode;
  }
}

// text must be NUL-terminated; its length comes from strlen.
ErrorCode StoreString(ParseTree* tree, const char* text, StrOffset* offset) {
  return StoreText(tree, text, std::strlen(text), offset);
}

void FreeTree(ParseTree* tree) {
  if (tree == nullptr) return;
  // A null tree returns above. The runtime is released before any node is visited.
  tree->runtime.reset();
  if (tree->nodes != nullptr) {
    // Every node is visited once, whether or not it is still reachable from the
    // root: nodes left behind by a rearrangement release what they hold too, and
    // a node shared by two lists is never released twice.
    const std::uint32_t last = tree->header().lastNode;
    for (std::uint32_t i = 1; i <= last; ++i) {
      Node& n = tree->nodes[i];
      // Tables are closed, and parameter buffers freed, only for nodes of those kinds that still
      // hold them.
      if (n.kind == NODE_TABLE && n.table.openTable != nullptr) {
        ISAMCloseTable(n.table.openTable);
        n.table.openTable = nullptr;
      } else if (n.kind == NODE_PARAMETER && n.parameter.ownBuffer != nullptr) {
        std::free(n.parameter.ownBuffer);
        n.parameter.ownBuffer = nullptr;
        n.parameter.ownBufferSize = 0;
      }
    }
    // The string space is found through the header in node 0, so it is freed before the node
    // array.
    std::free(tree->header().stringBase);
    std::free(tree->nodes);
  }
  delete tree;
}

}  // namespace rz
