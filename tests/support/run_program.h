// Running a real program through the shell, as a user would, and keeping
// what it printed.
#pragma once

#include <string>

struct ProgramRun {
  int status;          // the exit status, 128 + the signal that ended it, or -1 when it did not start
  std::string output;  // stdout and stderr together
};

ProgramRun run_program(const std::string& command);
