// Where --wav and --ticks write, the checks made on it before anything is
// written, and the temporary file that becomes the target only when complete.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/cli/cli.h"

namespace {

bool is_stdout(const char* path) { return std::strcmp(path, "-") == 0; }

bool is_directory(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool same_file(const std::string& a, const char* b) {
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

int usage_error(const std::string& text) {
  std::fprintf(stderr, "quintavell-play: %s\n", text.c_str());
  return exit_usage;
}

// The directory part of a path, "." when it has none.
std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The path a chain of symbolic links ends at (the path itself when it is no
// link); a relative link counts from its own directory.
std::string linked_target(const std::string& path) {
  constexpr int most_links = 40;  // as the system's own limit on a chain
  std::string at = path;
  for (int i = 0; i < most_links; ++i) {
    struct stat info;
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t length = readlink(at.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<size_t>(length) >= link.size()) return at;
    link.resize(static_cast<size_t>(length));
    at = link.front() == '/' ? link : directory_of(at) + "/" + link;
  }
  return at;
}

}  // namespace

std::string cli_output_path(const CliOptions& options, const char* module_path) {
  if (!options.output_is_directory) return options.output;
  // DIR/NAME.wav (or .txt) for .../NAME.xm: the song's file name with its
  // last extension replaced.
  std::string name = module_path;
  if (const size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  std::string directory = options.output;
  if (directory.back() != '/') directory += '/';
  if (options.mode == CliMode::ticks) return directory + name + ".txt";
  const char* extensions = options.shape.format->extensions;
  return directory + name + std::string(extensions, std::strcspn(extensions, " "));
}

bool cli_is_output_directory(const char* output) { return !is_stdout(output) && is_directory(output); }

int cli_check_outputs(CliOptions* checked) {
  const CliOptions& options = *checked;
  if (options.mode != CliMode::render && options.mode != CliMode::ticks) return exit_ok;
  const char* option = options.mode == CliMode::render ? "-o" : "--ticks";
  if (options.mode == CliMode::ticks) checked->output_is_directory = cli_is_output_directory(options.output);
  // A sound file is no text for a terminal to show.
  if (options.mode == CliMode::render && is_stdout(options.output) && isatty(STDOUT_FILENO) != 0)
    return usage_error("the sound would go to stdout, which is a terminal: send it to a file or a pipe");
  if (options.files.size() > 1 && !options.output_is_directory)
    return usage_error(std::string(option) + " " + cli_shown(options.output) +
                       ": several files need a directory to put one file per song in");
  std::vector<std::string> outputs;
  for (const char* input : options.files) {
    const std::string output = cli_output_path(options, input);
    if (is_stdout(output.c_str())) continue;
    for (const char* other : options.files)
      if (same_file(output, other))
        return usage_error(cli_shown(output.c_str()) + ": is one of the input files; it would be overwritten");
    for (const std::string& earlier : outputs)
      if (earlier == output) return usage_error(cli_shown(output.c_str()) + ": two songs would be written to it");
    outputs.push_back(output);
  }
  return exit_ok;
}

bool cli_output_open(OutputFile* output, const std::string& path, const char* mode) {
  *output = OutputFile{};
  output->target = path;
  if (is_stdout(path.c_str())) {
    output->file = stdout;
    return true;
  }
  // A target that is no regular file (/dev/null, a FIFO, a terminal) is
  // written as it is: renaming onto it would put a file in its place.
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    output->file = std::fopen(path.c_str(), mode);
    output->direct = true;
    return output->file != nullptr;
  }
  // A symbolic link keeps pointing where it did: the file it names is
  // replaced (or created, when the link dangles).
  const std::string target = linked_target(path);
  output->target = target;
  // A hidden name beside the target, in the same directory, so that the
  // rename stays on one file system and replaces the target in one step.
  std::string name = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  std::string temporary = directory_of(target) + "/." + name + ".XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) return false;
  // mkstemp makes the file private to its owner; the finished one gets the
  // permissions of the file it replaces, or those any newly created file gets.
  if (stat(target.c_str(), &info) == 0) {
    fchmod(descriptor, info.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
  }
  output->file = fdopen(descriptor, mode);
  if (output->file == nullptr) {
    const int reason = errno;
    close(descriptor);
    unlink(temporary.c_str());
    errno = reason;
    return false;
  }
  output->temporary = temporary;
  return true;
}

bool cli_output_commit(OutputFile* output) {
  errno = 0;
  if (output->direct) {
    bool written = !std::ferror(output->file);
    written = std::fclose(output->file) == 0 && written;
    output->file = nullptr;
    return written;
  }
  if (output->temporary.empty()) {
    const bool flushed = std::fflush(output->file) == 0 && !std::ferror(output->file);
    output->file = nullptr;
    return flushed;
  }
  bool written = !std::ferror(output->file);
  written = std::fclose(output->file) == 0 && written;
  output->file = nullptr;
  if (written && std::rename(output->temporary.c_str(), output->target.c_str()) == 0) return true;
  const int reason = errno;
  unlink(output->temporary.c_str());
  errno = reason;
  return false;
}

void cli_output_discard(OutputFile* output) {
  if (output->file == nullptr) return;
  if (output->direct) {
    std::fclose(output->file);
  } else if (output->temporary.empty()) {
    std::fflush(output->file);
  } else {
    std::fclose(output->file);
    unlink(output->temporary.c_str());
  }
  output->file = nullptr;
}
