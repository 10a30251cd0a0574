// The definition files of the sample database that gen-sample writes: the data
// dictionary and one table-definition (IniFile) file. docs/sample.md describes
// the same layout for readers.
#pragma once

namespace rz::tools {

/// Text of korvala.ddf.
extern const char* const kSampleDictionary;
/// Text of extra.ini, the IniFile of the sample data source.
extern const char* const kSampleIniFile;

}  // namespace rz::tools
