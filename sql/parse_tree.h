// The parse tree of one statement: an array of fixed-size nodes addressed by
// index, with node 0 as the tree header, and a separate string space addressed by
// byte offset. Both blocks move when they grow, so nodes refer to each other and
// to texts only by index and offset; -1 means "no node" or "no string". The
// parser builds the tree, semantic analysis and planning annotate it, and the
// executor keeps its run-time values in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "isam/compare_op.h"
#include "resources/messages.h"

namespace rz {

struct IsamSession;
struct TableRecord;

using NodeIndex = std::int32_t;  ///< index into the node array; -1 = none
using StrOffset = std::int32_t;  ///< offset into the string space; -1 = none
inline constexpr NodeIndex kNoNode = -1;
inline constexpr StrOffset kNoString = -1;

/// Node kinds.
enum NodeKind : std::uint16_t {
  NODE_ROOT = 1,
  NODE_CREATE_TABLE = 2,
  NODE_DROP_TABLE = 3,
  NODE_SELECT = 4,
  NODE_INSERT = 5,
  NODE_DELETE = 6,
  NODE_UPDATE = 7,
  NODE_PASSTHROUGH = 8,
  NODE_FROM_ITEM = 9,
  NODE_LIST_ITEM = 10,
  NODE_COLUMN_ITEM = 11,
  NODE_ORDER_ITEM = 12,
  NODE_GROUP_ITEM = 13,
  NODE_SET_ITEM = 14,
  NODE_COLUMN_DEF = 15,
  NODE_BOOLEAN = 16,
  NODE_PREDICATE = 17,
  NODE_ARITHMETIC = 18,
  NODE_AGGREGATE = 19,
  NODE_TABLE = 20,
  NODE_COLUMN = 21,
  NODE_STRING = 22,
  NODE_NUMBER = 23,
  NODE_PARAMETER = 24,
  NODE_USER = 25,
  NODE_NULL = 26,
  NODE_DATE = 27,
  NODE_TIME = 28,
  NODE_TIMESTAMP = 29,
  NODE_CREATE_INDEX = 30,
  NODE_DROP_INDEX = 31,
  NODE_SCALAR_FUNCTION = 32,
};

/// Value classes: how a node's value is held (the ODBC type codes of the class).
inline constexpr std::int16_t kClassUnknown = 0;
inline constexpr std::int16_t kClassBinary = -2;
inline constexpr std::int16_t kClassChar = 1;
inline constexpr std::int16_t kClassNumeric = 2;  ///< decimal number held as text
inline constexpr std::int16_t kClassInteger = 4;  ///< whole number held as a double
inline constexpr std::int16_t kClassDouble = 8;
inline constexpr std::int16_t kClassDate = 9;
inline constexpr std::int16_t kClassTime = 10;
inline constexpr std::int16_t kClassTimestamp = 11;

/// Operator codes of boolean, predicate and arithmetic nodes (0: assignment checks;
/// 1-6: the comparisons kOpEqual .. kOpGreater of isam/compare_op.h).
enum OperatorCode : std::uint16_t {
  kOpAssign = 0,
  kOpBetween = 7,
  kOpNotBetween = 8,
  kOpIn = 9,
  kOpNotIn = 10,
  kOpLike = 11,
  kOpNotLike = 12,
  kOpNegate = 13,
  kOpAdd = 14,
  kOpSubtract = 15,
  kOpMultiply = 16,
  kOpDivide = 17,
  kOpNot = 18,
  kOpAnd = 19,
  kOpOr = 20,
  kOpExists = 21,
};

/// Quantifiers of a predicate.
enum Quantifier : std::uint16_t {
  kQuantNone = 0,
  kQuantAll = 1,
  kQuantAny = 2,
  kQuantSingleRow = 3,  ///< comparison with a single-row subquery
  kQuantExists = 4,
};

/// Aggregate function codes.
enum AggregateCode : std::uint16_t {
  kAggAvg = 1,
  kAggCount = 2,
  kAggMax = 3,
  kAggMin = 4,
  kAggSum = 5,
};

/// Join kinds of a NODE_TABLE that is the right-hand table of a join.
inline constexpr std::uint32_t kJoinLeftOuter = 0;
inline constexpr std::uint32_t kJoinInner = 1;

/// Operator name shown in messages ("=", "NOT BETWEEN", "<assignment>"); "" if unknown.
const char* OperatorName(std::uint16_t op);
/// Aggregate name shown in messages ("AVG" ...); "" for any other code.
const char* AggregateName(std::uint16_t function);

/// DATE value: the layout of the ODBC date structure.
struct DateValue {
  std::int16_t year;
  std::uint16_t month;
  std::uint16_t day;
};
/// TIME value: the layout of the ODBC time structure.
struct TimeValue {
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
};
/// TIMESTAMP value: the layout of the ODBC timestamp structure.
struct TimestampValue {
  std::int16_t year;
  std::uint16_t month;
  std::uint16_t day;
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
  std::uint32_t fraction;  ///< billionths of a second
};
static_assert(sizeof(DateValue) == 6 && sizeof(TimeValue) == 6 && sizeof(TimestampValue) == 16);

/// The 16-byte value area of a node, written during execution.
union NodeValue {
  double number;  ///< integer and double classes; truth values 1.0 / 0.0
  /// Character, numeric and binary classes: the string-space offset of the buffer
  /// holding the value (an offset, so that it survives the string space moving).
  StrOffset text;
  DateValue date;
  TimeValue time;
  TimestampValue timestamp;
  unsigned char bytes[16];
};
static_assert(sizeof(NodeValue) == 16);

// Kind-specific fields, in the order the tree layout fixes. (A) marks fields
// written by semantic analysis, (P) by the access planner; the rest by the parser.

/// Node 0. The handles of the two blocks are their addresses on this platform.
struct TreeHeader {
  IsamSession* session;  ///< the connection's ISAM session
  void* nodeMemory;      ///< the node array
  std::uint32_t capacity;
  std::uint32_t lastNode;
  void* stringMemory;  ///< the string space (null before first use)
  char* stringBase;    ///< its base address; changes when it grows
  std::uint32_t stringSize;
  StrOffset stringLast;  ///< offset of the last used byte; -1 when empty
  NodeIndex root;        ///< root statement; -1 until the parse succeeds
  NodeIndex firstParameter;
  std::uint32_t ownParameters;  ///< 1 when preparation appended parameter nodes of its own
};

struct CreateTableFields {
  StrOffset tableName;
  NodeIndex firstColumn;  ///< first NODE_COLUMN_DEF
};

struct DropTableFields {
  StrOffset tableName;
};

struct SelectFields {
  std::uint32_t distinct;
  NodeIndex selectList;  ///< first NODE_LIST_ITEM; -1 for * until expanded
  NodeIndex fromList;    ///< first NODE_FROM_ITEM
  NodeIndex where;
  NodeIndex groupBy;  ///< first NODE_GROUP_ITEM
  NodeIndex having;
  NodeIndex orderBy;                   ///< first NODE_ORDER_ITEM
  StrOffset sortDescription;           ///< (A) sort work file for ORDER BY / GROUP BY
  std::uint32_t sortRecordLength;      ///< (A)
  std::uint32_t rowPositionOffset;     ///< (A)
  NodeIndex firstAggregate;            ///< (A) chained through nextAggregate
  std::uint32_t sortKeyLength;         ///< (A)
  StrOffset distinctDescription;       ///< (A)
  std::uint32_t distinctRecordLength;  ///< (A)
  std::uint32_t aggregateQuery;        ///< (A) aggregates without GROUP BY
  NodeIndex outerStatement;            ///< (A) enclosing statement of a subquery
  std::uint32_t orderTableMoved;       ///< (P) ORDER BY table moved to the front
  std::uint32_t batchedLookup;         ///< (P) WHERE has the batched key-lookup shape
  std::uint32_t top;                   ///< TOP row limit; 0 = none
  // Run-time state of the executor.
  std::int32_t rowCount;         ///< -1 = unknown
  std::int32_t currentRow;       ///< -1 before the first row, -2 after the last
  StrOffset workFileName;        ///< (A) 256-byte slot for the work table's file name
  std::int32_t workFile;         ///< work-table file handle; -1 = none
  std::uint32_t distinctLayout;  ///< 1 while the DISTINCT record layout is in force
  void* workBuffer;              ///< in-memory work-table buffer
};

struct InsertFields {
  NodeIndex table;       ///< NODE_TABLE
  NodeIndex columnList;  ///< first NODE_COLUMN_ITEM; -1 = all columns (filled in (A))
  NodeIndex values;      ///< first NODE_LIST_ITEM of VALUES, or a NODE_SELECT
};

struct DeleteFields {
  NodeIndex table;
  NodeIndex where;
};

struct UpdateFields {
  NodeIndex table;
  NodeIndex setList;  ///< first NODE_SET_ITEM
  NodeIndex where;
};

struct FromItemFields {
  NodeIndex table;
  NodeIndex next;
};

struct ListItemFields {
  NodeIndex expression;  ///< -1 for a qualified star item (table.*)
  StrOffset alias;       ///< column alias, or the table name of a qualified star item
  NodeIndex next;
};

struct ColumnItemFields {
  NodeIndex column;
  NodeIndex next;
};

struct OrderItemFields {
  NodeIndex expression;  ///< column reference or ordinal literal
  std::uint32_t descending;
  NodeIndex next;
};

struct GroupItemFields {
  NodeIndex column;
  NodeIndex next;
};

struct SetItemFields {
  NodeIndex column;
  NodeIndex value;  ///< NODE_NULL for NULL
  NodeIndex next;
};

struct ColumnDefFields {
  StrOffset name;
  StrOffset typeName;
  std::uint16_t sizeCount;  ///< number of size arguments given, 0 to 2
  std::uint32_t size1;
  std::uint32_t size2;
  NodeIndex next;
  std::uint16_t typeIndex;  ///< (A) index in the data type table; 65535 before
};

struct BooleanFields {
  std::uint16_t op;  ///< kOpNot, kOpAnd, kOpOr
  NodeIndex left;
  NodeIndex right;  ///< -1 for NOT
};

struct PredicateFields {
  std::uint16_t op;
  std::uint16_t quantifier;
  NodeIndex left;             ///< for EXISTS the subquery
  NodeIndex right;            ///< operand, first value-list item or subquery; -1 for EXISTS
  NodeIndex upper;            ///< upper bound of BETWEEN
  std::uint16_t keyPosition;  ///< (P) key position of the restricted column
  NodeIndex nextRestriction;  ///< (P) next restriction on the same table
};

struct ArithmeticFields {
  std::uint16_t op;  ///< kOpNegate .. kOpDivide
  NodeIndex left;
  NodeIndex right;               ///< -1 for negation
  StrOffset result;              ///< (A) result buffer
  StrOffset work[3];             ///< (A) work buffers for * and /
  std::uint32_t distinctOffset;  ///< (A) offset in the DISTINCT work record
  std::uint32_t distinctLength;  ///< (A)
  NodeIndex statement;           ///< (A) enclosing statement
};

struct AggregateFields {
  std::uint16_t function;           ///< AggregateCode
  NodeIndex argument;               ///< -1 for COUNT(*)
  StrOffset accumulator;            ///< (A) accumulator buffer
  std::uint32_t accumulatorOffset;  ///< (A) in the work record
  std::uint32_t accumulatorLength;  ///< (A)
  std::uint32_t distinctOffset;     ///< (A)
  std::uint32_t distinctLength;     ///< (A)
  NodeIndex statement;              ///< (A) enclosing statement
  NodeIndex nextAggregate;          ///< (A) next aggregate of the same SELECT
  std::uint32_t runState[2];        ///< run-time state of grouping
};

struct TableFields {
  StrOffset name;
  StrOffset alias;     ///< (A: set to the name when none was given)
  NodeIndex leftSide;  ///< right-hand table of a join: first FROM item of the left side
  NodeIndex onCondition;
  std::uint32_t joinKind;          ///< kJoinInner (default) or kJoinLeftOuter
  TableRecord* openTable;          ///< (A) the open table; closed with the tree
  std::uint16_t restrictionCount;  ///< (P)
  NodeIndex firstRestriction;      ///< (P)
  std::uint16_t orderPosition;     ///< (P) ORDER BY position
  std::uint16_t orderColumns;      ///< (P) ORDER BY columns on this table
  NodeIndex firstOrderItem;        ///< (P) first ORDER BY element naming this table
  std::uint32_t nullExtended;      ///< run time: 1 while on the NULL-extended row
  std::uint32_t unmatched;         ///< run time: 1 until a row satisfies the ON condition
};

struct ColumnFields {
  StrOffset qualifier;  ///< table name or alias; -1 when none (filled in (A))
  StrOffset name;
  NodeIndex table;               ///< (A) NODE_TABLE the column belongs to
  std::uint16_t columnIndex;     ///< (A) 65535 before
  StrOffset valueBuffer;         ///< (A)
  std::uint32_t grouping;        ///< (A) 1 when a grouping column of the enclosing SELECT
  std::uint32_t groupOffset;     ///< (A) in the grouping/sort record
  std::uint32_t groupLength;     ///< (A)
  std::uint32_t distinctOffset;  ///< (A)
  std::uint32_t distinctLength;  ///< (A)
  NodeIndex statement;           ///< (A) enclosing statement
};

struct StringFields {
  StrOffset content;
};

struct NumberFields {
  double value;
  StrOffset text;
};

/// A parameter marker. The own buffer (a heap block from malloc/realloc, holding a
/// value too long for the string-space buffer) belongs to the node and is freed
/// with the tree.
struct ParameterFields {
  std::uint16_t number;  ///< 1 = first marker
  NodeIndex next;
  StrOffset valueBuffer;  ///< set by statement preparation
  void* ownBuffer;
  std::uint32_t ownBufferSize;
  std::uint32_t needsData;  ///< data at execution
};

struct DateFields {
  DateValue date;
};

struct TimeFields {
  TimeValue time;
};

struct TimestampFields {
  TimestampValue timestamp;
};

struct CreateIndexFields {
  StrOffset indexName;
  NodeIndex table;     ///< NODE_TABLE
  NodeIndex firstKey;  ///< first NODE_ORDER_ITEM
  std::uint32_t unique;
};

struct DropIndexFields {
  StrOffset indexName;
};

struct ScalarFunctionFields {
  StrOffset name;
  NodeIndex firstArgument;       ///< NODE_LIST_ITEM chain; -1 for none
  std::uint16_t functionIndex;   ///< identity in the scalar-function table
  std::uint16_t interval;        ///< interval code of TIMESTAMPADD / TIMESTAMPDIFF
  std::uint8_t extractField;     ///< field letter of EXTRACT
  StrOffset result;              ///< (A) result buffer
  std::uint32_t distinctOffset;  ///< (A)
  std::uint32_t distinctLength;  ///< (A)
  NodeIndex statement;           ///< (A) enclosing statement
};

/// One node: the common part, then the fields of its kind.
struct Node {
  std::uint16_t kind;
  std::int16_t valueClass;
  std::int16_t sqlType;
  std::uint32_t precision;
  std::int16_t scale;  ///< -1 when not applicable
  std::uint32_t isNull;
  NodeValue value;
  union {
    TreeHeader header;
    CreateTableFields createTable;
    DropTableFields dropTable;
    SelectFields select;
    InsertFields insert;
    DeleteFields deleteStmt;
    UpdateFields update;
    FromItemFields fromItem;
    ListItemFields listItem;
    ColumnItemFields columnItem;
    OrderItemFields orderItem;
    GroupItemFields groupItem;
    SetItemFields setItem;
    ColumnDefFields columnDef;
    BooleanFields boolean;
    PredicateFields predicate;
    ArithmeticFields arithmetic;
    AggregateFields aggregate;
    TableFields table;
    ColumnFields column;
    StringFields string;
    NumberFields number;
    ParameterFields parameter;
    DateFields date;
    TimeFields time;
    TimestampFields timestamp;
    CreateIndexFields createIndex;
    DropIndexFields dropIndex;
    ScalarFunctionFields function;
  };
};

/// Base of the objects that execution attaches to a tree. The tree owns them.
struct TreeRuntime {
  virtual ~TreeRuntime() = default;
};

/// Node array growth step and initial capacity.
inline constexpr std::uint32_t kNodeStep = 64;
/// String space growth step and initial size.
inline constexpr std::uint32_t kStringStep = 1024;

/// A statement's tree. The record stays at one address; `nodes` moves when the
/// node array grows, and the string base (in the header) when the string space grows.
struct ParseTree {
  Node* nodes = nullptr;
  /// What execution attached to the tree (work tables, results); destroyed
  /// first when the tree is freed, while the tables it reads are still open.
  std::unique_ptr<TreeRuntime> runtime;

  TreeHeader& header() { return nodes[0].header; }
  const TreeHeader& header() const { return nodes[0].header; }
  Node& operator[](NodeIndex i) { return nodes[i]; }
  const Node& operator[](NodeIndex i) const { return nodes[i]; }
  /// Text at a string-space offset. Not to be held across an allocation.
  char* text(StrOffset offset) { return header().stringBase + offset; }
  const char* text(StrOffset offset) const { return header().stringBase + offset; }
};

/// Creates an empty tree: 64 zero-filled nodes, node 0 the header. 1001 on failure.
[[nodiscard]] ErrorCode CreateTree(IsamSession* session, ParseTree** tree);

/// Allocates the next node and initialises it: the common part (class 0, type 0,
/// precision 0, scale -1, NULL, value zero) and the fields of its kind at their
/// initial values (-1 for nodes and strings unless the layout says otherwise).
/// May move the node array. 1001 when it cannot grow.
[[nodiscard]] ErrorCode AllocNode(ParseTree* tree, NodeKind kind, NodeIndex* index);

/// Reserves `count` bytes of string space and gives the offset of the first.
/// May move the string space. 1001 when it cannot grow.
[[nodiscard]] ErrorCode AllocString(ParseTree* tree, std::size_t count, StrOffset* offset);

/// Stores a copy of a NUL-terminated text and gives its offset.
[[nodiscard]] ErrorCode StoreString(ParseTree* tree, const char* text, StrOffset* offset);
/// Stores `length` bytes followed by a NUL.
[[nodiscard]] ErrorCode StoreText(ParseTree* tree, const char* text, std::size_t length,
                                  StrOffset* offset);

/// The next element of a list node (FROM, select list, column list, ORDER BY,
/// GROUP BY, SET and column definitions); -1 at the end or for other kinds.
NodeIndex NextInList(const Node& n);

/// Frees a tree: destroys its run-time objects, closes the open tables of its
/// NODE_TABLE nodes, frees parameters' own buffers, then the string space, the
/// node array and the record. Accepts null.
void FreeTree(ParseTree* tree);

}  // namespace rz
