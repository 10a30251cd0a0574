// Shared pieces of kvtool's commands: argument parsing, library error texts,
// opening files, and the escaped one-line form of records used by dump and load.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace rz::tools {

/// Command-line words: positional arguments and "--name [value]" options.
struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  std::string Get(const std::string& name, const std::string& fallback = "") const;
};

/// Parses argv from `first`. `valued` options take a value, `flags` do not;
/// anything else starting with "--" is an error (false, with *error set).
bool ParseArgs(int argc, char** argv, int first, const std::set<std::string>& valued,
               const std::set<std::string>& flags, Args* out, std::string* error);

/// "<text of message 100 + error> (error n)".
std::string LibraryError(int error);

/// Opens a keyed file; on failure prints "kvtool: <path>: <error>" and the
/// library's detailed message, and returns -1.
int OpenFile(const std::string& path, const std::string& password, bool readOnly);

/// A whole decimal number from the command line within [min, max]; false for
/// anything else ("10x", "", out of range).
bool ParseNumber(const std::string& text, long min, long max, long* value);

/// The library's detailed message of environment 0 (empty when there is none).
std::string DetailText();

/// A definitions argument: a directory stands for its korvala.ddf.
std::string DefinitionPath(const std::string& arg);

/// The one-line form of a record: bytes with backslash escapes for "\\", tab,
/// CR, LF and bytes outside printable ASCII; and back (false on a bad escape).
std::string RecordToLine(const std::string& record);
bool LineToRecord(const std::string& line, std::string* record);

/// Hexadecimal form of bytes, two digits per byte.
std::string Hex(const std::string& bytes);

}  // namespace rz::tools
