// The scalar-function table and the check of a scalar-function call. One static
// table describes every function and each of its overloads (name, argument
// count and value classes, result type and size); the check resolves a call to
// its entry, takes out the keyword arguments (the interval of TIMESTAMPADD and
// TIMESTAMPDIFF, the field of EXTRACT, the target type of CONVERT), analyses the
// other arguments and types the node. The entry's index, stored in the node,
// selects the evaluation rule at execution; the interval and the EXTRACT field
// go to their own node fields, and CONVERT's target is the node's SQL type.
#pragma once

#include <cstdint>

#include "resources/messages.h"
#include "sql/parse_tree.h"

namespace rz {

struct Analysis;

/// One overload of a scalar function.
struct ScalarFunctionEntry {
  const char* name;            ///< upper-case name; "" ends the table
  std::int16_t resultClass;    ///< 0: the first argument's whole type
  std::int16_t resultType;     ///< 0: the first argument's SQL type
  std::uint32_t resultLength;  ///< 0: the first argument's precision
  std::int16_t resultScale;
  std::uint16_t argumentCount;
  std::int16_t argumentClasses[4];  ///< required value class; 0 = any
};

/// The table, ended by an entry with an empty name.
extern const ScalarFunctionEntry kScalarFunctions[];
/// Number of entries before the end marker.
extern const std::uint16_t kScalarFunctionCount;

/// Interval codes of TIMESTAMPADD and TIMESTAMPDIFF.
enum IntervalCode : std::uint16_t {
  kIntervalSecond = 1,
  kIntervalMinute = 2,
  kIntervalHour = 3,
  kIntervalDay = 4,
  kIntervalWeek = 5,
  kIntervalMonth = 6,
  kIntervalQuarter = 7,
  kIntervalYear = 8,
};

/// Checks and types the scalar-function call at `node`, analysing its
/// arguments with the context given (aggregates allowed, scope, enclosing
/// statement). 1058 (unknown name) and 1059 (arguments that fit no overload)
/// name the function; 1023 for a parameter argument; 1003 for SQL_TSI_FRAC_SECOND.
[[nodiscard]] ErrorCode CheckScalarFunction(const Analysis& a, NodeIndex node, bool aggregates,
                                            NodeIndex scope, NodeIndex statement);

}  // namespace rz
