// What --info and the truncation warning read from a module file itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ModuleFileFacts {
  uint16_t version = 0;  // 0x0104 for version 1.04
  std::vector<std::string> sample_names;  // of every instrument, in order
  uint64_t expected_bytes = 0;  // where the file's own sizes say it ends
  uint64_t file_bytes = 0;
  uint64_t missing_bytes() const { return expected_bytes > file_bytes ? expected_bytes - file_bytes : 0; }
};

// False when the file cannot be read.
bool module_file_facts(const char* path, ModuleFileFacts* facts);
