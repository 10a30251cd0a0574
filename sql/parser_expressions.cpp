// Expression rules: sums and products (left-associative), signs, and the
// primaries: literals, parameters, USER, date and time escape clauses,
// aggregates, parenthesised expressions, column references and scalar-function
// escapes. Simple terms also drive the outer-join pending / blocked flags.
#include <cstring>

#include "sql/datetime_text.h"
#include "sql/parser_internal.h"

namespace rz {

namespace {

// Decimal text of an exact numeric literal at its own precision and scale: sign,
// integer digits without leading zeros, point and fraction; no negative zero.
void NormaliseLiteral(const char* text, char* out) {
  // Example: "-007.50" becomes "-7.50" and "00.25" becomes ".25"; the output is never longer than
  // the input.
  const char* p = text;
  char* o = out;
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  while (*p == '0') ++p;
  bool nonZero = false;
  if (negative) *o++ = '-';
  for (; *p != '\0'; ++p) {
    // Only the digits 1 to 9 mark the value as non-zero; zeros, the point and the fraction are
    // copied as read.
    if (*p >= '1' && *p <= '9') nonZero = true;
    *o++ = *p;
  }
  *o = '\0';
  // Example: "-0.00" is first written as "-.00", and the move shifts the rest and its terminator
  // one place left to give ".00".
  if (negative && !nonZero) std::memmove(out, out + 1, std::strlen(out));
}

}  // namespace

// Sums are left-associative: "a - b + c" folds into Add(Subtract(a, b), c) through NewArithmetic,
// with each operand a whole Term. Depth bounds the recursion through parenthesised and nested
// expressions.
ErrorCode Parser::Expression(NodeIndex* out) {
  Depth depth(this);
  if (ErrorCode rc = depth.Check()) return rc;
  NodeIndex left;
  if (ErrorCode rc = Term(&left)) return rc;
  for (;;) {
    // The mark is taken before the scan so that a token other than + or - is put back for the
    // caller.
    const Mark m = Save();
    TokenKind kind;
    if (Scan(&kind) != 0 || kind != TOKEN_SYMBOL ||
        (std::strcmp(token_, "+") != 0 && std::strcmp(token_, "-") != 0)) {
      // A failed or non-matching scan ends the sum, unless the scan hit a final error, which is
      // returned as is.
      if (fatal_) return fatalCode_;
      Restore(m);
      break;
    }
    const std::uint16_t op = token_[0] == '+' ? kOpAdd : kOpSubtract;
    NodeIndex right, node;
    if (ErrorCode rc = Term(&right)) return rc;
    if (ErrorCode rc = NewArithmetic(op, left, right, &node)) return rc;
    left = node;
  }
  *out = left;
  return 0;
}

ErrorCode Parser::Term(NodeIndex* out) {
  NodeIndex left;
  if (ErrorCode rc = Factor(&left)) return rc;
  for (;;) {
    const Mark m = Save();
    TokenKind kind;
    if (Scan(&kind) != 0 || kind != TOKEN_SYMBOL ||
        (std::strcmp(token_, "*") != 0 && std::strcmp(token_, "/") != 0)) {
      if (fatal_) return fatalCode_;
      Restore(m);
      break;
    }
    const std::uint16_t op = token_[0] == '*' ? kOpMultiply : kOpDivide;
    // The check needs a second token, so the star stays consumed while TrySymbol looks at what
    // follows it.
    if (op == kOpMultiply) {
      // "*)" closes a vendor escape; it is not a multiplication.
      const Mark afterStar = Save();
      const bool closes = TrySymbol(")");
      if (fatal_) return fatalCode_;
      if (closes) {
        // Restoring to before the star leaves "*)" whole for the vendor-escape close in
        // ScalarFunction, and the product ends here.
        Restore(m);
        break;
      }
      // Whatever follows a lone star is put back so that Factor reads it as the right operand.
      Restore(afterStar);
    }
    NodeIndex right, node;
    if (ErrorCode rc = Factor(&right)) return rc;
    if (ErrorCode rc = NewArithmetic(op, left, right, &node)) return rc;
    left = node;
  }
  *out = left;
  return 0;
}

ErrorCode Parser::Factor(NodeIndex* out) {
  const Mark m = Save();
  TokenKind kind;
  if (ErrorCode rc = Scan(&kind)) return rc;
  // Unary minus applies to a Primary only, so "-a * b" negates a before the product. The negation
  // node keeps its operand in left.
  if (kind == TOKEN_SYMBOL && std::strcmp(token_, "-") == 0) {
    NodeIndex operand;
    if (ErrorCode rc = Primary(&operand)) return rc;
    if (ErrorCode rc = New(NODE_ARITHMETIC, out)) return rc;
    N(*out).arithmetic.op = kOpNegate;
    N(*out).arithmetic.left = operand;
    return 0;
  }
  // Unary plus builds no node: the operand's own node is returned.
  if (kind == TOKEN_SYMBOL && std::strcmp(token_, "+") == 0) return Primary(out);
  // The token stays in the buffer: simple terms compare it with the first table.
  Restore(m);
  return Primary(out);
}

// The alternatives run in a fixed order and the first success wins. Each failure restores the
// mark, but a final error stops the search at once.
ErrorCode Parser::Primary(NodeIndex* out) {
  const Mark m = Save();
  if (SimpleTerm(out) == 0) return 0;
  if (fatal_) return fatalCode_;
  Restore(m);
  if (Aggregate(out) == 0) return 0;
  if (fatal_) return fatalCode_;
  Restore(m);
  // A parenthesised expression returns the inner node itself. If the inner expression or the
  // closing ")" fails non-fatally, the same text is tried again as a column reference.
  if (TrySymbol("(")) {
    NodeIndex inner;
    ErrorCode rc = Expression(&inner);
    if (rc == 0) rc = Symbol(")");
    if (rc == 0) {
      *out = inner;
      return 0;
    }
    if (fatal_) return fatalCode_;
  }
  Restore(m);
  if (ColumnRef(out) == 0) return 0;
  if (fatal_) return fatalCode_;
  Restore(m);
  if (ScalarFunction(out) == 0) return 0;
  if (fatal_) return fatalCode_;
  Restore(m);
  // Reached with the cursor back at the start of the primary, so the error points at the whole
  // term.
  return Fail(kErrExpectedToken, "<identifier>");
}

ErrorCode Parser::SimpleTerm(NodeIndex* out) {
  ParserState& st = State();
  // A term right after the first table's name (a column of the first table
  // compared with a constant or parameter) blocks the outer-join rewrite.
  bool keepPending = false;
  // token_ still holds the last token scanned before this call. When Factor led here, that is the
  // term's own first token, left in the buffer by Factor's restore.
  if (ojActive_ && st.FirstTableName[0] != '\0' && std::strcmp(token_, st.FirstTableName) == 0 &&
      !st.OjPending) {
    st.OjPending = 1;
    keepPending = true;
  }
  // On failure the flag is cleared unless this call raised it, so a flag raised here outlives the
  // failed body and the later alternative that reads the term.
  if (ErrorCode rc = SimpleTermBody(out)) {
    if (!keepPending) st.OjPending = 0;
    return rc;
  }
  // Example with first table t: if the body fails on t.x and ColumnRef reads it, the flag stays
  // raised, and the constant 5 of "t.x = 5" then sets OjBlocked. A term whose body fails clears
  // the flag instead.
  if (st.OjPending) st.OjBlocked = 1;
  st.OjPending = 0;
  return 0;
}

ErrorCode Parser::NumberNode(NodeIndex* out) {
  double value;
  std::int16_t type;
  std::uint16_t scale;
  if (ErrorCode rc = Number(&value, &type, &scale)) return rc;
  const std::size_t length = std::strlen(token_);
  // Example: "1234567890" has ten characters and becomes a double, and so does "-123456789", since
  // the sign counts toward the length.
  if (type == SQL_INTEGER && length >= 10) type = SQL_DOUBLE;

  StrOffset text;
  // Only exact numeric literals are stored as normalised text; integers and doubles keep the
  // token's text as scanned.
  if (type == SQL_NUMERIC) {
    char normalised[kMaxWordLength + 2];
    NormaliseLiteral(token_, normalised);
    if (StoreString(tree_, normalised, &text) != 0) return Fatal(kErrMemory, "");
  } else if (StoreString(tree_, token_, &text) != 0) {
    return Fatal(kErrMemory, "");
  }
  if (ErrorCode rc = New(NODE_NUMBER, out)) return rc;
  Node& n = N(*out);
  // Precision 10 and scale 0 for integers, and 15 and -1 for doubles, are fixed whatever the
  // literal's digits.
  if (type == SQL_INTEGER) {
    n.valueClass = kClassInteger;
    n.sqlType = SQL_INTEGER;
    n.precision = 10;
    n.scale = 0;
  } else if (type == SQL_DOUBLE) {
    n.valueClass = kClassDouble;
    n.sqlType = SQL_DOUBLE;
    n.precision = 15;
    n.scale = -1;
  } else {
    // Digits only: the text less the point and any sign.
    std::uint32_t digits = 0;
    // Example: "-12.50" counts 4 digits, giving precision 4 with the scale that Number reported.
    for (std::size_t i = 0; i < length; ++i) {
      if (token_[i] >= '0' && token_[i] <= '9') ++digits;
    }
    n.valueClass = kClassNumeric;
    n.sqlType = SQL_DECIMAL;
    n.precision = digits;
    n.scale = static_cast<std::int16_t>(scale);
  }
  n.number = {value, text};
  return 0;
}

ErrorCode Parser::SimpleTermBody(NodeIndex* out) {
  const Mark m = Save();
  TokenKind kind;
  if (ErrorCode rc = Scan(&kind)) return rc;
  bool taken = false;
  // A character literal, "?" or USER is built from the token already scanned and ends the rule. An
  // error from that build is returned as well.
  if (ErrorCode rc = LiteralParameterOrUser(kind, out, &taken); rc != 0 || taken) return rc;
  if (kind == TOKEN_NUMBER ||
      (kind == TOKEN_SYMBOL && (std::strcmp(token_, "-") == 0 || std::strcmp(token_, "+") == 0))) {
    // The cursor goes back before the sign or digits because NumberNode reads the literal again
    // through Number.
    Restore(m);
    if (NumberNode(out) == 0) return 0;
    if (fatal_) return fatalCode_;
    // A sign or number that NumberNode rejects non-fatally falls through to the escape-clause
    // attempt from the same start.
    Restore(m);
  } else {
    Restore(m);
  }

  // An escape clause read raw: a date, a time or a timestamp literal. Its own
  // errors are not final: the same text may still be a scalar-function escape.
  if (ErrorCode rc = ScanEscapeClause(ctx_, &cur_, token_)) return rc;
  const std::size_t length = std::strlen(token_);
  DateValue date;
  TimeValue time;
  TimestampValue timestamp;
  // The forms are tried in order: date, then time, then timestamp, each over the whole raw text.
  // The first that parses fixes the node kind.
  if (ParseDate(token_, static_cast<std::int64_t>(length), &date) == 0) {
    if (ErrorCode rc = New(NODE_DATE, out)) return rc;
    N(*out).date.date = date;
    return 0;
  }
  if (ParseTime(token_, static_cast<std::int64_t>(length), &time) == 0) {
    if (ErrorCode rc = New(NODE_TIME, out)) return rc;
    N(*out).time.time = time;
    return 0;
  }
  if (ParseTimestamp(token_, static_cast<std::int64_t>(length), &timestamp) == 0) {
    if (ErrorCode rc = New(NODE_TIMESTAMP, out)) return rc;
    N(*out).timestamp.timestamp = timestamp;
    return 0;
  }
  // Fail rather than Fatal, so Primary can still read the same text as a column reference or a
  // scalar-function escape.
  return Fail(kErrMalformedEscape, token_);
}

ErrorCode Parser::Aggregate(NodeIndex* out) {
  // Any keyword is read here. A word outside the table leaves function at 0 and fails non-fatally,
  // so Primary moves on.
  if (ErrorCode rc = Keyword(nullptr)) return rc;
  static const struct {
    const char* name;
    std::uint16_t code;
  } kFunctions[] = {
      {"AVG", kAggAvg}, {"COUNT", kAggCount}, {"MAX", kAggMax}, {"MIN", kAggMin}, {"SUM", kAggSum}};
  std::uint16_t function = 0;
  for (const auto& f : kFunctions) {
    if (TokenIs(f.name)) function = f.code;
  }
  if (function == 0) return Fail(kErrExpectedToken, "COUNT, AVG, MAX, MIN, or SUM");
  if (ErrorCode rc = Symbol("(")) return rc;
  NodeIndex argument = kNoNode;
  // Only COUNT may take "*", which leaves argument as kNoNode. For any other function the star is
  // not tried, and Expression must read the argument.
  if (function != kAggCount || !TrySymbol("*")) {
    if (ErrorCode rc = Expression(&argument)) return rc;
  }
  if (ErrorCode rc = Symbol(")")) return rc;
  if (ErrorCode rc = New(NODE_AGGREGATE, out)) return rc;
  N(*out).aggregate.function = function;
  N(*out).aggregate.argument = argument;
  return 0;
}

ErrorCode Parser::ColumnRef(NodeIndex* out) {
  StrOffset first;
  if (ErrorCode rc = Name(&first)) return rc;
  StrOffset qualifier = kNoString;
  StrOffset name = first;
  const Mark m = Save();
  // Example: "a.b" gives qualifier a and name b, while a bare "a" keeps kNoString as its
  // qualifier.
  if (TrySymbol(".")) {
    StrOffset second;
    if (Name(&second) == 0) {
      qualifier = first;
      name = second;
    } else {
      if (fatal_) return fatalCode_;
      Restore(m);  // the point is left unread
    }
  }
  return NewColumn(qualifier, name, out);
}

ErrorCode Parser::ScalarFunction(NodeIndex* out) {
  // Anything that does not open with "{" is tried as the vendor form, whose prefix fails when the
  // text does not start with "--".
  const bool vendor = !TrySymbol("{");
  if (vendor) {
    if (ErrorCode rc = VendorPrefix()) return rc;
  }
  if (ErrorCode rc = Word("fn")) return rc;
  if (ErrorCode rc = Word(nullptr)) return rc;
  StrOffset name;
  // The name is stored before the next scan overwrites token_. The separator test below still sees
  // the name in the buffer.
  if (StoreString(tree_, token_, &name) != 0) return Fatal(kErrMemory, "");
  // POSITION separates its arguments with IN, EXTRACT with FROM.
  const char* separator = TokenIs("POSITION") ? "IN" : TokenIs("EXTRACT") ? "FROM" : nullptr;
  if (ErrorCode rc = Symbol("(")) return rc;

  NodeIndex first = kNoNode;
  // An empty list "()" leaves firstArgument as kNoNode.
  if (!TrySymbol(")")) {
    NodeIndex last = kNoNode;
    for (;;) {
      NodeIndex value, item;
      if (TryKeyword("NULL")) {
        if (ErrorCode rc = New(NODE_NULL, &value)) return rc;
      } else if (ErrorCode rc = Expression(&value)) {
        return rc;
      }
      if (ErrorCode rc = New(NODE_LIST_ITEM, &item)) return rc;
      N(item).listItem.expression = value;
      // Arguments are chained in order through listItem.next; first is kept for the function node.
      if (last == kNoNode) {
        first = item;
      } else {
        N(last).listItem.next = item;
      }
      last = item;
      if (!(separator != nullptr ? TryKeyword(separator) : TrySymbol(","))) break;
    }
    if (ErrorCode rc = Symbol(")")) return rc;
  }
  if (vendor) {
    // Term's star check leaves "*)" unread, so the last argument's expression stops before it.
    if (ErrorCode rc = Symbol("*")) return rc;
    if (ErrorCode rc = Symbol(")")) return rc;
    if (ErrorCode rc = Symbol("--")) return rc;
  } else if (ErrorCode rc = Symbol("}")) {
    return rc;
  }
  if (ErrorCode rc = New(NODE_SCALAR_FUNCTION, out)) return rc;
  N(*out).function.name = name;
  N(*out).function.firstArgument = first;
  return 0;
}

}  // namespace rz
