// The #include lines of the tree's C++ sources, for the tests that hold a
// folder to the headers it may reach.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct IncludeWalk {
  int files = 0;                        // sources read: shows that the walk found them
  std::vector<std::string> crossings;   // "PATH:LINE: TEXT" of each include line refused
};

// Reads every .cpp and .h under each folder (relative to the source tree; a
// folder that does not exist is skipped) and keeps the include lines for
// which refused(line, folder) is true.
template <typename Refused>
IncludeWalk walk_include_lines(const std::vector<std::string>& folders, Refused refused) {
  namespace fs = std::filesystem;
  IncludeWalk walk;
  for (const std::string& folder : folders) {
    const fs::path root = fs::path(QUINTAVELL_SOURCE_DIR) / folder;
    if (!fs::exists(root)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      ++walk.files;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        if (line.find("#include") != std::string::npos && refused(line, folder))
          walk.crossings.push_back(entry.path().string() + ":" + std::to_string(number) + ": " + line);
      }
    }
  }
  return walk;
}
