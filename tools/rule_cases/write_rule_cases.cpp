// write_rule_cases DIR: writes every song of rule_cases() as DIR/NAME.xm and
// lists them with what each shows.
#include <cstdio>
#include <string>

#include "tools/rule_cases/rule_cases.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_rule_cases DIR\n");
    return 2;
  }
  int status = 0;
  for (const RuleCase& c : rule_cases()) {
    const std::string path = std::string(argv[1]) + "/" + c.name + ".xm";
    if (!xm_write_file(c.module, path)) {
      std::fprintf(stderr, "write_rule_cases: %s cannot be written\n", path.c_str());
      status = 1;
      continue;
    }
    std::printf("%s: %s\n", c.name.c_str(), c.shows.c_str());
  }
  return status;
}
