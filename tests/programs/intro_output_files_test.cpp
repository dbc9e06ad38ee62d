// The real binary's output files, as a script that asks for them sees them:
// a wav: file or a capture that cannot be written, or a capture of a frame
// the run never reaches, is one line on the output and exit status 1; a WAV
// file that the file system cut short says in its header what it holds.
//
// The full file system comes first from a file size limit (ulimit -f with
// SIGXFSZ ignored: the writes past it fail as on a full disk), which needs
// no privilege; the rows on a small or read-only tmpfs run where a private
// mount namespace can be made (unshare), and are skipped elsewhere.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

std::string temporary(const std::string& name) {
  return testing::TempDir() + "intro_output_" + std::to_string(getpid()) + "_" + name;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// A 16-bit stereo WAV file whose header counts the whole frames it holds,
// and at least one.
void expect_header_tells_the_truth(const std::string& path) {
  const std::vector<uint8_t> bytes = read_file(path);
  ASSERT_GT(bytes.size(), 44u) << path;
  const uint32_t data = le32(bytes, 40);
  EXPECT_EQ(le32(bytes, 4), data + 36);
  EXPECT_EQ(data % 4, 0u);
  EXPECT_LE(44 + data, bytes.size()) << "the header claims more data than the file holds";
  EXPECT_GT(44 + data + 4, bytes.size()) << "the header leaves out whole frames the file holds";
}

bool private_mounts_work(const std::string& mount_point) {
  return std::system(("unshare --mount --map-root-user sh -c 'mount -t tmpfs none " + mount_point +
                      "' >/dev/null 2>&1").c_str()) == 0;
}

struct OutputCase {
  const char* what;
  std::string command;   // a shell command line around the program
  int status;
  std::string output;    // exactly, empty for none
  std::string wav;       // a WAV file whose header must tell the truth, or empty
  bool needs_mounts;
};

TEST(IntroOutputFiles, AFailedOutputIsOneLineAndStatusOne) {
  const std::string program = "'" QUINTAVELL_EXE "'";
  const std::string run = "QUINTAVELL_VIDEO=headless QUINTAVELL_AUDIO=";
  const std::string good = temporary("good.wav"), limited = temporary("limited.wav");
  const std::string too_long = testing::TempDir() + std::string(300, 'n') + ".wav";
  const std::string mount_point = temporary("mount");
  const std::string full_copy = temporary("full_copy.wav");
  mkdir(mount_point.c_str(), 0700);
  // Inside a private mount namespace: a tmpfs of 64 KB (or read-only) on the
  // mount point, the program run there, and its WAV file copied out before
  // the mount goes with the namespace.
  const auto on_tmpfs = [&](const std::string& options, const std::string& environment) {
    return "unshare --mount --map-root-user sh -c 'mount -t tmpfs -o " + options + " none " + mount_point +
           " && env " + environment + " " + program + "; status=$?; cp " + mount_point + "/a.wav " + full_copy +
           " 2>/dev/null; exit $status'";
  };
  const std::string prefix = "quintavell: QUINTAVELL_AUDIO: cannot write ";
  const OutputCase cases[] = {
      {"a file that can be written", "env " + run + "wav:" + good + " QUINTAVELL_ESCAPE_AFTER=20 " + program, 0, "",
       good, false},
      {"a device that is always full", "env " + run + "wav:/dev/full QUINTAVELL_ESCAPE_AFTER=20 " + program, 1,
       prefix + "/dev/full: No space left on device\n", "", false},
      {"a name too long", "env " + run + "wav:" + too_long + " QUINTAVELL_ESCAPE_AFTER=20 " + program, 1,
       prefix + too_long + ": File name too long\n", "", false},
      // 128 blocks of 512 bytes (sh's unit) hold 0.37 s of sound, 64 KB: 150
      // frames of at least 10 ms each play past them.
      {"a file size limit", "sh -c 'trap \"\" XFSZ; ulimit -f 128; exec env " + run + "wav:" + limited +
       " QUINTAVELL_ESCAPE_AFTER=150 " + program + "'", 1, prefix + limited + ": File too large\n", limited, false},
      {"a full file system", on_tmpfs("size=64k", run + "wav:" + mount_point + "/a.wav QUINTAVELL_ESCAPE_AFTER=150"),
       1, prefix + mount_point + "/a.wav: No space left on device\n", full_copy, true},
      {"a read-only file system", on_tmpfs("ro", run + "wav:" + mount_point + "/a.wav QUINTAVELL_ESCAPE_AFTER=20"), 1,
       prefix + mount_point + "/a.wav: Read-only file system\n", "", true},
      {"a capture frame never reached",
       "env " + run + "null QUINTAVELL_ESCAPE_AFTER=5 QUINTAVELL_CAPTURE=6:" + temporary("never.bmp") + " " + program,
       1, "quintavell: QUINTAVELL_CAPTURE: frame 6 was never presented (the run ended after 5)\n", "", false},
  };
  const bool mounts = private_mounts_work(mount_point);
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_mounts && !mounts) {
      std::printf("skipped \"%s\": no private mount namespace here\n", c.what);
      continue;
    }
    std::remove(c.wav.c_str());
    const ProgramRun r = run_program("timeout 60 " + c.command);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_EQ(r.output, c.output);
    if (!c.wav.empty()) expect_header_tells_the_truth(c.wav);
    std::remove(c.wav.c_str());
  }
  EXPECT_FALSE(std::ifstream(temporary("never.bmp")).good());
  rmdir(mount_point.c_str());
}

}  // namespace
