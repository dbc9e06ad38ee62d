// The seam holds: intro/, display/, player/ and wav/ reach the system only through
// platform/win32.h and platform/processor.h, never through a file of the
// stand-in (platform/posix/) or of its test controls (platform/testing/).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Seam, SubsystemsIncludeNoFileOfTheStandIn) {
  std::vector<std::string> crossings;
  int files = 0;
  for (const char* subsystem : {"intro", "display", "player", "wav"}) {
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(fs::path(QUINTAVELL_SOURCE_DIR) / subsystem)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        if (line.find("#include") == std::string::npos) continue;
        if (line.find("platform/posix/") != std::string::npos || line.find("platform/testing/") != std::string::npos)
          crossings.push_back(entry.path().string() + ":" + std::to_string(number) + ": " + line);
      }
    }
  }
  EXPECT_GT(files, 20);  // the walk found the sources
  for (const std::string& crossing : crossings) ADD_FAILURE() << crossing;
}

}  // namespace
