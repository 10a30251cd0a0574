// libFuzzer target for the definition-file parser (korvala.ddf and IniFile
// files). An input must either parse or be refused with a message that names
// the file and a line; a parsed file must find each of its tables by name, and
// each of its layouts must pass the library's own checks and survive being
// stored and read back.
#include <cstdint>
#include <string>

#include "kvlio/definitions.h"
#include "kvlio/file_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  rz::kv::Definitions defs;
  std::string message;
  if (!rz::kv::ParseDefinitions("fuzz.ddf", text, &defs, &message)) {
    if (message.rfind("fuzz.ddf:", 0) != 0) __builtin_trap();
    return 0;
  }
  for (const auto& table : defs.tables)
    if (defs.FindTable(table.name) == nullptr) __builtin_trap();
  for (const auto& list : defs.columnLists)
    if (defs.FindColumns(list.table) == nullptr || list.columns.size() > rz::kv::kMaxColumns)
      __builtin_trap();
  for (const auto& l : defs.layouts) {
    rz::kv::FileLayout layout, back;
    int code = 0;
    std::string why;
    if (!rz::kv::LayoutFromBlocks(l.info, l.keys.data(), l.segments.data(), &layout, &code, &why))
      __builtin_trap();
    const std::string stored = rz::kv::EncodeLayout(layout);
    if (!rz::kv::DecodeLayout(stored.data(), stored.size(), &back) ||
        rz::kv::EncodeLayout(back) != stored)
      __builtin_trap();
  }
  return 0;
}
