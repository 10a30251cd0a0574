// Reading definition files: sections, table attributes, column lines and file
// layouts, each checked as it is read so that an error names its line.
#include "kvlio/definitions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

#include "kvlio/file_layout.h"
#include "platform/text.h"

namespace rz::kv {
namespace {

// One word or quoted string of a value. quoted tells a quoted "unique" or segment apart from the
// bare keyword.
struct Token {
  std::string text;
  bool quoted = false;
};

// Strips blanks, tabs and carriage returns from both ends. A string of only those gives an empty
// string.
std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Compares case-insensitively, as section kinds, boolean words and keywords are matched.
bool SameName(const std::string& a, const std::string& b) {
  return CompareNoCase(a.c_str(), b.c_str()) == 0;
}

// The key of a table name in the lookup maps: its bytes upper-cased, so that
// names compare as CompareNoCase compares them.
std::string NameKey(const std::string& name) {
  std::string key = name;
  // Upper-casing every byte makes "Orders" and "ORDERS" the same map key, matching SameName.
  for (char& c : key) c = static_cast<char>(UpperCase(static_cast<unsigned char>(c)));
  return key;
}

// Finds a name through its upper-cased key and returns a pointer into items, or null when absent.
// The pointer stays valid only until items grows.
template <typename T>
const T* Lookup(const std::unordered_map<std::string, std::size_t>& index,
                const std::vector<T>& items, const std::string& name) {
  auto it = index.find(NameKey(name));
  return it == index.end() ? nullptr : &items[it->second];
}

// Returns the value 0 to 15 of a hex digit in either case, or -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a value into blank-separated words and quoted strings; a ';' after a
// blank, outside quotes, starts a comment.
bool Tokenize(const std::string& s, std::vector<Token>* out, std::string* error) {
  out->clear();
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    // Commas count as blanks, so "1, 2" and "1 2" give the same two tokens. A bare comma can only
    // appear inside quotes.
    if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
      ++i;
      continue;
    }
    // A ';' ends the value only where a token would start. Inside a word, as in a;b, it stays part
    // of the word.
    if (c == ';') break;
    Token t;
    if (c == '"') {
      std::size_t j = i + 1;
      std::string raw;
      while (j < s.size() && s[j] != '"') {
        // An escaped character is kept with its backslash, so \" does not close the string.
        // Unescape decodes the pair afterwards.
        if (s[j] == '\\' && j + 1 < s.size()) raw.push_back(s[j++]);
        raw.push_back(s[j++]);
      }
      if (j >= s.size()) {
        *error = "unterminated quoted text";
        return false;
      }
      if (!Unescape(raw, &t.text)) {
        *error = "bad escape in quoted text";
        return false;
      }
      t.quoted = true;
      // Scanning resumes right after the closing quote, so "ab"cd gives two tokens.
      i = j + 1;
    } else {
      std::size_t j = i;
      while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r' && s[j] != ',') ++j;
      t.text = s.substr(i, j - i);
      i = j;
    }
    out->push_back(std::move(t));
  }
  return true;
}

// Base 0 accepts decimal, 0x hex and leading-zero octal. For example, "0x10" gives 16, while "08"
// fails because the whole text must be consumed. Values outside min to max fail, and *value is
// unchanged on failure.
bool ParseInt(const std::string& s, long min, long max, long* value) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 0);
  if (errno || *end != '\0' || v < min || v > max) return false;
  *value = v;
  return true;
}

bool ParseBool(const std::string& s, bool* value) {
  static const char* yes[] = {"yes", "true", "on", "1"};
  static const char* no[] = {"no", "false", "off", "0"};
  for (const char* y : yes)
    if (SameName(s, y)) return *value = true, true;
  for (const char* n : no)
    if (SameName(s, n)) return *value = false, true;
  return false;
}

// Copies text into a fixed buffer of N bytes with its terminator. It fails when text needs N or
// more bytes or holds a NUL, which would cut the stored string.
template <std::size_t N>
bool CopyText(char (&dest)[N], const std::string& text) {
  if (text.size() >= N || text.find('\0') != std::string::npos) return false;
  std::memcpy(dest, text.data(), text.size());
  dest[text.size()] = '\0';
  return true;
}

// Reads a definition file line by line into out. Each section fills the last table, column list or
// layout it added, and a section is checked as a whole when the next one starts or the text ends.
// line_ and error_ hold the position and text of the first error, which stops parsing.
class Parser {
 public:
  Parser(const std::string& path, Definitions* out) : path_(path), out_(out) {}

  bool Run(const std::string& text, std::string* message) {
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
      ++line_;
      std::string s = Trim(raw);
      // Only whole lines can be comments here. Within a value, ';' is handled by Tokenize.
      if (s.empty() || s[0] == ';' || s[0] == '#') continue;
      bool ok = s[0] == '[' ? Section(s) : Entry(s);
      if (!ok) return Report(message);
    }
    // The last section has no following header, so it is checked here.
    if (!FinishSection()) return Report(message);
    for (const auto& layout : out_->layouts) {
      if (!out_->FindTable(layout.table)) {
        // The error is reported at the layout's header line, not the file's last line.
        line_ = layout.line;
        error_ = "layout for table '" + layout.table + "', which this file does not define";
        return Report(message);
      }
    }
    return true;
  }

 private:
  enum class Kind { kNone, kTable, kColumns, kLayout };

  // Formats the message as path:line: text, the error form a caller shows.
  bool Report(std::string* message) {
    *message = path_ + ":" + std::to_string(line_) + ": " + error_;
    return false;
  }
  bool Fail(std::string text) {
    error_ = std::move(text);
    return false;
  }

  bool Section(const std::string& s) {
    // The previous section is validated before a new one starts, so its errors are still reported.
    if (!FinishSection()) return false;
    if (s.back() != ']') return Fail("section header must end with ']'");
    // For example, "[table Orders]" gives kind "table" and name "Orders". Kind words match in any
    // case.
    std::string inner = Trim(s.substr(1, s.size() - 2));
    std::size_t blank = inner.find_first_of(" \t");
    std::string kind = inner.substr(0, blank);
    std::string name = blank == std::string::npos ? "" : Trim(inner.substr(blank));
    if (name.empty()) return Fail("section '" + inner + "' needs a table name");
    if (name.size() >= 64) return Fail("table name longer than 63 characters");
    if (SameName(kind, "table")) {
      if (out_->FindTable(name)) return Fail("table '" + name + "' is defined twice");
      kind_ = Kind::kTable;
      // The index gets the item's position before the push, which equals size() at that moment.
      out_->tableIndex.emplace(NameKey(name), out_->tables.size());
      out_->tables.push_back(TableDefinition{});
      out_->tables.back().name = name;
      out_->tables.back().line = line_;
    } else if (SameName(kind, "columns")) {
      if (out_->FindColumns(name)) return Fail("columns of '" + name + "' are defined twice");
      kind_ = Kind::kColumns;
      out_->columnsIndex.emplace(NameKey(name), out_->columnLists.size());
      out_->columnLists.push_back(ColumnList{name, {}, line_});
    } else if (SameName(kind, "layout")) {
      if (out_->FindLayout(name)) return Fail("layout of '" + name + "' is defined twice");
      kind_ = Kind::kLayout;
      out_->layoutIndex.emplace(NameKey(name), out_->layouts.size());
      out_->layouts.push_back(LayoutDefinition{});
      out_->layouts.back().table = name;
      out_->layouts.back().line = line_;
      // The flags recording whether attributes were given, and the per-key uniqueness words,
      // belong to one layout, so each layout header resets them.
      typeSet_ = flagsSet_ = separatorSet_ = false;
      keyFlags_.clear();
    } else {
      return Fail("unknown section kind '" + kind + "' (table, columns or layout)");
    }
    return true;
  }

  bool Entry(const std::string& s) {
    // Splitting at the first '=' leaves any later '=' in the value.
    std::size_t eq = s.find('=');
    if (eq == std::string::npos) return Fail("expected 'name = value'");
    std::string key = Trim(s.substr(0, eq));
    std::string value = Trim(s.substr(eq + 1));
    if (key.empty()) return Fail("missing name before '='");
    switch (kind_) {
      case Kind::kNone:
        return Fail("entry outside a section");
      case Kind::kTable:
        return TableEntry(key, value);
      case Kind::kColumns:
        return ColumnEntry(key, value);
      case Kind::kLayout:
        return LayoutEntry(key, value);
    }
    // Reached only if kind_ held a value outside the enum.
    return false;
  }

  // A single value: one word or one quoted text.
  bool SingleValue(const std::string& key, const std::string& value, std::string* out) {
    std::vector<Token> tokens;
    if (!Tokenize(value, &tokens, &error_)) return false;
    if (tokens.size() != 1) return Fail("'" + key + "' takes one value");
    *out = tokens[0].text;
    return true;
  }

  bool TableEntry(const std::string& key, const std::string& value) {
    TableDefinition& t = out_->tables.back();
    std::string v;
    // Attribute names here are matched exactly and case-sensitively, unlike section kinds.
    if (key == "record") {
      // An inline record may hold separators, blanks and commas: quoted only.
      std::vector<Token> tokens;
      if (!Tokenize(value, &tokens, &error_)) return false;
      if (tokens.size() != 1 || !tokens[0].quoted) return Fail("'record' takes one quoted text");
      // The length is checked after unescaping, so it counts stored bytes, not source characters.
      if (tokens[0].text.size() > kKvInlineRecordSize)
        return Fail("inline record longer than 2048 bytes");
      t.record = tokens[0].text;
      t.hasRecord = true;
      return true;
    }
    if (!SingleValue(key, value, &v)) return false;
    // Repeating an attribute overwrites the earlier value.
    if (key == "file") {
      if (v.size() >= 260) return Fail("file path longer than 259 characters");
      t.file = v;
    } else if (key == "dictionary") {
      if (v.size() >= 260) return Fail("dictionary path longer than 259 characters");
      t.dictionary = v;
    } else if (key == "trim" || key == "sorted") {
      bool b;
      if (!ParseBool(v, &b)) return Fail("'" + key + "' must be yes or no");
      (key == "trim" ? t.trim : t.sorted) = b;
    } else if (key == "flags") {
      long n;
      if (!ParseInt(v, 0, 0x7FFFFFFF, &n)) return Fail("'flags' must be a number");
      t.flags = static_cast<int>(n);
    } else {
      return Fail("unknown table attribute '" + key +
                  "' (file, dictionary, trim, sorted, flags, record)");
    }
    return true;
  }

  // Parses a column line such as "Amount = N 10.2 @1:0 format "#,##0.00"": type, length with
  // optional decimals, position, then attribute pairs. The entry is added only when every part
  // passes.
  bool ColumnEntry(const std::string& name, const std::string& value) {
    KvColumnEntry c{};
    if (!CopyText(c.name, name)) return Fail("column name longer than 63 characters");
    std::vector<Token> t;
    if (!Tokenize(value, &t, &error_)) return false;
    if (t.size() < 3) return Fail("column '" + name + "': expected TYPE LENGTH @FIELD:OFFSET");
    // Type and subtype.
    const std::string& type = t[0].text;
    // The type is one letter, or a letter, '/' and a subtype letter, such as "N/Z". Both letters
    // are stored upper-cased.
    if (type.empty() || std::strchr("SNDLBUPR", UpperCase(type[0])) == nullptr ||
        !(type.size() == 1 || (type.size() == 3 && type[1] == '/')))
      return Fail("column '" + name +
                  "': type must be S, N, D, L, B, U, P or R, optionally /SUBTYPE");
    c.type = static_cast<char>(UpperCase(type[0]));
    if (type.size() == 3) c.subtype = static_cast<char>(UpperCase(type[2]));
    // Length and decimals.
    std::string len = t[1].text, dec;
    // "10.2" gives length 10 and decimals 2, and decimals may not exceed the length.
    if (std::size_t dot = len.find('.'); dot != std::string::npos) {
      dec = len.substr(dot + 1);
      len = len.substr(0, dot);
    }
    long length, decimals = 0;
    if (!ParseInt(len, 1, kKvMaxRecordLength, &length))
      return Fail("column '" + name + "': length must be a number from 1");
    if (!dec.empty() && !ParseInt(dec, 0, length, &decimals))
      return Fail("column '" + name + "': decimals must be a number up to the length");
    c.length = static_cast<std::int32_t>(length);
    c.decimals = static_cast<std::int32_t>(decimals);
    // Position.
    std::size_t next = 2;
    std::string pos = t[2].text;
    // The position is written either as two tokens, "at 1:0", or as one, "@1:0". A trailing "at"
    // with nothing after it fails.
    if (pos == "at" && t.size() > 3) {
      pos = t[3].text;
      next = 4;
    } else if (!pos.empty() && pos[0] == '@') {
      pos = pos.substr(1);
      next = 3;
    } else {
      return Fail("column '" + name + "': expected the position @FIELD:OFFSET");
    }
    std::size_t colon = pos.find(':');
    long field, offset;
    // The field may be negative, down to -255, while the offset starts at 0.
    if (colon == std::string::npos || !ParseInt(pos.substr(0, colon), -255, 255, &field) ||
        !ParseInt(pos.substr(colon + 1), 0, kKvMaxRecordLength, &offset))
      return Fail("column '" + name + "': position must be FIELD:OFFSET");
    c.field = static_cast<std::int32_t>(field);
    c.offset = static_cast<std::int32_t>(offset);
    // The position is stored in canonical decimal form, so "@0x1:00" is kept as "1:0".
    std::snprintf(c.position, sizeof c.position, "%ld:%ld", field, offset);
    // Attributes.
    while (next < t.size()) {
      const std::string attr = t[next].text;
      // need(n) is true when n more tokens follow the attribute, so an attribute at the end of the
      // line is caught before it is read.
      auto need = [&](std::size_t n) { return next + n < t.size(); };
      if (attr == "filter") {
        if (!need(2)) return Fail("column '" + name + "': filter needs an operator and a value");
        const std::string& op = t[next + 1].text;
        if (op != "<" && op != "=" && op != ">")
          return Fail("column '" + name + "': filter operator must be <, = or >");
        // Only the first character of the operator is stored, since each allowed operator is one
        // character.
        c.filterOp = op[0];
        if (!CopyText(c.filterValue, t[next + 2].text))
          return Fail("column '" + name + "': filter value longer than 63 bytes");
        next += 3;
        continue;
      }
      if (!need(1)) return Fail("column '" + name + "': '" + attr + "' needs a value");
      const std::string& v = t[next + 1].text;
      bool ok = true;
      long n;
      if (attr == "note") {
        ok = CopyText(c.note, v);
        // Giving a note also sets kKvColFlagNote. It is ORed in, so it combines with any flags
        // attribute.
        c.flags |= kKvColFlagNote;
      } else if (attr == "format") {
        ok = CopyText(c.format, v);
      } else if (attr == "mask") {
        ok = CopyText(c.mask, v);
      } else if (attr == "alias") {
        ok = CopyText(c.alias, v) && v.size() < 64;
      } else if (attr == "flags") {
        if (!ParseInt(v, 0, 0x7FFFFFFF, &n))
          return Fail("column '" + name + "': flags must be a number");
        c.flags |= static_cast<std::int32_t>(n);
      } else if (attr == "attr") {
        if (!ParseInt(v, 0, 255, &n)) return Fail("column '" + name + "': attr must be 0-255");
        c.attribute = static_cast<char>(n);
      } else {
        return Fail("column '" + name + "': unknown attribute '" + attr +
                    "' (note, format, mask, alias, filter, flags, attr)");
      }
      if (!ok) return Fail("column '" + name + "': " + attr + " text too long");
      next += 2;
    }
    std::vector<KvColumnEntry>& columns = out_->columnLists.back().columns;
    // The limit is checked before adding, so a list holds at most kMaxColumns entries.
    if (columns.size() >= kMaxColumns)
      return Fail("table '" + out_->columnLists.back().table + "' has more than " +
                  std::to_string(kMaxColumns) + " columns");
    columns.push_back(c);
    return true;
  }

  bool LayoutEntry(const std::string& key, const std::string& value) {
    LayoutDefinition& l = out_->layouts.back();
    std::vector<Token> t;
    if (!Tokenize(value, &t, &error_)) return false;
    long n;
    // Setting type or flags marks them as given, so FinishSection does not replace them with
    // defaults.
    if (key == "type" || key == "flags") {
      if (t.size() != 1 || !ParseInt(t[0].text, 0, 0x7FFFFFFF, &n))
        return Fail("'" + key + "' must be a number");
      (key == "type" ? l.info.fileType : l.info.flags) = static_cast<std::int32_t>(n);
      (key == "type" ? typeSet_ : flagsSet_) = true;
    } else if (key == "separator") {
      if (t.size() != 1) return Fail("'separator' takes one value");
      separatorSet_ = true;
      const std::string& v = t[0].text;
      // One character is taken literally, so "9" means the character '9', not byte 9. A comma
      // cannot be a bare token, so it is written "comma" or quoted as ",".
      if (v.size() == 1) {
        l.info.separator = static_cast<unsigned char>(v[0]);
      } else if (SameName(v, "tab")) {
        l.info.separator = '\t';
      } else if (SameName(v, "space")) {
        l.info.separator = ' ';
      } else if (SameName(v, "comma")) {
        l.info.separator = ',';
      } else if (ParseInt(v, 0, 255, &n)) {
        l.info.separator = static_cast<std::int32_t>(n);
      } else {
        return Fail("'separator' must be one character, tab, space, comma or a byte value");
      }
    } else if (key == "password") {
      if (t.size() != 1) return Fail("'password' takes one value");
      l.password = t[0].text;
    } else if (key == "key") {
      return KeyEntry(t);
    } else {
      return Fail("unknown layout attribute '" + key + "' (type, flags, separator, password, key)");
    }
    return true;
  }

  // key = [NAME] [unique|dup] FIELD:OFFSET:LENGTH[:desc] ...
  bool KeyEntry(const std::vector<Token>& t) {
    LayoutDefinition& l = out_->layouts.back();
    KvKeyDesc key{};
    int keyNo = static_cast<int>(l.keys.size());
    int flags = 0;
    bool named = false;
    for (const Token& tok : t) {
      const std::string& w = tok.text;
      // Any unquoted word with two or more colons is a segment. For example, "1:0:8:desc" splits
      // into 1, 0, 8 and desc, and "ext" in place of the field names the external field.
      if (!tok.quoted && std::count(w.begin(), w.end(), ':') >= 2) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t p; (p = w.find(':', start)) != std::string::npos; start = p + 1)
          parts.push_back(w.substr(start, p - start));
        parts.push_back(w.substr(start));
        KvSegmentDesc seg{};
        long field, offset, length;
        if (SameName(parts[0], "ext")) {
          field = kKvExternalField;
        } else if (!ParseInt(parts[0], 0, 255, &field)) {
          return Fail("segment '" + w + "': field must be a number or ext");
        }
        if (parts.size() > 4 || !ParseInt(parts[1], 0, kKvMaxRecordLength, &offset) ||
            !ParseInt(parts[2], 1, kKvMaxSegmentLength, &length))
          return Fail("segment '" + w + "': expected FIELD:OFFSET:LENGTH[:desc], length 1-127");
        bool desc = false;
        if (parts.size() == 4) {
          if (SameName(parts[3], "desc"))
            desc = true;
          else if (!SameName(parts[3], "asc"))
            return Fail("segment '" + w + "': direction must be asc or desc");
        }
        // The descending marker is ORed into the length byte beside the length itself.
        seg.length = static_cast<std::uint8_t>(length | (desc ? kKvSegDescending : 0));
        seg.field = static_cast<std::int32_t>(field);
        seg.offset = static_cast<std::int32_t>(offset);
        l.segments.push_back(seg);
        ++key.segmentCount;
      } else if (!tok.quoted && SameName(w, "unique")) {
        // Key 0 stores kKvSegDuplicates only when marked dup, and other keys store kKvSegUnique
        // only when marked unique. The opposite word leaves 0, and the last word given wins.
        flags = keyNo == 0 ? 0 : kKvSegUnique;
      } else if (!tok.quoted && SameName(w, "dup")) {
        flags = keyNo == 0 ? kKvSegDuplicates : 0;
      } else if (!named && key.segmentCount == 0) {
        if (!CopyText(key.name, w)) return Fail("key name longer than 26 characters");
        named = true;
      } else {
        return Fail("key: unexpected '" + w + "'");
      }
    }
    if (key.segmentCount == 0) return Fail("key needs at least one FIELD:OFFSET:LENGTH segment");
    l.keys.push_back(key);
    keyFlags_.push_back(flags);
    return true;
  }

  // Checks the section just ended and fills in what its entries left open. kind_ returns to none
  // only on success.
  bool FinishSection() {
    if (kind_ == Kind::kTable) {
      const TableDefinition& t = out_->tables.back();
      if (t.file.empty() && !t.hasRecord) {
        line_ = t.line;
        return Fail("table '" + t.name + "' needs a file (or an inline record)");
      }
    } else if (kind_ == Kind::kLayout) {
      LayoutDefinition& l = out_->layouts.back();
      if (l.keys.empty()) {
        line_ = l.line;
        return Fail("layout of '" + l.table + "' has no key");
      }
      // Uniqueness words become the segment flags the file stores.
      int seg = 0;
      // Walks the flat segment list in key order. For example, keys of 2 and 1 segments give
      // segments 0 and 1 the flags of key 0 and segment 2 those of key 1.
      for (std::size_t k = 0; k < l.keys.size(); ++k)
        for (int s = 0; s < l.keys[k].segmentCount; ++s) l.segments[seg++].flags = keyFlags_[k];
      // Whether the file is external is decided by the first segment of the first key alone.
      bool external = l.segments[0].field == kKvExternalField;
      if (!typeSet_) l.info.fileType = external ? kKvFileTypeExternal : kKvFileTypeKeyed;
      if (!flagsSet_) l.info.flags = external ? 0 : kKvFileKeyInData;
      if (!separatorSet_) l.info.separator = kKvDefaultSeparator;
      l.info.keyCount = static_cast<std::int32_t>(l.keys.size());
      l.info.segmentCount = static_cast<std::int32_t>(l.segments.size());
      FileLayout probe;
      int code;
      std::string why;
      // The layout is built once only to validate it, and probe is discarded. The reason from
      // LayoutFromBlocks is reported at the header line.
      if (!LayoutFromBlocks(l.info, l.keys.data(), l.segments.data(), &probe, &code, &why)) {
        line_ = l.line;
        return Fail("layout of '" + l.table + "': " + why);
      }
    }
    kind_ = Kind::kNone;
    return true;
  }

  std::string path_;
  Definitions* out_;
  int line_ = 0;
  std::string error_;
  Kind kind_ = Kind::kNone;
  bool typeSet_ = false, flagsSet_ = false, separatorSet_ = false;
  std::vector<int> keyFlags_;
};

}  // namespace

// All three finders match names case-insensitively through the upper-cased index keys.
const TableDefinition* Definitions::FindTable(const std::string& name) const {
  return Lookup(tableIndex, tables, name);
}

const ColumnList* Definitions::FindColumns(const std::string& name) const {
  return Lookup(columnsIndex, columnLists, name);
}

const LayoutDefinition* Definitions::FindLayout(const std::string& name) const {
  return Lookup(layoutIndex, layouts, name);
}

bool Unescape(const std::string& text, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case '\\':
        out->push_back('\\');
        break;
      case '"':
        out->push_back('"');
        break;
      case '\'':
        out->push_back('\'');
        break;
      case 't':
        out->push_back('\t');
        break;
      case 'n':
        out->push_back('\n');
        break;
      case 'r':
        out->push_back('\r');
        break;
      case '0':
        out->push_back('\0');
        break;
      case 'x': {
        int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// Writes bytes in the form Unescape reads. Backslashes and the quote character are escaped, and
// other control or non-ASCII bytes become \xHH, a NUL becoming \x00. Decoding gives the bytes back
// when quote is 0, '"' or '\''.
std::string Escape(const std::string& bytes, char quote) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\\' || (quote && c == static_cast<unsigned char>(quote))) {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c >= 0x7F) {
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

bool ParseDefinitions(const std::string& path, const std::string& text, Definitions* out,
                      std::string* message) {
  // Parsing goes into a local object, so *out is unchanged when the text has an error.
  Definitions defs;
  defs.path = path;
  Parser parser(path, &defs);
  if (!parser.Run(text, message)) return false;
  *out = std::move(defs);
  return true;
}

int LoadDefinitions(const std::string& path, Definitions* out, std::string* message) {
  // Opened without blocking (a named pipe would wait for a writer for ever)
  // and read only when it is a regular file of a sensible size.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    int err = errno;
    *message = "cannot read '" + path + "': " + std::strerror(err);
    return err == ENOENT ? kKvErrNoFile : kKvErrCannotOpen;
  }
  // Closes the descriptor on every return below, the error paths included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *message = "cannot read '" + path + "': not a regular file";
    return kKvErrCannotOpen;
  }
  // A file known to exceed the cap is refused before any reading.
  if (static_cast<std::uint64_t>(st.st_size) > kMaxDefinitionBytes) {
    *message = "cannot read '" + path + "': larger than " +
               std::to_string(kMaxDefinitionBytes >> 20) + " MB";
    return kKvErrTableSize;
  }
  try {
    std::string text;
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      // A read interrupted by a signal is retried rather than reported.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int err = errno;
        *message = "cannot read '" + path + "': " + std::strerror(err);
        return kKvErrCannotOpen;
      }
      if (n == 0) break;
      // The file may grow while it is read: the cap holds all the same.
      if (text.size() + static_cast<std::size_t>(n) > kMaxDefinitionBytes) {
        *message = "cannot read '" + path + "': larger than " +
                   std::to_string(kMaxDefinitionBytes >> 20) + " MB";
        return kKvErrTableSize;
      }
      text.append(buffer, static_cast<std::size_t>(n));
    }
    // A parse error returns kKvErrBadBuffer, with *message naming the line.
    return ParseDefinitions(path, text, out, message) ? 0 : kKvErrBadBuffer;
  } catch (const std::bad_alloc&) {
    *message = "cannot read '" + path + "': out of memory";
    return kKvErrMemory;
  }
}

}  // namespace rz::kv
