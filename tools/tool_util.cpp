// Argument parsing, error texts and record lines for kvtool.
#include "tools/tool_util.h"

#include <sys/stat.h>

#include <cstdio>

#include "kvlio/definitions.h"
#include "kvlio/kvlio.h"
#include "resources/messages.h"

namespace rz::tools {

// A flag given on the command line is stored with an empty value, so Get returns "" for it, not
// the fallback; only an absent name yields the fallback.
std::string Args::Get(const std::string& name, const std::string& fallback) const {
  auto it = options.find(name);
  return it == options.end() ? fallback : it->second;
}

bool ParseArgs(int argc, char** argv, int first, const std::set<std::string>& valued,
               const std::set<std::string>& flags, Args* out, std::string* error) {
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    // Only words longer than two characters that start with "--" are options; "--" alone, "-x" and
    // plain words go to positional in their order.
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      std::string name = a.substr(2), value;
      if (std::size_t eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        // An "=" value is accepted only for valued names, so an unknown name written with "=" is
        // reported as taking no value.
        if (!valued.count(name)) {
          *error = "option --" + name + " takes no value";
          return false;
        }
      } else if (valued.count(name)) {
        if (i + 1 >= argc) {
          *error = "option --" + name + " needs a value";
          return false;
        }
        // The next word is consumed as the value even when it starts with "--".
        value = argv[++i];
      } else if (!flags.count(name)) {
        *error = "unknown option --" + name;
        return false;
      }
      // A repeated option overwrites the earlier one, so the last occurrence wins.
      out->options[name] = value;
    } else {
      out->positional.push_back(a);
    }
  }
  return true;
}

std::string LibraryError(int error) {
  const char* line = MessageLine(LibraryMessage(error));
  // A null message line gives "Unknown error"; otherwise the text starts kLineText characters into
  // the line.
  std::string text = line ? std::string(line + kLineText) : "Unknown error";
  // Drop the "[Korvala][ODBC Driver][KVKIO]" prefix: the tool is not the driver.
  std::size_t bracket = text.rfind(']');
  if (bracket != std::string::npos) text = text.substr(bracket + 1);
  return text + " (error " + std::to_string(error) + ")";
}

int OpenFile(const std::string& path, const std::string& password, bool readOnly) {
  std::uint16_t error = 0;
  int fh = KVK_OpenExt(0, path.c_str(), password.c_str(), static_cast<int>(password.size()),
                       readOnly ? kKvOpenReadOnly : 0, &error);
  if (fh < 0) {
    std::string detail = DetailText();
    std::fprintf(stderr, "kvtool: %s: %s%s%s\n", path.c_str(), LibraryError(error).c_str(),
                 detail.empty() ? "" : ": ", detail.c_str());
  }
  return fh;
}

bool ParseNumber(const std::string& text, long min, long max, long* value) {
  // Rejects empty text and text of more than 18 characters; a leading '-' is the only sign
  // allowed, so "-42" gives 42 and then -42, while "+5" and "-" fail.
  if (text.empty() || text.size() > 18) return false;
  std::size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  if (v < min || v > max) return false;
  *value = v;
  return true;
}

std::string DetailText() {
  char text[1024];
  int n = KVGetErrorText(0, text, sizeof text);
  return n > 0 ? std::string(text) : std::string();
}

std::string DefinitionPath(const std::string& arg) {
  struct stat st;
  // Only an existing directory gets korvala.ddf appended, with a '/' added when missing: "db" and
  // "db/" both give "db/korvala.ddf"; any other path, existing or not, is returned unchanged.
  if (::stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return (arg.empty() || arg.back() == '/' ? arg : arg + "/") + "korvala.ddf";
  return arg;
}

std::string RecordToLine(const std::string& record) {
  return kv::Escape(record, 0);
}

bool LineToRecord(const std::string& line, std::string* record) {
  return kv::Unescape(line, record);
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    // The high nibble comes first, so byte 0x3A gives "3A".
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

}  // namespace rz::tools
