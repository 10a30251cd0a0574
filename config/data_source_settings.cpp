// Reading, parsing, completing and writing data source settings. Every key has
// one entry in the key table below, so that reading a section, parsing a string,
// writing the section and building the completed connection string all agree on
// names, fields and sizes.
#include "config/data_source_settings.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include <sql.h>

#include "config/debug_log.h"
#include "config/installer.h"
#include "platform/text.h"

namespace rz {
namespace {

// A text key: its name and where its field lies in the record (an offset keeps
// the table plain data).
struct TextField {
  const char* name;
  std::size_t offset;
  std::size_t size;
  bool logon;               // UID and PWD: SQLConnect's arguments win over the section
  const char* readDefault;  // what SQLConnect reads when the section lacks the key
};

#define RZ_FIELD(name, member, logon, readDefault)                                         \
  TextField {                                                                              \
    name, offsetof(DataSourceSettings, member), sizeof(DataSourceSettings::member), logon, \
        readDefault                                                                        \
  }

// Text keys in the order they are written to a section. Reading a section takes
// them in this order too, and the completed connection string lists the logon
// keys first and then the others in this order.
constexpr TextField kTextKeys[] = {
    RZ_FIELD("Description", description, false, ""),
    RZ_FIELD("Directory", directory, false, ""),
    RZ_FIELD("IniFile", iniFile, false, ""),
    RZ_FIELD("Prefix", prefix, false, ""),
    RZ_FIELD("ViewDLL", viewDll, false, ""),
    RZ_FIELD("Company", company, false, "."),
    RZ_FIELD("UID", userId, true, ""),
    RZ_FIELD("PWD", password, true, ""),
    RZ_FIELD("SID", sid, false, ""),
    RZ_FIELD("LogFile", logFile, false, ""),
    RZ_FIELD("RemoteKVKIOHost", remoteHost, false, ""),
    RZ_FIELD("RemoteKVKIOPort", remotePort, false, ""),
    RZ_FIELD("Charset", charset, false, ""),
};

// The driver description, a key of connection strings and attribute lists only.
constexpr TextField kDriverKey = RZ_FIELD("DRIVER", driverName, false, "");

struct NumberField {
  const char* name;
  std::int32_t DataSourceSettings::*field;
  bool isFlag;  // flags are on when their text starts with "1"; CacheSize is a number
};

// Numeric keys in the order they are written to a section, which is also their
// order in the completed connection string.
constexpr NumberField kWrittenNumbers[] = {
    {"Compression", &DataSourceSettings::compression, true},
    {"CacheSize", &DataSourceSettings::cacheSize, false},
    {"Debug", &DataSourceSettings::debug, true},
    {"DirtyReads", &DataSourceSettings::dirtyReads, true},
    {"BurstMode", &DataSourceSettings::burstMode, true},
    {"KeyRestrict", &DataSourceSettings::keyRestrict, true},
    {"EnforceDouble", &DataSourceSettings::enforceDouble, true},
    {"EnforceNULLDate", &DataSourceSettings::enforceNullDate, true},
    {"StripTrailingSpaces", &DataSourceSettings::stripTrailingSpaces, true},
    {"SILENT", &DataSourceSettings::silent, true},
};

char* FieldOf(DataSourceSettings* settings, const TextField& f) {
  return reinterpret_cast<char*>(settings) + f.offset;
}
const char* FieldOf(const DataSourceSettings& settings, const TextField& f) {
  return reinterpret_cast<const char*>(&settings) + f.offset;
}

// Values read from a section go through a buffer larger than every field, so
// that a value too long for its field is seen as such rather than cut.
constexpr std::size_t kSectionValueSize = 4096;

// Length of an ODBC argument: SQL_NTS runs to the zero, other negatives are 0.
std::size_t ArgumentLength(const char* text, int length) {
  if (!text) return 0;
  if (length == SQL_NTS) return std::strlen(text);
  if (length < 0) return 0;
  return strnlen(text, static_cast<std::size_t>(length));
}

// Stores a value into a field of `size` bytes. A value that does not fit is
// refused: the record notes the key (the first one only) and the debug log the
// lengths, and the field is left as it was.
bool StoreText(DataSourceSettings* settings, const char* key, char* field, std::size_t size,
               std::string_view value) {
  if (value.size() > size - 1) {
    if (!settings->tooLongKey) {
      settings->tooLongKey = key;
      settings->tooLongLimit = static_cast<std::uint16_t>(size - 1);
    }
    DebugLogF("Data source setting %s refused: %zu characters, at most %zu allowed", key,
              value.size(), size - 1);
    return false;
  }
  if (!value.empty()) std::memcpy(field, value.data(), value.size());
  field[value.size()] = '\0';
  return true;
}

bool StoreText(DataSourceSettings* settings, const TextField& f, std::string_view value) {
  return StoreText(settings, f.name, FieldOf(settings, f), f.size, value);
}

// The data source's value for a key, or the default when the key is missing or
// the installer library cannot be loaded. An empty name reads nothing: the
// installer would answer it with another section's value.
std::string ReadSectionValue(const char* section, const char* key, const char* defaultValue) {
  if (!section[0]) return defaultValue;
  std::vector<char> buffer(kSectionValueSize);
  if (InstallerGetString(section, key, defaultValue, buffer.data(), static_cast<int>(buffer.size()),
                         kOdbcIni) < 0)
    return defaultValue;
  return buffer.data();
}

// Decimal value of the leading digits of a text; none gives 0.
std::int32_t LeadingNumber(std::string_view text) {
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t FlagOrNumber(const NumberField& f, std::string_view text) {
  return f.isFlag ? (!text.empty() && text[0] == '1' ? 1 : 0) : LeadingNumber(text);
}

bool IsKey(const char* name, std::string_view key) {
  return std::strlen(name) == key.size() && CompareNoCaseN(name, key.data(), key.size()) == 0;
}

const NumberField* FindNumber(std::string_view key) {
  for (const auto& f : kWrittenNumbers)
    if (IsKey(f.name, key)) return &f;
  return nullptr;
}

const TextField* FindText(std::string_view key) {
  if (IsKey(kDriverKey.name, key)) return &kDriverKey;
  for (const auto& f : kTextKeys)
    if (IsKey(f.name, key)) return &f;
  return nullptr;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// One element of a connection string or attribute list.
struct Element {
  std::string_view key;
  std::string value;
};

enum class ElementKind : std::uint8_t {
  kPair,     // key and value
  kSkipped,  // no "=": ignored
  kInvalid,  // empty key, unclosed brace, or text after a closing brace
};

// Reads the element that starts at `p` and ends at the next unbraced
// `separator` or at `end`; *next is where the element after it starts. Blanks
// around the key and around "=" are dropped, and so are trailing blanks of an
// unbraced value. A value that starts with "{" runs to the matching "}" (a "}}"
// inside stands for one "}"), separators included.
ElementKind ReadElement(const char* p, const char* end, char separator, Element* element,
                        const char** next) {
  const char* keyStart = p;
  while (p < end && *p != '=' && *p != separator) ++p;
  if (p == end || *p == separator) {
    *next = p < end ? p + 1 : end;
    return ElementKind::kSkipped;
  }
  const char* keyEnd = p;
  while (keyStart < keyEnd && IsBlank(*keyStart)) ++keyStart;
  while (keyEnd > keyStart && IsBlank(keyEnd[-1])) --keyEnd;
  if (keyStart == keyEnd) return ElementKind::kInvalid;
  element->key = std::string_view(keyStart, static_cast<std::size_t>(keyEnd - keyStart));

  ++p;  // past "="
  while (p < end && IsBlank(*p)) ++p;
  element->value.clear();
  if (p < end && *p == '{') {
    for (++p;; ++p) {
      if (p == end) return ElementKind::kInvalid;  // no closing brace
      if (*p == '}') {
        if (p + 1 < end && p[1] == '}') {
          element->value += '}';
          ++p;
          continue;
        }
        break;
      }
      element->value += *p;
    }
    ++p;  // past the closing brace
    while (p < end && IsBlank(*p)) ++p;
    if (p < end && *p != separator) return ElementKind::kInvalid;
  } else {
    const char* valueStart = p;
    while (p < end && *p != separator) ++p;
    const char* valueEnd = p;
    while (valueEnd > valueStart && IsBlank(valueEnd[-1])) --valueEnd;
    element->value.assign(valueStart, valueEnd);
  }
  *next = p < end ? p + 1 : end;
  return ElementKind::kPair;
}

// Takes one key and value into the record; false when the value is too long
// for its field.
bool TakeElement(DataSourceSettings* settings, const Element& element) {
  if (IsKey("DSN", element.key)) {
    return StoreText(settings, "DSN", settings->requestedName, sizeof settings->requestedName,
                     element.value) &&
           StoreText(settings, "DSN", settings->dataSourceName, sizeof settings->dataSourceName,
                     element.value);
  }
  if (const TextField* t = FindText(element.key)) return StoreText(settings, *t, element.value);
  if (const NumberField* n = FindNumber(element.key))
    settings->*(n->field) = FlagOrNumber(*n, element.value);
  return true;
}

// Reads every element of a connection string (elements end at ";") or an
// attribute list (elements end at a zero, the list at an empty element).
// False for an invalid element or a value too long for its field.
bool TakeAllElements(DataSourceSettings* settings, const char* attributes, bool attributeList) {
  Element element;
  const char* next = nullptr;
  if (!attributeList) {
    const char* end = attributes + std::strlen(attributes);
    for (const char* p = attributes; p < end; p = next) {
      const ElementKind kind = ReadElement(p, end, ';', &element, &next);
      if (kind == ElementKind::kInvalid) return false;
      if (kind == ElementKind::kPair && !TakeElement(settings, element)) return false;
    }
    return true;
  }
  for (const char* p = attributes; *p; p += std::strlen(p) + 1) {
    const char* end = p + std::strlen(p);
    const ElementKind kind = ReadElement(p, end, '\0', &element, &next);
    if (kind == ElementKind::kInvalid) return false;
    if (kind == ElementKind::kPair && !TakeElement(settings, element)) return false;
  }
  return true;
}

// Fills still-empty text fields and still-unset numbers from a section; false
// when a section value is too long for its field.
bool CompleteFromSection(DataSourceSettings* settings, const char* section) {
  auto complete = [&](const TextField& t) {
    if (FieldOf(settings, t)[0]) return true;
    return StoreText(settings, t, ReadSectionValue(section, t.name, ""));
  };
  if (!complete(kDriverKey)) return false;
  for (const auto& t : kTextKeys)
    if (!complete(t)) return false;
  for (const auto& n : kWrittenNumbers) {
    if (settings->*(n.field) != -1) continue;
    settings->*(n.field) = FlagOrNumber(n, ReadSectionValue(section, n.name, "0"));
  }
  return true;
}

void UnsetNumbersToZero(DataSourceSettings* settings) {
  for (const auto& n : kWrittenNumbers)
    if (settings->*(n.field) == -1) settings->*(n.field) = 0;
}

bool SectionHasDriver(const char* section) {
  char driver[256] = {};
  return InstallerGetString(section, "DRIVER", "", driver, sizeof driver, kOdbcIni) > 0 &&
         driver[0] != '\0';
}

// False when a value to be written to a section holds a line break: the
// section file is line-based, and the rest of the value would be read as keys
// or sections of their own.
bool FitsOneLine(const DataSourceSettings& settings) {
  const auto oneLine = [](const char* name, const char* value) {
    if (!std::strpbrk(value, "\r\n")) return true;
    DebugLogF("Data source setting %s refused: it holds a line break", name);
    return false;
  };
  if (!oneLine("DSN", settings.dataSourceName) ||
      !oneLine(kDriverKey.name, FieldOf(settings, kDriverKey)))
    return false;
  for (const auto& t : kTextKeys)
    if (!oneLine(t.name, FieldOf(settings, t))) return false;
  return true;
}

// Makes room for a data source of this name: an existing one is replaced (with
// no window there is no one to ask).
bool ReplaceExisting(const char* name) {
  if (!SectionHasDriver(name)) return true;
  return InstallerRemoveDsn(name);
}

// A value as the completed connection string writes it: braced (with "}"
// doubled) when it would not read back the same unbraced.
void AppendValue(std::string* out, const char* value) {
  const std::size_t n = std::strlen(value);
  const bool braced = n > 0 && (std::strchr(value, ';') || value[0] == '{' || IsBlank(value[0]) ||
                                IsBlank(value[n - 1]));
  if (!braced) {
    out->append(value, n);
    return;
  }
  *out += '{';
  for (const char* c = value; *c; ++c) {
    *out += *c;
    if (*c == '}') *out += '}';
  }
  *out += '}';
}

}  // namespace

bool ReadDataSource(DataSourceSettings* settings, const char* dsn, int dsnLength, const char* uid,
                    int uidLength, const char* pwd, int pwdLength) {
  settings->request = kRequestConnect;
  settings->tooLongKey = nullptr;
  const std::string_view name(dsn ? dsn : "", ArgumentLength(dsn, dsnLength));
  if (!StoreText(settings, "DSN", settings->dataSourceName, sizeof settings->dataSourceName, name))
    return false;
  std::memcpy(settings->requestedName, settings->dataSourceName, sizeof settings->requestedName);
  const char* section = settings->dataSourceName;

  // UID and PWD: the argument, or the section's value when the argument is empty.
  const auto logon = [&](const TextField& t, const char* argument, int length) {
    const std::string_view given(argument ? argument : "", ArgumentLength(argument, length));
    if (!given.empty()) return StoreText(settings, t, given);
    return StoreText(settings, t, ReadSectionValue(section, t.name, ""));
  };
  for (const auto& t : kTextKeys) {
    bool stored = false;
    if (t.logon)
      stored = t.offset == offsetof(DataSourceSettings, userId) ? logon(t, uid, uidLength)
                                                                : logon(t, pwd, pwdLength);
    else
      stored = StoreText(settings, t, ReadSectionValue(section, t.name, t.readDefault));
    if (!stored) return false;
  }
  // Numbers read from a section are decimal values, flags included.
  for (const auto& n : kWrittenNumbers)
    settings->*(n.field) = LeadingNumber(ReadSectionValue(section, n.name, "0"));
  return true;
}

int ParseAttributes(void* /*window*/, const char* attributes, DataSourceSettings* settings,
                    int /*promptMode*/) {
  // Every field but the driver name starts empty; numbers start as "not given".
  char driverName[sizeof settings->driverName];
  std::memcpy(driverName, settings->driverName, sizeof driverName);
  const std::uint16_t request = settings->request;
  *settings = DataSourceSettings{};
  settings->request = request;
  std::memcpy(settings->driverName, driverName, sizeof driverName);
  for (const auto& n : kWrittenNumbers) settings->*(n.field) = -1;

  const bool attributeList =
      request == kRequestAdd || request == kRequestConfigure || request == kRequestRemove;
  if (attributes && !TakeAllElements(settings, attributes, attributeList)) return 0;

  switch (request) {
    case kRequestRemove:
      if (!settings->requestedName[0]) return 0;
      return InstallerRemoveDsn(settings->requestedName) ? 1 : 0;
    case kRequestAdd:
      UnsetNumbersToZero(settings);
      if (!FitsOneLine(*settings)) return 0;
      if (!ReplaceExisting(settings->dataSourceName)) return 0;
      if (!InstallerWriteDsn(settings->dataSourceName, settings->driverName)) return 0;
      return WriteAllKeys(*settings) ? 1 : 0;
    case kRequestConfigure:
    case kRequestDriverConnect:
      if (settings->requestedName[0] && !CompleteFromSection(settings, settings->requestedName))
        return 0;
      UnsetNumbersToZero(settings);
      if (request == kRequestDriverConnect) return 1;
      if (!FitsOneLine(*settings)) return 0;
      if (CompareNoCase(settings->dataSourceName, settings->requestedName) != 0) {
        if (!ReplaceExisting(settings->dataSourceName)) return 0;
        if (!InstallerRemoveDsn(settings->requestedName)) return 0;
        if (!InstallerWriteDsn(settings->dataSourceName, settings->driverName)) return 0;
      }
      return WriteAllKeys(*settings) ? 1 : 0;
    default:
      return 1;
  }
}

bool WriteAllKeys(const DataSourceSettings& settings) {
  const char* section = settings.dataSourceName;
  for (const auto& t : kTextKeys)
    if (!InstallerWriteString(section, t.name, FieldOf(settings, t), kOdbcIni)) return false;
  for (const auto& n : kWrittenNumbers) {
    char text[16];
    if (n.isFlag)
      std::strcpy(text, settings.*(n.field) == 1 ? "1" : "0");
    else
      std::snprintf(text, sizeof text, "%d", settings.*(n.field));
    if (!InstallerWriteString(section, n.name, text, kOdbcIni)) return false;
  }
  return true;
}

std::string CompletedConnectionString(const DataSourceSettings& settings) {
  std::string out;
  if (settings.dataSourceName[0]) {
    out = "DSN=";
    AppendValue(&out, settings.dataSourceName);
  } else {
    out = "DRIVER=";
    AppendValue(&out, settings.driverName);
  }
  auto add = [&](const TextField& t) {
    const char* value = FieldOf(settings, t);
    if (!value[0]) return;
    out += ';';
    out += t.name;
    out += '=';
    AppendValue(&out, value);
  };
  for (const auto& t : kTextKeys)
    if (t.logon) add(t);
  for (const auto& t : kTextKeys)
    if (!t.logon) add(t);
  for (const auto& n : kWrittenNumbers) {
    const std::int32_t value = settings.*(n.field);
    if (!value) continue;
    out += ';';
    out += n.name;
    out += '=';
    out += n.isFlag ? "1" : std::to_string(value);
  }
  out += ";SERVER=TqlEfhJcbopq";
  return out;
}

int ConfigDSN(void* window, std::uint16_t request, const char* driver, const char* attributes) {
  DataSourceSettings settings;
  settings.request = request;
  // A driver description that does not fit would register the data source
  // under another driver.
  if (driver && !StoreText(&settings, kDriverKey, driver)) return 0;
  return ParseAttributes(window, attributes, &settings, 2);
}

}  // namespace rz
