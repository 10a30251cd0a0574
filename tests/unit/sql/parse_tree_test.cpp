// The parse tree: node and string-space growth keep earlier indexes and offsets
// valid, nodes start with their kind's initial values, and freeing a tree
// releases what its nodes hold and what execution attached to it.
#include "sql/parse_tree.h"

#include "isam/table_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace rz {
namespace {

TEST(ParseTree, HeaderStartsEmpty) {
  ParseTree* tree = nullptr;
  auto* session = reinterpret_cast<IsamSession*>(0x1234);
  ASSERT_EQ(CreateTree(session, &tree), 0);
  const Node& h = tree->nodes[0];
  EXPECT_EQ(h.kind, NODE_ROOT);
  EXPECT_EQ(h.header.session, session);
  EXPECT_EQ(h.header.capacity, 64u);
  EXPECT_EQ(h.header.lastNode, 0u);
  EXPECT_EQ(h.header.stringSize, 0u);
  EXPECT_EQ(h.header.stringLast, -1);
  EXPECT_EQ(h.header.root, kNoNode);
  EXPECT_EQ(h.header.firstParameter, kNoNode);
  EXPECT_EQ(h.header.nodeMemory, tree->nodes);
  FreeTree(tree);
}

TEST(ParseTree, NodeGrowthKeepsIndexes) {
  ParseTree* tree = nullptr;
  ASSERT_EQ(CreateTree(nullptr, &tree), 0);
  std::vector<NodeIndex> nodes;
  for (int i = 0; i < 200; ++i) {
    NodeIndex n;
    ASSERT_EQ(AllocNode(tree, NODE_NUMBER, &n), 0);
    (*tree)[n].number.value = i;
    nodes.push_back(n);
  }
  EXPECT_EQ(nodes.front(), 1);
  EXPECT_EQ(nodes.back(), 200);
  EXPECT_EQ(tree->header().capacity, 256u);  // 64 + 3 steps of 64
  EXPECT_EQ(tree->header().lastNode, 200u);
  EXPECT_EQ(tree->header().nodeMemory, tree->nodes);
  EXPECT_EQ(tree->nodes[0].kind, NODE_ROOT);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ((*tree)[nodes[i]].kind, NODE_NUMBER);
    EXPECT_EQ((*tree)[nodes[i]].number.value, i);
  }
  FreeTree(tree);
}

TEST(ParseTree, StringSpaceGrowsInSteps) {
  ParseTree* tree = nullptr;
  ASSERT_EQ(CreateTree(nullptr, &tree), 0);
  StrOffset first, big, after;
  ASSERT_EQ(StoreString(tree, "orders", &first), 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(tree->header().stringSize, 1024u);
  // One request larger than a step grows by several steps at once.
  ASSERT_EQ(AllocString(tree, 3000, &big), 0);
  EXPECT_EQ(big, 7);
  EXPECT_EQ(tree->header().stringSize, 3072u);
  std::memset(tree->text(big), 'z', 3000);
  ASSERT_EQ(StoreText(tree, "abcdef", 3, &after), 0);
  EXPECT_EQ(after, 3007);
  EXPECT_EQ(tree->header().stringLast, 3010);
  EXPECT_STREQ(tree->text(first), "orders");
  EXPECT_STREQ(tree->text(after), "abc");
  EXPECT_EQ(tree->text(big)[2999], 'z');
  EXPECT_EQ(tree->header().stringMemory, tree->header().stringBase);
  FreeTree(tree);
}

TEST(ParseTree, NodesStartWithTheirInitialValues) {
  ParseTree* tree = nullptr;
  ASSERT_EQ(CreateTree(nullptr, &tree), 0);
  NodeIndex s, t, c, d, p;
  ASSERT_EQ(AllocNode(tree, NODE_SELECT, &s), 0);
  ASSERT_EQ(AllocNode(tree, NODE_TABLE, &t), 0);
  ASSERT_EQ(AllocNode(tree, NODE_COLUMN, &c), 0);
  ASSERT_EQ(AllocNode(tree, NODE_COLUMN_DEF, &d), 0);
  ASSERT_EQ(AllocNode(tree, NODE_PREDICATE, &p), 0);
  const Node& sel = (*tree)[s];
  EXPECT_EQ(sel.valueClass, 0);
  EXPECT_EQ(sel.scale, -1);
  EXPECT_EQ(sel.isNull, 1u);
  EXPECT_EQ(sel.select.where, kNoNode);
  EXPECT_EQ(sel.select.orderBy, kNoNode);
  EXPECT_EQ(sel.select.sortDescription, kNoString);
  EXPECT_EQ(sel.select.outerStatement, kNoNode);
  EXPECT_EQ(sel.select.rowCount, -1);
  EXPECT_EQ(sel.select.currentRow, -2);
  EXPECT_EQ(sel.select.workFileName, kNoString);
  EXPECT_EQ(sel.select.workFile, -1);
  EXPECT_EQ(sel.select.distinctLayout, 0u);
  EXPECT_EQ(sel.select.workBuffer, nullptr);
  const TableFields& tab = (*tree)[t].table;
  EXPECT_EQ(tab.joinKind, kJoinInner);
  EXPECT_EQ(tab.leftSide, kNoNode);
  EXPECT_EQ(tab.openTable, nullptr);
  EXPECT_EQ(tab.nullExtended, 0u);
  EXPECT_EQ(tab.unmatched, 1u);
  EXPECT_EQ((*tree)[c].column.columnIndex, 65535);
  EXPECT_EQ((*tree)[c].column.qualifier, kNoString);
  EXPECT_EQ((*tree)[d].columnDef.typeIndex, 65535);
  EXPECT_EQ((*tree)[p].predicate.upper, kNoNode);
  EXPECT_EQ((*tree)[p].predicate.nextRestriction, kNoNode);
  FreeTree(tree);
}

// Records, in a shared log, when it is destroyed and whether the tables were
// still open then.
struct ProbeRuntime : TreeRuntime {
  explicit ProbeRuntime(std::vector<std::string>* log) : log_(log) {}
  ~ProbeRuntime() override { log_->push_back("runtime"); }
  std::vector<std::string>* log_;
};

TEST(ParseTree, FreeReleasesWhatNodesHold) {
  std::vector<std::string> log;
  ParseTree* tree = nullptr;
  ASSERT_EQ(CreateTree(nullptr, &tree), 0);
  tree->runtime = std::make_unique<ProbeRuntime>(&log);
  NodeIndex n;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(AllocNode(tree, NODE_TABLE, &n), 0);
    // A table record with no file: closing it frees it (the leak check sees a miss).
    auto* table = new TableRecord{};
    table->name = "T" + std::to_string(i);
    (*tree)[n].table.openTable = table;
  }
  ASSERT_EQ(AllocNode(tree, NODE_TABLE, &n), 0);  // never opened
  ASSERT_EQ(AllocNode(tree, NODE_PARAMETER, &n), 0);
  (*tree)[n].parameter.ownBuffer = std::malloc(100);  // freed with the tree (leak check)
  StrOffset s;
  ASSERT_EQ(StoreString(tree, "x", &s), 0);
  FreeTree(tree);

  EXPECT_EQ(log, std::vector<std::string>{"runtime"});
  FreeTree(nullptr);
}

}  // namespace
}  // namespace rz
