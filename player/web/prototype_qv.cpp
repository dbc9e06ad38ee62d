// A temporary stand-in for the qv_ calls the page uses, over the program-wide
// player of player/player.h, until the library implements them: one song at
// a time, 44,100 frames a second only, no pattern data or channel state.
#include <quintavell/quintavell.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/player.h"

// Maps the qv_ calls onto the one program-wide player, with a record for each song that keeps its
// bytes, its frame counter and its end. Opening loads the module and works out the end frame;
// rendering and seeking then advance the player and the counter together, so position and end come
// from the counter. Opening another song deletes the earlier record, whose pointer must not be
// used or closed after that.
struct qv_song {
  std::vector<unsigned char> bytes;
  uint64_t frame = 0;
  uint64_t end_frame = 0;
  int passes = 1;
  qv_info info{};
  std::string title;
};

namespace {
qv_song* open_song = nullptr;
int16_t scratch[2 * 1024];

bool reload(qv_song* song) {
  if (!player_load(song->bytes.data(), song->bytes.size(), PLAYER_FROM_MEMORY)) return false;
  song->frame = 0;
  return true;
}
}  // namespace

extern "C" {

qv_song* qv_open_memory(const void* data, size_t size, const qv_options* options, qv_status* status) {
  if (options && options->rate != 0 && options->rate != 44100) {
    if (status) *status = QV_ERROR_OPTIONS;
    return nullptr;
  }
  auto* song = new qv_song;
  // The copy must outlive the load, because a backward seek loads the module from it again.
  song->bytes.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
  if (!reload(song)) {
    if (status) *status = QV_ERROR_NOT_XM;
    delete song;
    return nullptr;
  }
  if (options) song->passes = options->passes == 0 ? 1 : options->passes;
  // Widened to 64 bits first, as a 32-bit product would wrap beyond about 97 seconds. 2,500 ms
  // played twice gives 110,250 x 2 = 220,500 frames.
  song->end_frame = uint64_t{player_song_length_ms()} * 44100 / 1000 * (song->passes < 0 ? 1 : song->passes);
  if (song->passes < 0) song->end_frame = UINT64_MAX;
  song->title = player_get_title();
  while (!song->title.empty() && song->title.back() == ' ') song->title.pop_back();
  // Points into the record's own string, so it is taken after the trimming and lasts as long as
  // the song.
  song->info.title = song->title.c_str();
  song->info.tracker = "";
  song->info.channels = 0;
  if (status) *status = QV_OK;
  delete open_song;
  open_song = song;
  return song;
}

void qv_close(qv_song* song) {
  if (song == open_song) {
    player_stop();
    open_song = nullptr;
  }
  delete song;
}

size_t qv_render_s16(qv_song* song, int16_t* out, size_t frames) {
  if (song->frame >= song->end_frame) return 0;
  // The last block is cut at the end: with 100 frames left, a request for 1,024 returns 100 and
  // the next one 0.
  if (frames > song->end_frame - song->frame) frames = song->end_frame - song->frame;
  player_render(out, static_cast<uint32_t>(frames));
  song->frame += frames;
  return frames;
}

void qv_set_volume(qv_song*, int volume) { player_set_volume(volume); }
void qv_set_channel_volume(qv_song*, int, int) {}

int qv_seek_ms(qv_song* song, uint64_t ms) {
  const uint64_t target = ms * 44100 / 1000;
  if (target > song->end_frame) return 0;
  // The player only runs forward, so an earlier target starts again from frame 0. From frame
  // 88,200, a seek to 1,000 ms reloads, then renders and discards 43 blocks of 1,024 frames and
  // one of 68.
  if (target < song->frame) reload(song);
  while (song->frame < target) {
    const uint64_t step = target - song->frame < 1024 ? target - song->frame : 1024;
    player_render(scratch, static_cast<uint32_t>(step));
    song->frame += step;
  }
  return 1;
}

// One pass, however many were asked for; 0 when the song has no end.
uint64_t qv_length_ms(const qv_song*) { return player_song_length_ms(); }

void qv_get_position(const qv_song* song, qv_position* p) {
  std::memset(p, 0, sizeof *p);
  p->frame = song->frame;
  p->ms = song->frame * 1000 / 44100;
  // Each value packs two 16-bit halves: position 0x0003000A is order 3, row 10.
  const uint32_t position = player_get_position(), tempo = player_get_tempo(), level = player_get_level();
  p->order = static_cast<int32_t>(position >> 16);
  p->row = static_cast<int32_t>(position & 0xFFFF);
  p->speed = static_cast<int32_t>(tempo >> 16);
  p->bpm = static_cast<int32_t>(tempo & 0xFFFF);
  p->level_left = static_cast<int32_t>(level >> 16);
  p->level_right = static_cast<int32_t>(level & 0xFFFF);
  p->ended = song->frame >= song->end_frame;
}

const qv_info* qv_get_info(const qv_song* song) { return &song->info; }

int qv_get_cell(const qv_song*, int, int, int, qv_cell* cell) {
  std::memset(cell, 0, sizeof *cell);
  return 0;
}

void qv_get_channel(const qv_song*, int, qv_channel* state) {
  std::memset(state, 0, sizeof *state);
  state->sample = -1;
}

// Apart from the options error, the text is the player's current failure, whatever status is
// passed.
const char* qv_status_text(qv_status status) {
  return status == QV_ERROR_OPTIONS ? "the page's stand-in plays at 44,100 Hz only" : player_get_failure();
}

}  // extern "C"
