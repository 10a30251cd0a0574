// Reading, parsing, completing and writing data source settings. Every key has
// one entry in the key table below, so that reading a section, parsing a string,
// writing the section and building the completed connection string all agree on
// names, fields and sizes.
#include "config/data_source_settings.h"

#include <cstdio>
#include <cstring>

#include <sql.h>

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
  bool logon;  // UID and PWD: SQLConnect's arguments win over the section
};

#define RZ_FIELD(name, member, logon)                                                     \
  TextField {                                                                             \
    name, offsetof(DataSourceSettings, member), sizeof(DataSourceSettings::member), logon \
  }

// Text keys in the order they are written to a section. Reading a section takes
// them in this order too, and the completed connection string lists the logon
// keys first and then the others in this order.
constexpr TextField kTextKeys[] = {
    RZ_FIELD("Description", description, false),
    RZ_FIELD("Directory", directory, false),
    RZ_FIELD("IniFile", iniFile, false),
    RZ_FIELD("Prefix", prefix, false),
    RZ_FIELD("ViewDLL", viewDll, false),
    RZ_FIELD("Company", company, false),
    RZ_FIELD("UID", userId, true),
    RZ_FIELD("PWD", password, true),
    RZ_FIELD("SID", sid, false),
    RZ_FIELD("LogFile", logFile, false),
    RZ_FIELD("RemoteKVKIOHost", remoteHost, false),
    RZ_FIELD("RemoteKVKIOPort", remotePort, false),
};

// The driver description, a key of connection strings and attribute lists only.
constexpr TextField kDriverKey = RZ_FIELD("DRIVER", driverName, false);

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

// Copies at most `size`-1 bytes (or `length` when it is not negative) and ends
// the copy with a zero.
void CopyCut(char* dest, std::size_t size, const char* source, std::size_t length) {
  const std::size_t n = length < size - 1 ? length : size - 1;
  if (n) std::memcpy(dest, source, n);
  dest[n] = '\0';
}

// Length of an ODBC argument: SQL_NTS runs to the zero, other negatives are 0.
std::size_t ArgumentLength(const char* text, int length) {
  if (!text) return 0;
  if (length == SQL_NTS) return std::strlen(text);
  if (length < 0) return 0;
  const void* zero = std::memchr(text, '\0', static_cast<std::size_t>(length));
  return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text)
              : static_cast<std::size_t>(length);
}

void ReadSectionText(const char* section, const char* key, const char* defaultValue, char* dest,
                     std::size_t size) {
  char buffer[1024] = {};
  if (InstallerGetString(section, key, defaultValue, buffer, sizeof buffer, kOdbcIni) < 0)
    std::strcpy(buffer, defaultValue);
  CopyCut(dest, size, buffer, std::strlen(buffer));
}

// Decimal value of the leading digits of a text; none gives 0.
std::int32_t LeadingNumber(const char* text) {
  std::int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t FlagOrNumber(const NumberField& f, const char* text) {
  return f.isFlag ? (text[0] == '1' ? 1 : 0) : LeadingNumber(text);
}

const NumberField* FindNumber(const char* key, std::size_t keyLength) {
  for (const auto& f : kWrittenNumbers)
    if (std::strlen(f.name) == keyLength && CompareNoCaseN(f.name, key, keyLength) == 0) return &f;
  return nullptr;
}

bool IsKey(const TextField& f, const char* key, std::size_t keyLength) {
  return std::strlen(f.name) == keyLength && CompareNoCaseN(f.name, key, keyLength) == 0;
}

const TextField* FindText(const char* key, std::size_t keyLength) {
  if (IsKey(kDriverKey, key, keyLength)) return &kDriverKey;
  for (const auto& f : kTextKeys)
    if (IsKey(f, key, keyLength)) return &f;
  return nullptr;
}

// Takes one "key=value" element. Returns false for an element with an empty key.
bool TakeElement(DataSourceSettings* settings, const char* element, std::size_t length) {
  const char* equals = static_cast<const char*>(std::memchr(element, '=', length));
  if (!equals) return true;  // no "=": skipped
  if (equals == element) return false;
  const std::size_t keyLength = static_cast<std::size_t>(equals - element);
  const char* value = equals + 1;
  const std::size_t valueLength = length - keyLength - 1;
  if (keyLength == 3 && CompareNoCaseN(element, "DSN", 3) == 0) {
    CopyCut(settings->requestedName, sizeof settings->requestedName, value, valueLength);
    CopyCut(settings->dataSourceName, sizeof settings->dataSourceName, value, valueLength);
  } else if (const TextField* t = FindText(element, keyLength)) {
    CopyCut(FieldOf(settings, *t), t->size, value, valueLength);
  } else if (const NumberField* n = FindNumber(element, keyLength)) {
    char text[32] = {};
    CopyCut(text, sizeof text, value, valueLength);
    settings->*(n->field) = FlagOrNumber(*n, text);
  }
  return true;
}

// Fills still-empty text fields and still-unset numbers from a section.
void CompleteFromSection(DataSourceSettings* settings, const char* section) {
  auto complete = [&](const TextField& t) {
    char* field = FieldOf(settings, t);
    if (!field[0]) ReadSectionText(section, t.name, "", field, t.size);
  };
  complete(kDriverKey);
  for (const auto& t : kTextKeys) complete(t);
  for (const auto& n : kWrittenNumbers) {
    if (settings->*(n.field) != -1) continue;
    char text[30] = {};
    ReadSectionText(section, n.name, "0", text, sizeof text);
    settings->*(n.field) = FlagOrNumber(n, text);
  }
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

// Makes room for a data source of this name: an existing one is replaced (with
// no window there is no one to ask).
bool ReplaceExisting(const char* name) {
  if (!SectionHasDriver(name)) return true;
  return InstallerRemoveDsn(name);
}

}  // namespace

void ReadDataSource(DataSourceSettings* settings, const char* dsn, int dsnLength, const char* uid,
                    int uidLength, const char* pwd, int pwdLength) {
  settings->request = kRequestConnect;
  CopyCut(settings->dataSourceName, sizeof settings->dataSourceName, dsn,
          ArgumentLength(dsn, dsnLength));
  std::memcpy(settings->requestedName, settings->dataSourceName, sizeof settings->requestedName);
  const char* section = settings->dataSourceName;

  CopyCut(settings->userId, sizeof settings->userId, uid, ArgumentLength(uid, uidLength));
  if (!settings->userId[0])
    ReadSectionText(section, "UID", "", settings->userId, sizeof settings->userId);
  CopyCut(settings->password, sizeof settings->password, pwd, ArgumentLength(pwd, pwdLength));
  if (!settings->password[0])
    ReadSectionText(section, "PWD", "", settings->password, sizeof settings->password);

  for (const auto& t : kTextKeys) {
    if (t.logon) continue;  // taken above
    const bool isCompany = std::strcmp(t.name, "Company") == 0;
    ReadSectionText(section, t.name, isCompany ? "." : "", FieldOf(settings, t), t.size);
  }
  // Numbers read from a section are decimal values, flags included.
  for (const auto& n : kWrittenNumbers) {
    char text[30] = {};
    ReadSectionText(section, n.name, "0", text, sizeof text);
    settings->*(n.field) = LeadingNumber(text);
  }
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
  if (attributes) {
    const char* p = attributes;
    for (;;) {
      const char* end = attributeList ? p + std::strlen(p) : std::strchr(p, ';');
      if (!end) end = p + std::strlen(p);
      const std::size_t length = static_cast<std::size_t>(end - p);
      if (attributeList && length == 0) break;  // the empty element ends the list
      if (!TakeElement(settings, p, length)) return 0;
      if (*end == '\0' && !attributeList) break;
      p = end + 1;
    }
  }

  switch (request) {
    case kRequestRemove:
      if (!settings->requestedName[0]) return 0;
      return InstallerRemoveDsn(settings->requestedName) ? 1 : 0;
    case kRequestAdd:
      UnsetNumbersToZero(settings);
      if (!ReplaceExisting(settings->dataSourceName)) return 0;
      if (!InstallerWriteDsn(settings->dataSourceName, settings->driverName)) return 0;
      return WriteAllKeys(*settings) ? 1 : 0;
    case kRequestConfigure:
    case kRequestDriverConnect:
      if (settings->requestedName[0]) CompleteFromSection(settings, settings->requestedName);
      UnsetNumbersToZero(settings);
      if (request == kRequestDriverConnect) return 1;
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
    out += settings.dataSourceName;
  } else {
    out = "DRIVER=";
    out += settings.driverName;
  }
  auto add = [&](const TextField& t) {
    const char* value = FieldOf(settings, t);
    if (!value[0]) return;
    out += ';';
    out += t.name;
    out += '=';
    out += value;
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
  if (driver) CopyCut(settings.driverName, sizeof settings.driverName, driver, std::strlen(driver));
  return ParseAttributes(window, attributes, &settings, 2);
}

}  // namespace rz
