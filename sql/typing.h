// Expression typing: the operator rules that give every comparison, arithmetic
// operation, assignment and negation its result type from the types of its
// operands (and give an untyped operand, a parameter marker or NULL, the type the
// other side implies), and the type union that makes one type able to hold
// either of two values. Both read and write only the type fields of nodes: value
// class, SQL type, precision and scale.
#pragma once

#include <cstdint>

#include "resources/messages.h"
#include "sql/parse_tree.h"

namespace rz {

struct ParseContext;

/// The type fields of a node.
struct ValueType {
  std::int16_t valueClass = kClassUnknown;
  std::int16_t sqlType = 0;
  std::uint32_t precision = 0;
  std::int16_t scale = -1;
};

/// The type fields of node `i`.
ValueType TypeOf(const ParseTree& tree, NodeIndex i);
/// Writes the type fields of node `i`.
void SetType(ParseTree* tree, NodeIndex i, const ValueType& type);

/// Types `left op right` (right = -1 and op = kOpNegate for a negation). An
/// untyped operand receives its type in place; the result goes to *result when
/// it is given. 1023 when neither side has a type (or a negation's operand has
/// none), 1024 with the operator's name in ctx->errorArg when the operator does
/// not accept the operands, 1019 for types that cannot meet, 1003 for an SQL
/// type the rules do not know.
[[nodiscard]] ErrorCode TypeOperation(ParseContext* ctx, ParseTree* tree, NodeIndex left,
                                      NodeIndex right, std::uint16_t op, ValueType* result);

/// Writes into node `result` a type that can hold the values of both `first`
/// and `second`. 1059 when the classes cannot meet (the caller supplies the
/// message argument), 1019 or 1003 for SQL types that cannot be united.
[[nodiscard]] ErrorCode UnionType(ParseTree* tree, NodeIndex first, NodeIndex second,
                                  NodeIndex result);

}  // namespace rz
