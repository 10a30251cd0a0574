// The join iterator: nested loops over a FROM chain in chain order. Each table is
// (re)opened for every row of the tables before it, with its key restrictions
// evaluated against those rows and handed to the storage layer; a table with an
// ON condition yields only the records that satisfy it, and, for a left outer
// join, one NULL-extended row when none did. Key restrictions only narrow the
// records read: every condition is still tested on every row, so a restriction
// that cannot be passed (a NULL value, a type the storage layer cannot take) is
// simply left out.
//
// Run-time state lives in the tree: a table node's nullExtended and unmatched
// flags; the null flag of each FROM item, 1 while its table stands before its
// first row; and the null flag of each table node, 1 when its restrictions rule
// out every record for the current rows before it (a NULL compared with the
// column), so that it is not read at all: this is how a table outer-joined to
// a NULL-extended one becomes NULL-extended without a scan. (Neither node kind
// has a value of its own.)
#include "exec/join.h"

#include <sqlext.h>

#include <cstdio>
#include <cstring>

#include "isam/record_access.h"
#include "isam/session.h"
#include "isam/table_record.h"

namespace rz {
namespace {

// A restriction value in the form the storage layer reads.
struct RestrictionValue {
  char date[24];
};

// Builds the restriction of one predicate "column op value"; false when it is
// better left out.
bool MakeRestriction(const ParseTree& t, NodeIndex predicate, bool withValue, RestrictionArg* arg,
                     RestrictionValue* holder) {
  const PredicateFields& p = t[predicate].predicate;
  if (p.left == kNoNode || p.right == kNoNode || t[p.left].kind != NODE_COLUMN) return false;
  arg->column = t[p.left].column.columnIndex;
  arg->op = p.op;
  arg->value = nullptr;
  arg->length = -1;
  const Node& v = t[p.right];
  switch (v.valueClass) {
    case kClassChar:
    case kClassNumeric:
      arg->cType = SQL_C_CHAR;
      break;
    case kClassInteger:
    case kClassDouble:
      arg->cType = SQL_C_DOUBLE;
      break;
    case kClassDate:
      arg->cType = SQL_C_DATE;
      break;
    default:  // time, timestamp and binary values do not narrow a key read
      return false;
  }
  if (!withValue) return true;
  if (v.isNull) return false;
  switch (v.valueClass) {
    case kClassChar:
    case kClassNumeric:
      arg->value = t.text(v.value.text);
      arg->length = static_cast<int>(std::strlen(arg->value));
      break;
    case kClassDate:
      // The storage layer takes a date restriction as its text.
      std::snprintf(holder->date, sizeof holder->date, "%04d-%02u-%02u", v.value.date.year,
                    static_cast<unsigned>(v.value.date.month),
                    static_cast<unsigned>(v.value.date.day));
      arg->value = holder->date;
      arg->length = static_cast<int>(std::strlen(holder->date));
      break;
    default:
      arg->value = reinterpret_cast<const char*>(&v.value.number);
      arg->length = static_cast<int>(sizeof(double));
      break;
  }
  return true;
}

// A restriction is one AND-ed comparison of the table's WHERE or ON condition.
// When its value is NULL (and it is not the test for NULL that "= NULL" makes),
// the comparison is not TRUE for any record, so neither is the condition.
bool RulesOutEveryRecord(const ParseTree& t, NodeIndex predicate) {
  const PredicateFields& p = t[predicate].predicate;
  const Node& v = t[p.right];
  if (!v.isNull) return false;
  const bool nullTest = (v.kind == NODE_NULL || v.kind == NODE_PARAMETER) &&
                        (p.op == kOpEqual || p.op == kOpNotEqual);
  return !nullTest;
}

// Evaluates a table's restriction values and hands them to the storage layer.
// *none: a restriction shows that no record can qualify for the current rows of
// the tables before this one.
ErrorCode RestrictTable(ExecutionContext* ctx, NodeIndex table, bool* none) {
  ParseTree& t = *ctx->tree;
  const TableFields& tf = t[table].table;
  *none = false;
  if (!ctx->useKeys || tf.restrictionCount == 0) return 0;
  RestrictionArg args[kMaxRestrictions];
  RestrictionValue holders[kMaxRestrictions];
  int count = 0;
  int seen = 0;
  for (NodeIndex r = tf.firstRestriction;
       r != kNoNode && seen < tf.restrictionCount && seen < kMaxRestrictions;
       r = t[r].predicate.nextRestriction, ++seen) {
    if (ErrorCode e = Evaluate(ctx, t[r].predicate.right)) return e;
    if (RulesOutEveryRecord(t, r)) {
      *none = true;
      return 0;
    }
    if (MakeRestriction(t, r, true, &args[count], &holders[count])) ++count;
  }
  if (count == 0) return 0;
  const ErrorCode rc = ISAMRestrict(t[table].table.openTable, count, args);
  if (rc != 0 && rc != kMsgNotSupported) return StorageFailure(ctx, rc);
  return 0;
}

ErrorCode OpenTable(ExecutionContext* ctx, NodeIndex table) {
  ParseTree& t = *ctx->tree;
  if (t[table].kind != NODE_TABLE || t[table].table.openTable == nullptr) return kErrInternal;
  bool none = false;
  if (ErrorCode e = RestrictTable(ctx, table, &none)) return e;
  t[table].isNull = none ? 1 : 0;
  TableFields& tf = t[table].table;
  tf.unmatched = 1;
  tf.nullExtended = 0;
  if (none) return 0;  // nothing to read
  if (ErrorCode rc = ISAMStartScan(tf.openTable)) return StorageFailure(ctx, rc);
  return 0;
}

// The next row of one table: a record that satisfies its ON condition, or the
// NULL-extended row of a left outer join that nothing matched; 1038 after that.
ErrorCode NextTableRow(ExecutionContext* ctx, NodeIndex table) {
  ParseTree& t = *ctx->tree;
  if (t[table].table.nullExtended) return kErrNoData;
  for (;;) {
    const ErrorCode rc = t[table].isNull ? kMsgNoData : ISAMNextRecord(t[table].table.openTable);
    if (rc == kMsgNoData) {
      TableFields& tf = t[table].table;
      if (tf.onCondition != kNoNode && tf.joinKind == kJoinLeftOuter && tf.unmatched) {
        tf.nullExtended = 1;
        return 0;
      }
      return kErrNoData;
    }
    if (rc != 0) return StorageFailure(ctx, rc);
    ctx->transactionActive = 1;
    const NodeIndex on = t[table].table.onCondition;
    if (on == kNoNode) return 0;
    if (ErrorCode e = Evaluate(ctx, on)) return e;
    if (IsTrue(t[on])) {
      t[table].table.unmatched = 0;
      return 0;
    }
  }
}

}  // namespace

ErrorCode StorageFailure(ExecutionContext* ctx, ErrorCode code) {
  if (code <= kLastStorageCode) StorageMessage(ctx->tree->header().session, code, ctx->errorText);
  return code;
}

ErrorCode DeclareRestrictions(ExecutionContext* ctx, NodeIndex table) {
  ParseTree& t = *ctx->tree;
  const TableFields& tf = t[table].table;
  if (!ctx->useKeys || tf.restrictionCount == 0) return 0;
  RestrictionArg args[kMaxRestrictions];
  RestrictionValue holder{};
  int count = 0;
  int seen = 0;
  for (NodeIndex r = tf.firstRestriction;
       r != kNoNode && seen < tf.restrictionCount && seen < kMaxRestrictions;
       r = t[r].predicate.nextRestriction, ++seen) {
    if (MakeRestriction(t, r, false, &args[count], &holder)) ++count;
  }
  if (count > 0) (void)ISAMRestrict(tf.openTable, count, args);
  return 0;
}

ErrorCode OpenChain(ExecutionContext* ctx, NodeIndex from) {
  ParseTree& t = *ctx->tree;
  if (from == kNoNode || t[from].kind != NODE_FROM_ITEM) return kErrInternal;
  // Later tables are opened when this one has a row; until then they read as
  // standing before their first row.
  for (NodeIndex i = from; i != kNoNode; i = t[i].fromItem.next) t[i].isNull = 1;
  return OpenTable(ctx, t[from].fromItem.table);
}

ErrorCode NextInChain(ExecutionContext* ctx, NodeIndex from) {
  ParseTree& t = *ctx->tree;
  const NodeIndex table = t[from].fromItem.table;
  const NodeIndex rest = t[from].fromItem.next;
  if (rest == kNoNode) {
    const ErrorCode rc = NextTableRow(ctx, table);
    t[from].isNull = rc == 0 ? 0 : 1;
    return rc;
  }
  for (;;) {
    if (t[from].isNull == 0) {
      const ErrorCode rc = NextInChain(ctx, rest);
      if (rc != kErrNoData) return rc;
    }
    const ErrorCode rc = NextTableRow(ctx, table);
    if (rc != 0) {
      t[from].isNull = 1;
      return rc;
    }
    t[from].isNull = 0;
    if (ErrorCode e = OpenChain(ctx, rest)) return e;
  }
}

ErrorCode NextQualifying(ExecutionContext* ctx, NodeIndex from, NodeIndex condition) {
  for (;;) {
    if (ErrorCode rc = NextInChain(ctx, from)) return rc;
    if (condition == kNoNode) return 0;
    if (ErrorCode e = Evaluate(ctx, condition)) return e;
    if (IsTrue((*ctx->tree)[condition])) return 0;
  }
}

}  // namespace rz
