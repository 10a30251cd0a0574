// kvtool's commands. Each takes the parsed arguments after the command word and
// returns the process exit status: 0 done, 1 failed (or problems found), 2 usage.
#pragma once

#include <string>
#include <vector>

#include "tools/tool_util.h"

namespace rz::tools {

int CmdCreate(const Args& args);
int CmdDescribe(const Args& args);
int CmdDump(const Args& args);
int CmdLoad(const Args& args);
int CmdCheck(const Args& args);
int CmdGenSample(const Args& args);

/// Creates the keyed files of the tables with a layout in a definition file
/// (only those named, when any are). Files go to their path relative to
/// `folder` (the definition file's folder when empty). Exit status.
int CreateTables(const std::string& definitions, const std::vector<std::string>& only,
                 const std::string& folder, bool force, bool quiet);

}  // namespace rz::tools
