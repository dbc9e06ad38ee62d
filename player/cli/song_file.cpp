// Opening a song: the path opened once and read in order, whatever it is
// (a file, a FIFO, a pipe), and the facts the rest of the program needs
// from the song's own first pass.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "player/cli/cli.h"

namespace {

struct Reader {
  int descriptor;
  int error = 0;  // errno of a read that failed
};

// The stream qv_open_stream reads: the descriptor, as far as the song asks.
size_t read_descriptor(void* user, void* buffer, size_t bytes) {
  auto* reader = static_cast<Reader*>(user);
  for (;;) {
    const ssize_t got = read(reader->descriptor, buffer, bytes);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR && cli_signal_received() == 0) continue;  // a resize, not a way out
    reader->error = errno;
    return static_cast<size_t>(-1);
  }
}

std::string base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

}  // namespace

qv_options cli_song_options(const CliOptions& options) {
  qv_options song_options = QV_OPTIONS_INIT;
  song_options.rate = options.shape.rate;
  song_options.rules = options.rules;
  // --seconds says how long: the song runs on through its passes for that.
  song_options.passes = options.seconds > 0 || options.loops < 0 ? -1 : options.loops + 1;
  return song_options;
}

qv_song* cli_open_song(const char* path, const CliOptions& options, std::string* reason) {
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    *reason = std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  if (fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(descriptor);
    *reason = "is a directory";
    return nullptr;
  }
  // A terminal (/dev/stdin left unredirected) would wait for a song typed in.
  if (isatty(descriptor) != 0) {
    close(descriptor);
    *reason = "is a terminal; send the song through a pipe or name its file";
    return nullptr;
  }
  Reader reader{descriptor};
  const qv_options song_options = cli_song_options(options);
  qv_status status = QV_OK;
  qv_song* song = nullptr;
  // A regular file is read in place, through the descriptor already open
  // (its /dev/fd name opens the same file, whatever happened to the path
  // since), so that only the song's records take memory; a stream's bytes
  // are held while it loads, as it cannot be read twice.
  if (S_ISREG(info.st_mode)) {
    const std::string same_file = "/dev/fd/" + std::to_string(descriptor);
    song = qv_open_file(same_file.c_str(), &song_options, &status);
    if (song == nullptr && status == QV_ERROR_OPEN) status = QV_OK;  // no /dev/fd: read it as a stream
  }
  if (song == nullptr && status == QV_OK) song = qv_open_stream(read_descriptor, &reader, &song_options, &status);
  close(descriptor);
  if (song == nullptr) *reason = status == QV_ERROR_READ && reader.error != 0 ? std::strerror(reader.error) : qv_status_text(status);
  return song;
}

SongFacts cli_song_facts(qv_song* song, const char* path) {
  const qv_info* info = qv_get_info(song);
  SongFacts facts{};
  facts.length_ms = qv_length_ms(song);
  facts.ends = qv_length_frames(song) != UINT64_MAX;  // also a pass shorter than a millisecond
  facts.orders = static_cast<uint32_t>(std::max(info->order_count, 1));
  facts.patterns = static_cast<uint32_t>(std::max(info->pattern_count, 1));
  facts.rows = 1;
  for (int32_t p = 0; p < info->pattern_count; ++p) facts.rows = std::max<uint32_t>(facts.rows, info->pattern_rows[p]);
  facts.title = info->title != nullptr ? info->title : "";
  if (facts.title.empty()) facts.title = base_name(path);
  facts.title = cli_shown(facts.title.c_str(), 0);
  return facts;
}

bool cli_seek_start(qv_song* song, const CliOptions& options, const char* path, uint64_t* start_ms) {
  *start_ms = 0;
  if (options.start_by_time) {
    if (qv_seek_ms(song, options.start_ms) == 0) {
      cli_fail(path, "--start lies beyond the song's end", exit_usage);
      return false;
    }
    *start_ms = options.start_ms;
    return true;
  }
  if (options.start_order == 0) return true;  // a song of no orders plays from its start too
  if (options.start_order >= qv_get_info(song)->order_count) {
    cli_fail(path, "--start lies beyond the song's orders", exit_usage);
    return false;
  }
  // An order the first pass reaches is started as the first pass has it
  // (speed, tempo, the notes that sound), by running the song to the frame
  // of its row 0; the time shown starts at that time. Any other order is
  // jumped to from the start, and its time starts at 0.
  const uint64_t order_ms = qv_order_ms(song, options.start_order);
  if (order_ms != UINT64_MAX) {
    qv_seek_frame(song, qv_order_frame(song, options.start_order));
  } else {
    qv_seek_order(song, options.start_order, 0);
  }
  *start_ms = order_ms != UINT64_MAX ? order_ms : 0;
  return true;
}

void cli_apply_mutes(qv_song* song, const CliOptions& options) {
  if (options.muted == 0) return;
  for (int k = 0; k < cli_channels_most; ++k) {
    const bool listed = (options.muted >> k & 1) != 0;
    if (listed != options.solo) qv_set_channel_volume(song, k, 0);
  }
}
