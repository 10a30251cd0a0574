// Running kvtool from tests: its exit status and everything it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tooltest {

struct RunResult {
  int status = -1;  ///< exit status, -1 when it did not exit normally
  std::string output;
};

/// Runs "kvtool ARGS" through the shell, stdout and stderr together.
inline RunResult Kvtool(const std::string& args) {
  RunResult result;
  std::string command = std::string(KVTOOL_PATH) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.output.append(buf, n);
  int status = pclose(pipe);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace tooltest
