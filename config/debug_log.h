// The debug log: a plain-text trace of the storage layer's work, switched on by
// the data source setting Debug and written to LogFile (default
// RIZEDIV-<uid>.LOG in the temporary directory). The switch, the open stream and
// the path are shared by every connection of the process; the last session
// opened decides whether the process logs.
#pragma once

#include <cstddef>
#include <string>

namespace rz {

/// Size of the log path buffer, terminating NUL included.
inline constexpr std::size_t kLogPathSize = 128;

/// Writes one line: the text, then "\r\n", flushed at once. Does nothing while
/// logging is off. The file is opened for appending on first use and created
/// with mode 0600; when it cannot be opened, or is a symbolic link, not a
/// regular file or another user's file, nothing is written and logging turns
/// off. A null text closes the file (the next line opens it again).
void DebugLog(const char* text);

/// printf-style form of DebugLog for callers that build a line; formats only
/// when logging is on.
void DebugLogF(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The process-wide logging flag.
void SetLogging(bool on);
bool LoggingOn();

/// Replaces the log path. A file open on another path is closed, so that the
/// next line goes to the new one. A path of kLogPathSize bytes or more is not
/// cut: it leaves no path, and nothing is written until the next path is set.
void SetLogPath(const char* path);
/// The current log path.
std::string LogPath();
/// The path used until one is set: "RIZEDIV-<effective uid>.LOG" in the
/// temporary directory, so that users of one machine do not share a log.
std::string DefaultLogPath();

}  // namespace rz
