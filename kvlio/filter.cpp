// Reading filter blocks and testing records against them.
#include "kvlio/filter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kvlio/record_key.h"

namespace rz::kv {
namespace {

// Type code in a query entry marking an 8-byte double value.
constexpr int kValueTypeDouble = 8;

// Big-endian 16-bit number: bytes 01 02 give 258.
int Be16(const unsigned char* p) {
  return (p[0] << 8) | p[1];
}

// Codes 1-6, mapped by Holds to =, ≠, ≤, <, ≥, >.
bool ValidOperator(int op) {
  return op >= 1 && op <= 6;
}

// The decimal text of a double given as its 8 bytes in the machine's order.
std::string DoubleText(const unsigned char* bytes) {
  double v;
  std::memcpy(&v, bytes, sizeof v);
  char text[64];
  // %.17g keeps enough digits for ReadNumber to read back the same double.
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Reads a decimal number from text with blanks around it; false when it is not one.
bool ReadNumber(std::string_view text, double* value) {
  // Spaces and NULs are trimmed at both ends: " 12.5 " reads as 12.5, "12a" and an all-blank value
  // give false.
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\0')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
  if (b == e) return false;
  std::string s(text.substr(b, e - b));
  char* end = nullptr;
  *value = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size();
}

// order compares the record's bytes with the filter's value: negative when the record is smaller.
bool Holds(int op, int order) {
  switch (op) {
    case 1:
      return order == 0;
    case 2:
      return order != 0;
    case 3:
      return order <= 0;
    case 4:
      return order < 0;
    case 5:
      return order >= 0;
    case 6:
      return order > 0;
    default:
      return false;
  }
}

}  // namespace

// Fixed header of five big-endian 16-bit numbers at bytes 0-8 with the value from byte 10, so the
// caller's block must hold 10 + value length bytes. The low byte of the comparison is the
// operator, the higher bits are flags.
int ParseRestrictBlock(const void* block, Filter* filter) {
  if (!block) return kKvErrNotEnoughInfo;
  const auto* p = static_cast<const unsigned char*>(block);
  filter->field = Be16(p);
  filter->offset = Be16(p + 2);
  filter->length = Be16(p + 4);
  int comparison = Be16(p + 6);
  int valueLength = Be16(p + 8);
  filter->numeric = (comparison & (kKvCompareNumeric | kKvCompareDouble)) != 0;
  filter->op = comparison & 0xFF;
  if (!ValidOperator(filter->op)) return kKvErrOperator;
  if (comparison & kKvCompareDouble) {
    if (valueLength != 8) return kKvErrBadBuffer;
    filter->value = DoubleText(p + 10);
  } else {
    filter->value.assign(reinterpret_cast<const char*>(p + 10), valueLength);
  }
  return 0;
}

// A 2-byte count, then per entry a 12-byte header and its value; an optional 4-byte key part
// (prefix length, key number) and the prefix follow. Every read is checked against length.
int ParseQueryBlock(const void* block, int length, std::vector<Filter>* filters,
                    std::string* prefix, int* keyNo) {
  filters->clear();
  prefix->clear();
  if (!block || length < 2) return kKvErrNotEnoughInfo;
  const auto* p = static_cast<const unsigned char*>(block);
  const auto* end = p + length;
  int count = Be16(p);
  p += 2;
  for (int i = 0; i < count; ++i) {
    if (end - p < 12) return kKvErrBadBuffer;
    Filter f;
    f.field = Be16(p);
    f.offset = Be16(p + 2);
    f.length = Be16(p + 4);
    f.op = Be16(p + 6);
    int typeOrDecimals = Be16(p + 8);
    int valueLength = Be16(p + 10);
    p += 12;
    if (end - p < valueLength) return kKvErrBadBuffer;
    if (!ValidOperator(f.op & 0xFF)) return kKvErrOperator;
    f.numeric = (f.op & kKvCompareNumeric) != 0;
    f.op &= 0xFF;
    // Only type code 8 with exactly 8 bytes is read as a double; any other value is kept as raw
    // bytes.
    if (typeOrDecimals == kValueTypeDouble && valueLength == 8) {
      f.value = DoubleText(p);
      f.numeric = true;
    } else {
      f.value.assign(reinterpret_cast<const char*>(p), valueLength);
    }
    p += valueLength;
    filters->push_back(std::move(f));
  }
  // Fewer than 4 bytes left means no key part, so *keyNo keeps its value.
  if (end - p >= 4) {
    int prefixLength = Be16(p);
    int key = Be16(p + 2);
    p += 4;
    if (end - p < prefixLength) return kKvErrBadBuffer;
    prefix->assign(reinterpret_cast<const char*>(p), prefixLength);
    *keyNo = key;
  }
  return 0;
}

// An empty filter list passes every record. A field is located once for each run of filters on the
// same field number.
bool PassesFilters(const FileLayout& layout, std::string_view record,
                   const std::vector<Filter>& filters) {
  int lastField = -1;
  std::string_view field;
  for (const Filter& f : filters) {
    if (f.field != lastField) {
      field = LocateField(layout, record, f.field);
      lastField = f.field;
    }
    std::string_view bytes;
    // An offset past the end of the field leaves bytes empty: a numeric filter then fails, a text
    // filter compares blanks.
    if (static_cast<std::size_t>(f.offset) < field.size())
      bytes = field.substr(f.offset, std::min<std::size_t>(f.length, field.size() - f.offset));
    int order;
    double a, b;
    if (f.numeric) {
      if (!ReadNumber(bytes, &a) || !ReadNumber(f.value, &b)) return false;
      order = a < b ? -1 : (a > b ? 1 : 0);
    } else {
      // Both sides blank-padded to the restriction's length.
      order = 0;
      // With length 5, record bytes "ab" and value "abc", the first two bytes match and then ' '
      // against 'c' gives −1.
      for (int i = 0; i < f.length && order == 0; ++i) {
        unsigned char x = i < static_cast<int>(bytes.size()) ? bytes[i] : ' ';
        unsigned char y = i < static_cast<int>(f.value.size()) ? f.value[i] : ' ';
        order = (x > y) - (x < y);
      }
    }
    if (!Holds(f.op, order)) return false;
  }
  return true;
}

}  // namespace rz::kv
