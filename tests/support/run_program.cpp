/*
 * Reads the command's pipe to its end before pclose collects the exit status, so long output
 * cannot block the program.
 */
#include "tests/support/run_program.h"

#include <sys/wait.h>

#include <cstdio>

ProgramRun run_program(const std::string& command) {
  ProgramRun result{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) result.output.append(chunk, n);
  const int status = pclose(pipe);
  // An end by signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}
