// Writes a parse tree as nested parenthesised text: statements with named parts,
// lists in source order, operators in prefix form, literals with their types.
#include "sql/tree_text.h"

#include <cstdio>

namespace rz {

namespace {

// Writer accumulates text in out while it walks the tree recursively from one node. It holds only
// a reference to the tree, so the tree must outlive it. TreeText builds a fresh Writer for each
// call.
class Writer {
 public:
  explicit Writer(const ParseTree& tree) : t_(tree) {}

  // Node writes node i and everything below it. A missing node (kNoNode) prints as "-", so an
  // absent child in a fixed slot stays visible instead of shifting the text.
  void Node(NodeIndex i);
  // The text built so far. It is only appended to and never cleared, so a reused Writer would
  // concatenate its outputs.
  std::string out;

 private:
  const rz::Node& N(NodeIndex i) const { return t_.nodes[i]; }
  // A missing string offset prints as nothing and never reaches the tree's string store.
  const char* Text(StrOffset s) const { return s == kNoString ? "" : t_.text(s); }
  void Put(const char* s) { out += s; }
  void Str(StrOffset s) { out += Text(s); }
  // Part writes " name=" and the child only when the child exists. So optional parts such as where
  // and having vanish from the text when absent, unlike Node's "-".
  void Part(const char* name, NodeIndex i) {
    if (i == kNoNode) return;
    out += ' ';
    out += name;
    out += '=';
    Node(i);
  }
  void List(NodeIndex first);  // (a b c) over any chain of list nodes
  void Table(NodeIndex table);
  void Number(const rz::Node& n);

  const ParseTree& t_;
};

// List follows NextInList from first until kNoNode, with one space between items. A kNoNode first
// still yields "()", so an empty chain prints as, for example, from=().
void Writer::List(NodeIndex first) {
  Put("(");
  for (NodeIndex i = first; i != kNoNode; i = NextInList(N(i))) {
    if (i != first) Put(" ");
    Node(i);
  }
  Put(")");
}

// Writes the table name and its optional alias. A table with an ON condition is wrapped as (LEFT
// ...) for a left outer join, and as (INNER ...) for any other join kind. The left= part follows
// leftSide through its from item to that table's name, giving (LEFT t2 on=(= t1.a t2.a) left=t1).
void Writer::Table(NodeIndex table) {
  const TableFields& t = N(table).table;
  const bool joined = t.onCondition != kNoNode;
  if (joined) Put(t.joinKind == kJoinLeftOuter ? "(LEFT " : "(INNER ");
  Str(t.name);
  if (t.alias != kNoString) {
    Put(" ");
    Str(t.alias);
  }
  if (joined) {
    Part("on", t.onCondition);
    if (t.leftSide != kNoNode) {
      Put(" left=");
      Str(N(N(t.leftSide).fromItem.table).table.name);
    }
    Put(")");
  }
}

// Writes the literal's source text followed by a type tag: #int, #dbl, or #dec with precision and
// scale for any other class. For example, text 1.50 with precision 3 and scale 2 gives
// 1.50#dec(3,2).
void Writer::Number(const rz::Node& n) {
  Str(n.number.text);
  char type[48];
  if (n.valueClass == kClassInteger) {
    std::snprintf(type, sizeof type, "#int");
  } else if (n.valueClass == kClassDouble) {
    std::snprintf(type, sizeof type, "#dbl");
  } else {
    std::snprintf(type, sizeof type, "#dec(%u,%d)", n.precision, n.scale);
  }
  Put(type);
}

// Statements and operators print as parenthesised prefix forms. Column definitions, list items and
// plain values print bare, so they can sit inside a List.
void Writer::Node(NodeIndex i) {
  if (i == kNoNode) {
    Put("-");
    return;
  }
  const rz::Node& n = N(i);
  char buf[96];
  switch (n.kind) {
    // The root only forwards to the statement named in its header, so TreeText's default node 0
    // prints that statement.
    case NODE_ROOT:
      Node(n.header.root);
      break;
    case NODE_SELECT: {
      const SelectFields& s = n.select;
      Put("(select");
      if (s.distinct) Put(" distinct");
      if (s.top) {
        std::snprintf(buf, sizeof buf, " top=%u", s.top);
        Put(buf);
      }
      // A missing select list means SELECT *. from= is written unconditionally, so a select
      // without a FROM chain shows from=().
      if (s.selectList == kNoNode) {
        Put(" list=*");
      } else {
        Put(" list=");
        List(s.selectList);
      }
      Put(" from=");
      List(s.fromList);
      Part("where", s.where);
      if (s.groupBy != kNoNode) {
        Put(" group=");
        List(s.groupBy);
      }
      Part("having", s.having);
      if (s.orderBy != kNoNode) {
        Put(" order=");
        List(s.orderBy);
      }
      Put(")");
      break;
    }
    case NODE_INSERT:
      Put("(insert ");
      Table(n.insert.table);
      if (n.insert.columnList != kNoNode) {
        Put(" cols=");
        List(n.insert.columnList);
      }
      Put(" values=");
      // INSERT ... SELECT stores a select node as values, which is printed as a nested statement.
      // Otherwise values is a chain of expressions printed as one list, and a missing chain prints
      // "()".
      if (n.insert.values != kNoNode && N(n.insert.values).kind == NODE_SELECT) {
        Node(n.insert.values);
      } else {
        List(n.insert.values);
      }
      Put(")");
      break;
    case NODE_DELETE:
      Put("(delete ");
      Table(n.deleteStmt.table);
      Part("where", n.deleteStmt.where);
      Put(")");
      break;
    case NODE_UPDATE:
      Put("(update ");
      Table(n.update.table);
      Put(" set=");
      List(n.update.setList);
      Part("where", n.update.where);
      Put(")");
      break;
    case NODE_CREATE_TABLE:
      Put("(create-table ");
      Str(n.createTable.tableName);
      Put(" ");
      List(n.createTable.firstColumn);
      Put(")");
      break;
    case NODE_COLUMN_DEF:
      Str(n.columnDef.name);
      Put(":");
      Str(n.columnDef.typeName);
      if (n.columnDef.sizeCount == 1) {
        std::snprintf(buf, sizeof buf, "(%u)", n.columnDef.size1);
        Put(buf);
      } else if (n.columnDef.sizeCount == 2) {
        std::snprintf(buf, sizeof buf, "(%u,%u)", n.columnDef.size1, n.columnDef.size2);
        Put(buf);
      }
      break;
    case NODE_CREATE_INDEX:
      Put(n.createIndex.unique ? "(create-unique-index " : "(create-index ");
      Str(n.createIndex.indexName);
      Put(" ");
      Table(n.createIndex.table);
      Put(" ");
      List(n.createIndex.firstKey);
      Put(")");
      break;
    case NODE_DROP_TABLE:
      Put("(drop-table ");
      Str(n.dropTable.tableName);
      Put(")");
      break;
    case NODE_DROP_INDEX:
      Put("(drop-index ");
      Str(n.dropIndex.indexName);
      Put(")");
      break;
    // A passthrough statement shows only its kind, not its SQL text.
    case NODE_PASSTHROUGH:
      Put("(sql)");
      break;
    case NODE_FROM_ITEM:
      Table(n.fromItem.table);
      break;
    case NODE_TABLE:
      Table(i);
      break;
    case NODE_LIST_ITEM:
      // An item with no expression is a qualified star whose alias field holds the qualifier,
      // giving for example t.*.
      if (n.listItem.expression == kNoNode) {
        Str(n.listItem.alias);
        Put(".*");
      } else {
        Node(n.listItem.expression);
        if (n.listItem.alias != kNoString) {
          Put(" AS ");
          Str(n.listItem.alias);
        }
      }
      break;
    case NODE_COLUMN_ITEM:
      Node(n.columnItem.column);
      break;
    case NODE_GROUP_ITEM:
      Node(n.groupItem.column);
      break;
    case NODE_ORDER_ITEM:
      Node(n.orderItem.expression);
      if (n.orderItem.descending) Put(" DESC");
      break;
    case NODE_SET_ITEM:
      Node(n.setItem.column);
      Put("=");
      Node(n.setItem.value);
      break;
    case NODE_BOOLEAN:
      Put("(");
      Put(OperatorName(n.boolean.op));
      Put(" ");
      Node(n.boolean.left);
      if (n.boolean.right != kNoNode) {
        Put(" ");
        Node(n.boolean.right);
      }
      Put(")");
      break;
    case NODE_PREDICATE: {
      const PredicateFields& p = n.predicate;
      Put("(");
      Put(OperatorName(p.op));
      // Quantifier words are indexed by p.quantifier. A value of 5 or more falls back to entry 0,
      // which prints nothing, as for an unquantified predicate.
      static const char* const kQuant[] = {"", " ALL", " ANY", " ONE", ""};
      Put(kQuant[p.quantifier < 5 ? p.quantifier : 0]);
      Put(" ");
      Node(p.left);
      if (p.right != kNoNode) {
        Put(" ");
        // For IN and NOT IN, the right side is either a subquery, printed as a statement, or the
        // first of a chain of values printed as one list, e.g. (IN a (1#int 2#int)).
        if (p.op == kOpIn || p.op == kOpNotIn) {
          if (N(p.right).kind == NODE_SELECT) {
            Node(p.right);
          } else {
            List(p.right);
          }
        } else {
          Node(p.right);
        }
      }
      // A third operand, when present, is printed after the right side.
      if (p.upper != kNoNode) {
        Put(" ");
        Node(p.upper);
      }
      Put(")");
      break;
    }
    case NODE_ARITHMETIC:
      // Negation prints as (NEG x) without an operator name. Other operators print their name
      // first, and a missing right operand is left out.
      Put(n.arithmetic.op == kOpNegate ? "(NEG " : "(");
      if (n.arithmetic.op != kOpNegate) {
        Put(OperatorName(n.arithmetic.op));
        Put(" ");
      }
      Node(n.arithmetic.left);
      if (n.arithmetic.right != kNoNode) {
        Put(" ");
        Node(n.arithmetic.right);
      }
      Put(")");
      break;
    case NODE_AGGREGATE:
      Put("(");
      Put(AggregateName(n.aggregate.function));
      Put(" ");
      // An aggregate without an argument prints its argument as *, as in (COUNT *).
      if (n.aggregate.argument == kNoNode) {
        Put("*");
      } else {
        Node(n.aggregate.argument);
      }
      Put(")");
      break;
    case NODE_SCALAR_FUNCTION:
      Put("(fn ");
      Str(n.function.name);
      if (n.function.firstArgument != kNoNode) {
        Put(" ");
        List(n.function.firstArgument);
      }
      Put(")");
      break;
    case NODE_COLUMN:
      if (n.column.qualifier != kNoString) {
        Str(n.column.qualifier);
        Put(".");
      }
      Str(n.column.name);
      break;
    case NODE_STRING:
      Put("'");
      Str(n.string.content);
      Put("'");
      break;
    case NODE_NUMBER:
      Number(n);
      break;
    case NODE_PARAMETER:
      std::snprintf(buf, sizeof buf, "?%u", n.parameter.number);
      Put(buf);
      break;
    case NODE_USER:
      Put("USER");
      break;
    case NODE_NULL:
      Put("NULL");
      break;
    // Dates, times and timestamps print in the ODBC escape form, with the timestamp fraction
    // zero-padded to nine digits.
    case NODE_DATE:
      std::snprintf(buf, sizeof buf, "{d %04d-%02u-%02u}", n.date.date.year, n.date.date.month,
                    n.date.date.day);
      Put(buf);
      break;
    case NODE_TIME:
      std::snprintf(buf, sizeof buf, "{t %02u:%02u:%02u}", n.time.time.hour, n.time.time.minute,
                    n.time.time.second);
      Put(buf);
      break;
    case NODE_TIMESTAMP: {
      const TimestampValue& v = n.timestamp.timestamp;
      std::snprintf(buf, sizeof buf, "{ts %04d-%02u-%02u %02u:%02u:%02u.%09u}", v.year, v.month,
                    v.day, v.hour, v.minute, v.second, v.fraction);
      Put(buf);
      break;
    }
    // An unknown kind prints its number, so a node kind with no case here still shows up in the
    // output rather than being dropped.
    default:
      std::snprintf(buf, sizeof buf, "<kind %u>", n.kind);
      Put(buf);
      break;
  }
}

}  // namespace

std::string TreeText(const ParseTree& tree, NodeIndex node) {
  Writer w(tree);
  w.Node(node);
  return w.out;
}

}  // namespace rz
