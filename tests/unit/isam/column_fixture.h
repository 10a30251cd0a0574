// Small builders shared by the stored-form tests: a dictionary column with the
// attributes a form looks at, and byte strings written as lists of byte values.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "isam/table_def.h"

namespace rz::test {

inline ColumnDef MakeColumn(char type, char subtype, int length, int decimals = 0,
                            std::string format = "") {
  ColumnDef c;
  c.type = type;
  c.subtype = subtype;
  c.length = length;
  c.decimals = decimals;
  c.dateFormat = std::move(format);
  return c;
}

inline ColumnDef RightJustified(ColumnDef c, char fill) {
  c.justification = kColumnRightJustified;
  c.fillChar = fill;
  return c;
}

inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

inline const std::uint8_t* Data(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

}  // namespace rz::test
