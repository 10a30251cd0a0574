// The check of a scalar-function call: the table entry by name, the keyword
// arguments taken out of the argument list, the other arguments analysed,
// the overload chosen by argument count and value classes, and the node typed
// from the entry (from the type union for IFNULL, from the target name for
// CONVERT).
#include <sqlext.h>

#include <cstring>
#include <string>

#include "platform/text.h"
#include "sql/analyze_internal.h"
#include "sql/scalar_functions.h"

namespace rz {

namespace {

using analysis::Fail;
using analysis::Text;

// The name of a bare column reference (no qualifier), or null.
const char* BareName(const Analysis& a, NodeIndex item) {
  // item is a list item, so the expression it holds is inspected. Null is returned for an empty
  // list, a non-column expression or a qualified column.
  if (item == kNoNode) return nullptr;
  const NodeIndex e = (*a.tree)[item].listItem.expression;
  if (e == kNoNode || (*a.tree)[e].kind != NODE_COLUMN) return nullptr;
  if ((*a.tree)[e].column.qualifier != kNoString) return nullptr;
  return Text(a, (*a.tree)[e].column.name);
}

// Pairs a keyword's text with the code stored in the call node when that keyword is found.
struct Keyword {
  const char* name;
  std::uint16_t code;
};

// Interval keywords of TIMESTAMPADD and TIMESTAMPDIFF with their IntervalCode values.
// SQL_TSI_FRAC_SECOND is absent and is rejected separately by the caller.
constexpr Keyword kIntervals[] = {
    {"SQL_TSI_SECOND", kIntervalSecond},   {"SQL_TSI_MINUTE", kIntervalMinute},
    {"SQL_TSI_HOUR", kIntervalHour},       {"SQL_TSI_DAY", kIntervalDay},
    {"SQL_TSI_WEEK", kIntervalWeek},       {"SQL_TSI_MONTH", kIntervalMonth},
    {"SQL_TSI_QUARTER", kIntervalQuarter}, {"SQL_TSI_YEAR", kIntervalYear},
};

// EXTRACT fields with the one-letter codes stored in function.extractField. MINUTE maps to 'N', so
// it does not clash with MONTH's 'M'.
constexpr Keyword kExtractFields[] = {{"YEAR", 'Y'}, {"MONTH", 'M'},  {"DAY", 'D'},
                                      {"HOUR", 'H'}, {"MINUTE", 'N'}, {"SECOND", 'S'}};

// Linear, case-insensitive search that returns the entry's code, or -1 when no name matches, which
// callers turn into a refused argument.
template <std::size_t N>
int FindKeyword(const Keyword (&table)[N], const char* name) {
  for (const Keyword& k : table)
    if (CompareNoCase(k.name, name) == 0) return k.code;
  return -1;
}

// Length of a value of class `c` written as text.
std::uint32_t TextLength(const ValueType& source) {
  // Derives the text length from the source's class. For example, NUMERIC with precision 10 gives
  // 12, and BINARY of 5 bytes gives 10 (two characters per byte). An unknown class gives 0.
  switch (source.valueClass) {
    case kClassChar:
      return source.precision;
    case kClassNumeric:
      return source.precision + 2;
    case kClassInteger:
      return 11;
    case kClassDouble:
      return 22;
    case kClassDate:
      return 10;
    case kClassTime:
      return 8;
    case kClassTimestamp:
      return 23;
    case kClassBinary:
      return 2 * source.precision;
    default:
      return 0;
  }
}

// Length of a value of class `c` held as bytes.
std::uint32_t BinaryLength(const ValueType& source) {
  // Byte length per class; classes not listed keep their precision. For example, CHAR(10) gives 11
  // and NUMERIC(10) gives 12.
  switch (source.valueClass) {
    case kClassInteger:
      return 4;
    case kClassDouble:
      return 8;
    case kClassDate:
    case kClassTime:
      return 6;
    case kClassTimestamp:
      return 16;
    case kClassChar:
      return source.precision + 1;
    case kClassNumeric:
      return source.precision + 2;
    default:
      return source.precision;
  }
}

// The type CONVERT gives a source value for a target type name.
ErrorCode ConvertType(const Analysis& a, const ValueType& source, const char* target,
                      ValueType* out) {
  // Target names are compared without regard to case. Date, time and timestamp sources cannot
  // become SQL_BIGINT, and neither can binary ones.
  const auto is = [&](const char* name) { return CompareNoCase(target, name) == 0; };
  const bool dateSource = source.valueClass == kClassDate || source.valueClass == kClassTime ||
                          source.valueClass == kClassTimestamp;
  // A CHAR source gets precision 20; any other source keeps its own precision.
  if (is("SQL_BIGINT")) {
    if (dateSource || source.valueClass == kClassBinary) return kErrConversion;
    *out = {kClassNumeric, SQL_BIGINT, source.valueClass == kClassChar ? 20u : source.precision, 0};
  } else if (is("SQL_BINARY") || is("SQL_VARBINARY") || is("SQL_LONGVARBINARY")) {
    const std::int16_t type = is("SQL_BINARY")      ? SQL_BINARY
                              : is("SQL_VARBINARY") ? SQL_VARBINARY
                                                    : SQL_LONGVARBINARY;
    *out = {kClassBinary, type, BinaryLength(source), -1};
  } else if (is("SQL_BIT")) {
    *out = {kClassInteger, SQL_BIT, 1, 0};
  } else if (is("SQL_CHAR") || is("SQL_VARCHAR") || is("SQL_LONGVARCHAR")) {
    // Character targets take TextLength of the source, so an INTEGER source converted to
    // SQL_VARCHAR gets length 11.
    const std::int16_t type = is("SQL_CHAR")      ? SQL_CHAR
                              : is("SQL_VARCHAR") ? SQL_VARCHAR
                                                  : SQL_LONGVARCHAR;
    *out = {kClassChar, type, TextLength(source), 0};
  } else if (is("SQL_DATE") || is("SQL_TYPE_DATE")) {
    *out = {kClassDate, analysis::DateTypeCode(a.ctx, SQL_DATE), 10, 0};
  } else if (is("SQL_TIME") || is("SQL_TYPE_TIME")) {
    *out = {kClassTime, analysis::DateTypeCode(a.ctx, SQL_TIME), 8, 0};
  } else if (is("SQL_TIMESTAMP") || is("SQL_TYPE_TIMESTAMP")) {
    *out = {kClassTimestamp, analysis::DateTypeCode(a.ctx, SQL_TIMESTAMP), 23, 3};
  } else if (is("SQL_DECIMAL") || is("SQL_NUMERIC")) {
    // Precision is fixed at 15. Scale comes only from a numeric source with a positive scale and
    // is capped at 15: NUMERIC scale 4 keeps 4, scale 20 gives 15, and a CHAR source gives 0.
    const std::int16_t scale =
        source.valueClass == kClassNumeric && source.scale > 0 ? source.scale : 0;
    *out = {kClassNumeric,
            is("SQL_DECIMAL") ? std::int16_t{SQL_DECIMAL} : std::int16_t{SQL_NUMERIC}, 15,
            scale > 15 ? std::int16_t{15} : scale};
  } else if (is("SQL_DOUBLE")) {
    *out = {kClassDouble, SQL_DOUBLE, 15, -1};
  } else if (is("SQL_FLOAT")) {
    *out = {kClassDouble, SQL_FLOAT, 15, -1};
  } else if (is("SQL_REAL")) {
    *out = {kClassDouble, SQL_REAL, 7, -1};
  } else if (is("SQL_INTEGER")) {
    *out = {kClassInteger, SQL_INTEGER, 10, 0};
  } else if (is("SQL_SMALLINT")) {
    *out = {kClassInteger, SQL_SMALLINT, 5, 0};
  } else if (is("SQL_TINYINT")) {
    *out = {kClassInteger, SQL_TINYINT, 3, 0};
  } else {
    // An unrecognised target name gives kErrScalarArgument, which the caller reports as a refused
    // argument naming the function.
    return kErrScalarArgument;
  }
  return 0;
}

// The count check comes first, so a call with a different number of arguments never reaches the
// class loop. A class of 0 in the entry accepts any argument class.
bool Fits(const ParseTree& t, const ScalarFunctionEntry& e, NodeIndex first, int count) {
  if (e.argumentCount != count) return false;
  int k = 0;
  for (NodeIndex i = first; i != kNoNode; i = t[i].listItem.next, ++k) {
    const std::int16_t wanted = e.argumentClasses[k];
    if (wanted != 0 && t[t[i].listItem.expression].valueClass != wanted) return false;
  }
  return true;
}

}  // namespace

// Looks up the function, removes keyword arguments, analyses the rest, picks the overload and
// types the node, in that order. Each later step depends on the argument list the earlier ones
// leave.
ErrorCode CheckScalarFunction(const Analysis& a, NodeIndex node, bool aggregates, NodeIndex scope,
                              NodeIndex statement) {
  ParseTree& t = *a.tree;
  const std::string name = Text(a, t[node].function.name);
  int found = -1;
  for (int i = 0; i < kScalarFunctionCount && found < 0; ++i)
    if (CompareNoCase(kScalarFunctions[i].name, name.c_str()) == 0) found = i;
  if (found < 0) return Fail(a, kErrScalarNotFound, name.c_str());
  // Later comparisons use the table's own spelling with an exact strcmp, so the user's letter case
  // no longer matters.
  const char* canonical = kScalarFunctions[found].name;
  const auto isFunction = [&](const char* n) { return std::strcmp(canonical, n) == 0; };
  const auto refuse = [&]() { return Fail(a, kErrScalarArgument, name.c_str()); };

  // Keyword arguments leave the argument list before the others are analysed.
  std::string target;
  // For these functions the first argument must be an unqualified column reference, and it is read
  // as a keyword rather than analysed as a column.
  if (isFunction("TIMESTAMPADD") || isFunction("TIMESTAMPDIFF") || isFunction("EXTRACT")) {
    const NodeIndex first = t[node].function.firstArgument;
    const char* keyword = BareName(a, first);
    if (keyword == nullptr) return refuse();
    if (isFunction("EXTRACT")) {
      const int field = FindKeyword(kExtractFields, keyword);
      if (field < 0) return refuse();
      t[node].function.extractField = static_cast<std::uint8_t>(field);
    } else {
      // SQL_TSI_FRAC_SECOND is reported as unsupported, not as an unknown interval.
      if (CompareNoCase(keyword, "SQL_TSI_FRAC_SECOND") == 0) return Fail(a, kErrNotSupported, "");
      const int interval = FindKeyword(kIntervals, keyword);
      if (interval < 0) return refuse();
      t[node].function.interval = static_cast<std::uint16_t>(interval);
    }
    // The keyword item is dropped from the list. So TIMESTAMPADD(SQL_TSI_DAY, 3, d) stores
    // kIntervalDay and leaves (3, d), giving count 2.
    t[node].function.firstArgument = t[first].listItem.next;
  } else if (isFunction("CONVERT")) {
    const NodeIndex first = t[node].function.firstArgument;
    const NodeIndex second = first == kNoNode ? kNoNode : t[first].listItem.next;
    // CONVERT needs exactly two arguments, and the second must be a bare name. The name is copied
    // into target for ConvertType.
    if (second == kNoNode || t[second].listItem.next != kNoNode) return refuse();
    const char* type = BareName(a, second);
    if (type == nullptr) return refuse();
    target = type;
    // The list is cut after the value, so CONVERT(x, SQL_CHAR) is analysed and counted as a call
    // with one argument.
    t[first].listItem.next = kNoNode;
  }

  int count = 0;
  for (NodeIndex i = t[node].function.firstArgument; i != kNoNode; i = t[i].listItem.next) {
    const NodeIndex e = t[i].listItem.expression;
    if (ErrorCode rc = AnalyzeNode(a, e, aggregates, scope, statement)) return rc;
    const Node& arg = t[e];
    // Parameters, NULL literals and long character or binary values are rejected after analysis,
    // before overload matching.
    if (arg.kind == NODE_PARAMETER) return Fail(a, kErrParamTypeUnknown, "");
    if (arg.kind == NODE_NULL || arg.sqlType == SQL_LONGVARCHAR || arg.sqlType == SQL_LONGVARBINARY)
      return refuse();
    ++count;
  }

  const NodeIndex first = t[node].function.firstArgument;
  int entry = found;
  // Overloads are searched forward from the first match while the name stays the same. This relies
  // on entries of one name being adjacent in the table, and the first entry that fits wins.
  while (entry < kScalarFunctionCount &&
         std::strcmp(kScalarFunctions[entry].name, canonical) == 0 &&
         !Fits(t, kScalarFunctions[entry], first, count))
    ++entry;
  if (entry >= kScalarFunctionCount || std::strcmp(kScalarFunctions[entry].name, canonical) != 0)
    return refuse();
  // The chosen entry's index is stored in the node for execution.
  t[node].function.functionIndex = static_cast<std::uint16_t>(entry);

  const ScalarFunctionEntry& e = kScalarFunctions[entry];
  const NodeIndex firstValue = first == kNoNode ? kNoNode : t[first].listItem.expression;
  // With no arguments, the source is a default ValueType.
  const ValueType source = firstValue == kNoNode ? ValueType{} : TypeOf(t, firstValue);
  ValueType result;
  if (isFunction("CONVERT")) {
    if (ErrorCode rc = ConvertType(a, source, target.c_str(), &result)) {
      // A bad target name is reported as a refused argument naming the function; other errors name
      // the function too.
      return rc == kErrScalarArgument ? refuse() : Fail(a, rc, name.c_str());
    }
  } else if (isFunction("IFNULL")) {
    const NodeIndex second = t[t[first].listItem.next].listItem.expression;
    // UnionType types the node itself, so this path returns before SetType.
    if (ErrorCode rc = UnionType(a.tree, firstValue, second, node)) {
      return rc == kErrScalarArgument ? refuse() : Fail(a, rc, "");
    }
    return 0;
  } else if (e.resultClass == kClassUnknown) {
    // An entry with class kClassUnknown gives the call the first argument's whole type.
    result = source;
  } else {
    // Zero type or length in the entry inherits from the first argument. For example, an entry
    // with resultLength 0 called on CHAR(30) gets precision 30.
    result = {e.resultClass, e.resultType != 0 ? e.resultType : source.sqlType,
              e.resultLength != 0 ? e.resultLength : source.precision, e.resultScale};
    // The SQL type passes through DateTypeCode with the context, as CONVERT's date targets do.
    result.sqlType = analysis::DateTypeCode(a.ctx, result.sqlType);
  }
  SetType(a.tree, node, result);
  return 0;
}

}  // namespace rz
