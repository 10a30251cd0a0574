// Shared by the files of semantic analysis: failure with a message argument,
// buffer reservation, the type of a table column, list walking, and the entry
// points of each kind of node (statements, tables and columns, predicates,
// arithmetic and aggregates, SELECT layout).
#pragma once

#include <cstdint>

#include "isam/table_def.h"
#include "sql/analyze.h"
#include "sql/parse_context.h"
#include "sql/parse_tree.h"
#include "sql/typing.h"

namespace rz::analysis {

/// Longest table name; longest column name; an index name must be shorter than
/// kMaxIndexName; an index takes fewer than kMaxIndexKeys key columns.
inline constexpr std::size_t kMaxTableName = 64;
inline constexpr std::size_t kMaxColumnName = 63;
inline constexpr std::size_t kMaxIndexName = 64;
inline constexpr int kMaxIndexKeys = 16;

/// Sets the message argument and returns code.
ErrorCode Fail(const Analysis& a, ErrorCode code, const char* arg);

/// Reserves `size` zeroed bytes of string space.
[[nodiscard]] ErrorCode Reserve(const Analysis& a, std::uint32_t size, StrOffset* offset);

/// A date, time or timestamp type code in the numbering of the statement's ODBC
/// version; other codes unchanged.
std::int16_t DateTypeCode(const ParseContext* ctx, std::int16_t sqlType);

/// The node type of a table column; 1003 for an SQL type analysis does not know.
[[nodiscard]] ErrorCode ColumnType(const ParseContext* ctx, const ColumnDescriptor& column,
                                   ValueType* type);

/// The next element of a list node (FROM, select, column, order, group, set,
/// column definition); -1 at the end or for other kinds.

/// Text at a string offset ("" for none).
const char* Text(const Analysis& a, StrOffset s);

/// A new NODE_COLUMN with the given qualifier and name offsets.
[[nodiscard]] ErrorCode NewColumn(const Analysis& a, StrOffset qualifier, StrOffset name,
                                  NodeIndex* column);

/// True for the nodes a VALUES list or an IN list may hold: literals,
/// parameters, USER and, where `nullAllowed`, NULL.
bool IsSimpleValue(const Node& n, bool nullAllowed);

// Statements (analyze_statements.cpp).
[[nodiscard]] ErrorCode AnalyzeCreateTable(const Analysis& a, NodeIndex node);
[[nodiscard]] ErrorCode AnalyzeCreateIndex(const Analysis& a, NodeIndex node);
[[nodiscard]] ErrorCode AnalyzeInsert(const Analysis& a, NodeIndex node);
[[nodiscard]] ErrorCode AnalyzeSetList(const Analysis& a, NodeIndex first, NodeIndex statement);
[[nodiscard]] ErrorCode AnalyzeColumnList(const Analysis& a, NodeIndex first, NodeIndex statement);

// Tables and columns (analyze_columns.cpp).
[[nodiscard]] ErrorCode AnalyzeTable(const Analysis& a, NodeIndex node, NodeIndex statement);
[[nodiscard]] ErrorCode AnalyzeFromList(const Analysis& a, NodeIndex first, NodeIndex statement);
[[nodiscard]] ErrorCode AnalyzeColumn(const Analysis& a, NodeIndex node, bool aggregates,
                                      NodeIndex scope, NodeIndex statement);
/// ORDER BY elements of a SELECT: ordinals become column references.
[[nodiscard]] ErrorCode AnalyzeOrderList(const Analysis& a, NodeIndex first, bool aggregates,
                                         NodeIndex statement);

// Conditions (analyze_predicates.cpp).
[[nodiscard]] ErrorCode AnalyzePredicate(const Analysis& a, NodeIndex node, bool aggregates,
                                         NodeIndex scope, NodeIndex statement);

// Expressions (analyze_expressions.cpp).
[[nodiscard]] ErrorCode AnalyzeArithmetic(const Analysis& a, NodeIndex node, bool aggregates,
                                          NodeIndex scope, NodeIndex statement);
[[nodiscard]] ErrorCode AnalyzeAggregate(const Analysis& a, NodeIndex node, bool aggregates,
                                         NodeIndex scope, NodeIndex statement);
[[nodiscard]] ErrorCode AnalyzeScalarFunction(const Analysis& a, NodeIndex node, bool aggregates,
                                              NodeIndex scope, NodeIndex statement);

// SELECT (select_layout.cpp).
[[nodiscard]] ErrorCode AnalyzeSelect(const Analysis& a, NodeIndex node, NodeIndex outer);

}  // namespace rz::analysis
