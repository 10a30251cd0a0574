// Entry point of the parser and its shared machinery: the token helpers that
// turn the lexer's answers into recoverable or final errors, node creation, the
// parameter chain, and the statement rule with its check for extra tokens.
#include "sql/parser.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/text.h"
#include "sql/parser_internal.h"

namespace rz {

Parser::Parser(ParseContext* ctx, ParseTree* tree, char* text, std::size_t length, char* token)
    : ctx_(ctx), tree_(tree), text_(text), length_(length), cur_{text, length}, token_(token) {
  // The token buffer is emptied so that a TokenIs check made before the first scan matches no
  // keyword.
  token_[0] = '\0';
}

// Stops a rule once nesting passes kMaxParseDepth, treating that as a final out-of-memory error.
// Otherwise it passes on any final error already recorded, so recursive rules give up at once when
// the parse cannot succeed.
ErrorCode Parser::Depth::Check() const {
  if (p_->depth_ > kMaxParseDepth) return p_->Fatal(kErrMemory, "");
  return p_->fatal_ ? p_->fatalCode_ : ErrorCode{};
}

// Rewinds to a Save mark: the cursor and the parameter chain return to their state at the mark.
// The failed attempt's parameter nodes stay in the array but are no longer reachable. For example,
// with 2 markers at the mark and a third met by the attempt, the count drops back to 2 and the
// next "?" is numbered 3 again.
void Parser::Restore(const Mark& m) {
  cur_ = m.cursor;
  // Parameters met by the failed attempt leave the chain again.
  if (m.lastParameter == kNoNode) {
    tree_->header().firstParameter = kNoNode;
  } else {
    N(m.lastParameter).parameter.next = kNoNode;
  }
  lastParameter_ = m.lastParameter;
  parameterCount_ = m.parameterCount;
}

// A recoverable mismatch that the caller may back out of. Once a final error is recorded, that
// error's code is returned instead, so a later mismatch cannot hide it.
ErrorCode Parser::Fail(ErrorCode code, const char* arg) {
  if (fatal_) return fatalCode_;
  SetErrorArg(ctx_, arg);
  return code;
}

// Only the first final error counts: later calls leave its code and error argument untouched.
ErrorCode Parser::Fatal(ErrorCode code, const char* arg) {
  if (fatal_) return fatalCode_;
  SetErrorArg(ctx_, arg);
  fatal_ = true;
  fatalCode_ = code;
  return code;
}

// Sorts a lexer result into recoverable or final. Memory, oversized-token and malformed-number
// errors are always final. Unexpected end is final only if non-blank text remained at the start
// position. For example, expecting ")" where only blanks remain is a plain mismatch, but an
// opening quote with no closing one is final.
ErrorCode Parser::Lexical(ErrorCode rc, const TextCursor& before) {
  if (rc == 0 || fatal_) return fatal_ ? fatalCode_ : rc;
  bool final = rc == kErrMemory || rc == kErrTokenTooLarge || rc == kErrMalformedNumber;
  if (rc == kErrUnexpectedEnd) {
    // "Nothing left" from an expect routine is an ordinary mismatch; an
    // unterminated literal or quoted name is final.
    TextCursor probe = before;
    SkipBlanks(&probe);
    final = !AtEnd(probe);
  }
  if (final) {
    fatal_ = true;
    fatalCode_ = rc;
  }
  return rc;
}

ErrorCode Parser::Scan(TokenKind* kind) {
  if (fatal_) return fatalCode_;
  // The start position is kept so that Lexical can probe it for leftover text; the other expect
  // wrappers do the same.
  const TextCursor before = cur_;
  return Lexical(ScanToken(ctx_, &cur_, token_, kind), before);
}

ErrorCode Parser::Symbol(const char* expected) {
  if (fatal_) return fatalCode_;
  const TextCursor before = cur_;
  return Lexical(ExpectSymbol(ctx_, &cur_, token_, expected), before);
}

ErrorCode Parser::Keyword(const char* expected) {
  if (fatal_) return fatalCode_;
  const TextCursor before = cur_;
  return Lexical(ExpectKeyword(ctx_, &cur_, token_, expected), before);
}

ErrorCode Parser::Word(const char* expected) {
  if (fatal_) return fatalCode_;
  const TextCursor before = cur_;
  return Lexical(ExpectWord(ctx_, &cur_, token_, expected), before);
}

ErrorCode Parser::Name(StrOffset* offset) {
  if (fatal_) return fatalCode_;
  const TextCursor before = cur_;
  return Lexical(ExpectName(ctx_, &cur_, token_, tree_, offset), before);
}

ErrorCode Parser::Unsigned(std::uint32_t* value) {
  if (fatal_) return fatalCode_;
  const TextCursor before = cur_;
  return Lexical(ExpectUnsigned(ctx_, &cur_, token_, value), before);
}

ErrorCode Parser::Number(double* value, std::int16_t* type, std::uint16_t* scale) {
  if (fatal_) return fatalCode_;
  const TextCursor before = cur_;
  return Lexical(ExpectNumber(ctx_, &cur_, token_, value, type, scale), before);
}

// Rewinds only the cursor, since one symbol cannot add parameters. A final error met here still
// gives false, so callers test fatal_ afterwards.
bool Parser::TrySymbol(const char* symbol) {
  const Mark m = Save();
  if (Symbol(symbol) == 0) return true;
  cur_ = m.cursor;
  return false;
}

bool Parser::TryKeyword(const char* keyword) {
  const Mark m = Save();
  if (Keyword(keyword) == 0) return true;
  cur_ = m.cursor;
  return false;
}

bool Parser::TokenIs(const char* keyword) const {
  return CompareNoCase(token_, keyword) == 0;
}

ErrorCode Parser::New(NodeKind kind, NodeIndex* index) {
  if (fatal_) return fatalCode_;
  // Running out of nodes is final; no other reading of the text could succeed.
  if (AllocNode(tree_, kind, index) != 0) return Fatal(kErrMemory, "");
  return 0;
}

ErrorCode Parser::NewParameter(NodeIndex* index) {
  // Markers are numbered in 16 bits; more cannot be told apart.
  if (parameterCount_ == 0xFFFF) return Fatal(kErrMemory, "");
  if (ErrorCode rc = New(NODE_PARAMETER, index)) return rc;
  // Pre-increment numbers the first marker 1. Appending at the tail keeps the chain in text order.
  N(*index).parameter.number = ++parameterCount_;
  if (lastParameter_ == kNoNode) {
    tree_->header().firstParameter = *index;
  } else {
    N(lastParameter_).parameter.next = *index;
  }
  lastParameter_ = *index;
  return 0;
}

ErrorCode Parser::NewBoolean(std::uint16_t op, NodeIndex left, NodeIndex right, NodeIndex* out) {
  if (ErrorCode rc = New(NODE_BOOLEAN, out)) return rc;
  N(*out).boolean = {op, left, right};
  return 0;
}

ErrorCode Parser::NewArithmetic(std::uint16_t op, NodeIndex left, NodeIndex right, NodeIndex* out) {
  if (ErrorCode rc = New(NODE_ARITHMETIC, out)) return rc;
  N(*out).arithmetic.op = op;
  N(*out).arithmetic.left = left;
  N(*out).arithmetic.right = right;
  return 0;
}

// When the token is none of the three forms, *taken is false and the result 0, so the caller can
// report its own expected form.
ErrorCode Parser::LiteralParameterOrUser(TokenKind kind, NodeIndex* out, bool* taken) {
  *taken = true;
  if (kind == TOKEN_STRING) {
    StrOffset content;
    // The literal's text is copied from the token buffer before the next scan overwrites it.
    if (StoreString(tree_, token_, &content) != 0) return Fatal(kErrMemory, "");
    if (ErrorCode rc = New(NODE_STRING, out)) return rc;
    N(*out).string.content = content;
    return 0;
  }
  if (kind == TOKEN_SYMBOL && std::strcmp(token_, "?") == 0) return NewParameter(out);
  if (kind == TOKEN_KEYWORD && TokenIs("USER")) return New(NODE_USER, out);
  *taken = false;
  return 0;
}

ErrorCode Parser::NewTable(StrOffset name, StrOffset alias, NodeIndex* table) {
  if (ErrorCode rc = New(NODE_TABLE, table)) return rc;
  N(*table).table.name = name;
  N(*table).table.alias = alias;
  return 0;
}

ErrorCode Parser::NewColumn(StrOffset qualifier, StrOffset name, NodeIndex* column) {
  if (ErrorCode rc = New(NODE_COLUMN, column)) return rc;
  N(*column).column.qualifier = qualifier;
  N(*column).column.name = name;
  return 0;
}

ErrorCode Parser::Statement(NodeIndex* root) {
  // A null expected keyword accepts any keyword. A non-keyword first token is reported as a
  // missing keyword.
  if (ErrorCode rc = Keyword(nullptr)) {
    return rc == kErrExpectedToken ? Fail(rc, "<keyword>") : rc;
  }
  ErrorCode rc;
  if (TokenIs("CREATE")) {
    rc = Create(root);
  } else if (TokenIs("DROP")) {
    rc = Drop(root);
  } else if (TokenIs("SELECT")) {
    rc = SelectStatement(root);
  } else if (TokenIs("INSERT")) {
    rc = Insert(root);
  } else if (TokenIs("DELETE")) {
    rc = Delete(root);
  } else if (TokenIs("UPDATE")) {
    rc = Update(root);
  } else if (TokenIs("SQL")) {
    rc = New(NODE_PASSTHROUGH, root);
  } else {
    return Fail(kErrExpectedToken, "CREATE, DROP, SELECT, INSERT, UPDATE, or DELETE");
  }
  if (rc != 0) return rc;
  TokenKind kind;
  // After the statement rule, only the end of text may follow; any other token is named in the
  // extra-token error.
  if (ErrorCode scan = Scan(&kind)) return scan;
  if (kind != TOKEN_END) return Fail(kErrExtraToken, token_);
  return 0;
}

ErrorCode ParseStatement(ParseContext* ctx, IsamSession* session, char* text, std::size_t length,
                         ParseTree** tree) {
  *tree = nullptr;
  ctx->errorArg[0] = '\0';
  ParseTree* t = nullptr;
  if (CreateTree(session, &t) != 0) return kErrMemory;
  // The token buffer is owned by a unique_ptr, so it is released on every return path.
  std::unique_ptr<char[]> token(new (std::nothrow) char[kTokenBufferSize]);
  if (!token) {
    FreeTree(t);
    return kErrMemory;
  }
  ParserState& st = ctx->state;
  st.FirstTableName[0] = '\0';

  NodeIndex root = kNoNode;
  Parser parser(ctx, t, text, length, token.get());
  ErrorCode rc = parser.Statement(&root);
  // A recorded final error takes precedence over whatever code the statement rule returned.
  if (parser.fatal()) rc = parser.fatalCode();

  // Every flag but OjPending ends with the statement.
  st.OjRewritten = st.OjSecondPass = st.OjEscapeSeen = st.OjBlocked = st.OrderBySeen = 0;
  st.FirstTableName[0] = '\0';
  if (rc != 0) {
    FreeTree(t);
    return rc;
  }
  // The root is stored only after a full parse; a failed parse frees the tree and leaves *tree
  // null.
  t->header().root = root;
  *tree = t;
  return 0;
}

}  // namespace rz
