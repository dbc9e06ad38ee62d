// Our own front ends use the player through its public header alone: no
// file under player/cli/ or player/web/ includes another header of player/
// (their own folder's headers and <quintavell/quintavell.h> are theirs).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/include_lines.h"

namespace {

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
  const IncludeWalk walk = walk_include_lines({"player/cli/", "player/web/"}, reaches_inside);
  EXPECT_GT(walk.files, 10);  // the walk found the sources
  for (const std::string& crossing : walk.crossings) ADD_FAILURE() << crossing;
}

}  // namespace
