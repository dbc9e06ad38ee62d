// The seam holds: intro/, display/, player/ and wav/ reach the system only through
// platform/win32.h and platform/processor.h, never through a file of the
// stand-in (platform/posix/) or of its test controls (platform/testing/).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/include_lines.h"

namespace {

TEST(Seam, SubsystemsIncludeNoFileOfTheStandIn) {
  const auto reaches_the_stand_in = [](const std::string& line, const std::string&) {
    return line.find("platform/posix/") != std::string::npos || line.find("platform/testing/") != std::string::npos;
  };
  const IncludeWalk walk = walk_include_lines({"intro", "display", "player", "wav"}, reaches_the_stand_in);
  EXPECT_GT(walk.files, 20);  // the walk found the sources
  for (const std::string& crossing : walk.crossings) ADD_FAILURE() << crossing;
}

}  // namespace
