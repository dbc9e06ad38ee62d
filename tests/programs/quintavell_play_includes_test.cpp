// Our own front ends use the player through its public header alone: no
// file under player/cli/ or player/web/ includes another header of player/
// (their own folder's headers and <quintavell/quintavell.h> are theirs).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Whether an #include line reaches into the player past its public header.
bool reaches_inside(const std::string& line, const std::string& own_folder) {
  const size_t quote = line.find_first_of("\"<", line.find("#include"));
  if (quote == std::string::npos) return false;
  const std::string path = line.substr(quote + 1, line.find_first_of("\">", quote + 1) - quote - 1);
  if (path.find("..") != std::string::npos) return true;  // a way round the names below
  if (path.rfind("player/", 0) != 0) return false;  // the standard library, libsndfile, the platform, the WAV writer
  if (path.rfind(own_folder, 0) == 0) return false;
  return path != "player/include/quintavell/quintavell.h";
}

TEST(FrontEnds, IncludeOnlyThePublicHeaderOfThePlayer) {
  std::vector<std::string> crossings;
  int files = 0;
  for (const std::string folder : {"player/cli/", "player/web/"}) {
    const fs::path root = fs::path(QUINTAVELL_SOURCE_DIR) / folder;
    if (!fs::exists(root)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        if (line.find("#include") != std::string::npos && reaches_inside(line, folder))
          crossings.push_back(entry.path().string() + ":" + std::to_string(number) + ": " + line);
      }
    }
  }
  EXPECT_GT(files, 10);  // the walk found the sources
  for (const std::string& crossing : crossings) ADD_FAILURE() << crossing;
}

}  // namespace
