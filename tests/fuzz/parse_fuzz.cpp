// libFuzzer target for the statement parser. Each input is handed to the parser
// as a heap block of exactly its length (no terminating NUL), so a read past the
// text is reported by the address sanitizer; the same bytes also go through the
// date and time text routines. Odd-length inputs run with the outer-join
// optimisation on, even-length ones with it off.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sql/datetime_text.h"
#include "sql/parse_context.h"
#include "sql/parser.h"
#include "sql/tree_text.h"

namespace {

bool Allowed(rz::ErrorCode rc) {
  switch (rc) {
    case 0:
    case rz::kErrMemory:
    case rz::kErrUnexpectedEnd:
    case rz::kErrTokenTooLarge:
    case rz::kErrExpectedToken:
    case rz::kErrMalformedNumber:
    case rz::kErrExtraToken:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static rz::ParseContext stmt;
  stmt.optimizeOuterJoins = static_cast<std::uint16_t>(size % 2);

  char* text = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  if (size != 0) std::memcpy(text, data, size);
  rz::ParseTree* tree = nullptr;
  const rz::ErrorCode rc = rz::ParseStatement(&stmt, nullptr, text, size, &tree);
  if (!Allowed(rc) || (rc == 0) != (tree != nullptr) ||
      strnlen(stmt.errorArg, sizeof stmt.errorArg) >= sizeof stmt.errorArg) {
    std::abort();
  }
  if (tree != nullptr) {
    if (tree->header().root == rz::kNoNode) std::abort();
    // The text form walks every reachable node; long flat chains make it deep.
    if (size < 4096) (void)rz::TreeText(*tree);
    rz::FreeTree(tree);
  }

  std::memcpy(text, data, size);
  rz::DateValue d;
  rz::TimeValue t;
  rz::TimestampValue ts;
  const auto n = static_cast<std::int64_t>(size);
  if (rz::ParseDate(text, n, &d) == 0 && (d.month < 1 || d.month > 12)) std::abort();
  if (rz::ParseTime(text, n, &t) == 0 && t.hour > 23) std::abort();
  if (rz::ParseTimestamp(text, n, &ts) == 0 && ts.fraction > 999999999u) std::abort();
  std::free(text);
  return 0;
}
