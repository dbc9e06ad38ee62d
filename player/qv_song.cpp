// The public interface for other programs (<quintavell/quintavell.h>): a
// qv_song is one Song record with what its queries hand out. Everything here
// is the render path's or a query's; nothing starts a thread or takes a lock
// (the sound device's calls are in qv_device.cpp).
#include "quintavell/quintavell.h"

#include <algorithm>
#include <cstring>

#include "player/input_sources.h"
#include "player/qv_song.h"
#include "player/record_heap.h"
#include "player/sequencer.h"
#include "player/song.h"
#include "player/voice_update.h"

using namespace player;

namespace {

constexpr int32_t silent_divisor = 2147483600;  // x 16 / divisor is 0 for every value
// Volume 64 gives 16 and volume 1 gives 79. Volume 0 would give 80, which is still audible, so it
// takes silent_divisor instead.
constexpr int32_t divisor_base = 80;            // volume v = 1..64 divides by 80 - v

qv_status status_of(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::ok: return QV_OK;
    case LoadFailure::not_xm: return QV_ERROR_NOT_XM;
    case LoadFailure::short_header: return QV_ERROR_SHORT_HEADER;
    case LoadFailure::old_version: return QV_ERROR_OLD_VERSION;
    case LoadFailure::too_many_channels: return QV_ERROR_TOO_MANY_CHANNELS;
    case LoadFailure::no_channels: return QV_ERROR_NO_CHANNELS;
    case LoadFailure::bad_header_size: return QV_ERROR_BAD_HEADER_SIZE;
    case LoadFailure::too_many_samples: return QV_ERROR_TOO_MANY_SAMPLES;
    case LoadFailure::adpcm_16bit: return QV_ERROR_ADPCM_16BIT;
    case LoadFailure::out_of_memory: return QV_ERROR_OUT_OF_MEMORY;
    case LoadFailure::too_large: return QV_ERROR_TOO_LARGE;
    case LoadFailure::open: return QV_ERROR_OPEN;
    case LoadFailure::read: return QV_ERROR_READ;
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // warn when a new LoadFailure is left out.
  return QV_ERROR_NOT_XM;
}

void set_status(qv_status* status, qv_status value) {
  if (status != nullptr) *status = value;
}

// The options as this library knows them: the caller's first `size` bytes,
// the rest 0. False for a size, rate, pass count or rule set it cannot take.
bool read_options(const qv_options* given, qv_options* options) {
  *options = qv_options{sizeof(qv_options), 0, 0, 0};
  if (given != nullptr) {
    // The size must at least cover the size field itself, or nothing in the record can be relied
    // on.
    if (given->size < sizeof(uint32_t)) return false;
    // A caller with a shorter record leaves the later fields at 0, which select the defaults; a
    // longer one is cut to the fields known here.
    std::memcpy(options, given, std::min<size_t>(given->size, sizeof(qv_options)));
    // The copy has just overwritten this with the caller's size.
    options->size = sizeof(qv_options);
  }
  // Must come before the range test, which a rate of 0 is not meant to reach.
  if (options->rate == 0) options->rate = QV_DEFAULT_RATE;
  if (options->rate < QV_MIN_RATE || options->rate > QV_MAX_RATE) return false;
  // -1 is the only negative count let through; open_with later turns 0 into one pass.
  if (options->passes < -1) return false;
  return options->rules <= QV_RULES_STRICT;
}

// What qv_get_info hands out, built once from the loaded song on its heap.
bool build_info(qv_song* s) {
  Song& song = s->song;
  qv_info& info = s->info;
  std::memcpy(s->title, song.title, sizeof s->title);
  // Cuts from the end, one space at a time: "AB  " becomes "AB" after two steps, and a title of
  // spaces alone becomes empty. Spaces inside the title stay.
  for (size_t n = std::strlen(s->title); n > 0 && s->title[n - 1] == ' ';) s->title[--n] = 0;
  info.title = s->title;
  info.tracker = song.tracker;
  info.version = song.version;
  info.channels = song.file_channel_count;
  info.linear_frequencies = (song.flags & module_flag_linear) != 0;
  info.default_speed = song.default_speed;
  info.default_bpm = song.default_bpm;
  info.order_count = sequencer_order_count(song);
  info.restart_position = song.restart_position;
  info.orders = song.order_table;
  info.pattern_count = song.pattern_count;
  // One entry more than needed, so that a song without patterns still asks for a size above 0 and
  // null can only mean failure.
  uint16_t* rows = static_cast<uint16_t*>(player_alloc(song, (song.pattern_count + 1u) * sizeof(uint16_t)));
  // Read as unsigned, so the count lies in 0..255; qv_get_channel compares with the same cast.
  const int32_t instruments = static_cast<uint8_t>(song.instrument_count);
  auto* instrument_infos = static_cast<qv_instrument_info*>(player_alloc(song, (instruments + 1u) * sizeof(qv_instrument_info)));
  // Nothing is freed here or below on failure: the arrays are on the song's heap, and open_with
  // closes the song when this returns false.
  if (rows == nullptr || instrument_infos == nullptr) return false;
  for (int32_t p = 0; p < song.pattern_count; ++p) rows[p] = song.patterns[p].row_count;
  info.pattern_rows = rows;
  for (int32_t n = 0; n < instruments; ++n) {
    const Instrument& instrument = song.instruments[n];
    qv_instrument_info& to = instrument_infos[n];
    to.name = instrument.name;
    to.sample_count = static_cast<int32_t>(instrument.sample_count);
    auto* samples = static_cast<qv_sample_info*>(player_alloc(song, (instrument.sample_count + 1u) * sizeof(qv_sample_info)));
    if (samples == nullptr) return false;
    for (uint32_t k = 0; k < instrument.sample_count; ++k) {
      const Sample* sample = instrument.samples[k];
      qv_sample_info& out = samples[k];
      // An empty slot keeps its place, so that the index here stays the slot number that
      // qv_get_channel reports as the sample.
      if (sample == nullptr) {
        out.name = "";
        continue;
      }
      out.name = sample->name;
      out.length = sample->length;
      // Loop types other than 1 and 2 are shown as no loop, and the start and length below then
      // read 0 whatever the sample holds.
      out.loop_type = sample->loop_type == 1 || sample->loop_type == 2 ? sample->loop_type : 0;
      out.loop_start = out.loop_type != 0 ? sample->loop_start : 0;
      out.loop_length = out.loop_type != 0 ? sample->loop_length : 0;
      out.bits = sample->is_16bit ? 16 : 8;
      out.volume = std::min<uint8_t>(sample->volume, 64);  // a file may store more; the hand-over plays 64 at most
      out.panning = sample->panning;
      out.finetune = sample->finetune;
      out.relative_note = sample->relative_note;
      out.adpcm = sample->packing == 0xAD;
    }
    to.samples = samples;
  }
  info.instrument_count = instruments;
  info.instruments = instrument_infos;
  info.missing_bytes = song.missing_bytes;
  return true;
}

// Opens through a source made ready by `select`.
template <typename Select>
qv_song* open_with(Select select, const void* name, const qv_options* given, qv_status* status) {
  qv_options options;
  // Tested before anything is allocated, so a refusal has nothing to undo.
  if (!read_options(given, &options)) {
    set_status(status, QV_ERROR_OPTIONS);
    return nullptr;
  }
  qv_song* s = record_new<qv_song>();
  SourceReader* reader = record_new<SourceReader>();
  // The two allocations are tested together; record_delete accepts the null one, so whichever
  // succeeded is released.
  if (s == nullptr || reader == nullptr) {
    record_delete(s);
    record_delete(reader);
    set_status(status, QV_ERROR_OUT_OF_MEMORY);
    return nullptr;
  }
  // The source has to be chosen before song_open, which reads the module through this reader. What
  // `name` means depends on that choice: the data, a path, or null for a stream.
  select(*reader);
  Song& song = s->song;
  song.rules = options.rules == QV_RULES_STRICT ? SongRules::strict : SongRules::tracker;  // the loader reads them
  const bool loaded = song_open(song, *reader, name, options.rate, 0) != 0;
  // The reader serves the load alone and goes whether the load succeeded or not.
  record_delete(reader);
  if (!loaded) {
    // Taken before qv_close, which destroys the record that holds load_failure.
    const qv_status failure = status_of(song.load_failure);
    qv_close(s);
    set_status(status, failure);
    return nullptr;
  }
  // Passes left at 0 mean one pass; -1 is handed on as it is.
  song.passes = options.passes == 0 ? 1 : options.passes;
  s->rules = options.rules;
  // Nothing has been rendered yet, so a first seek by time may run forward without a restart.
  s->timeline_from_start = true;
  if (!song_keep_played_rows(song) || !build_info(s)) {
    qv_close(s);
    set_status(status, QV_ERROR_OUT_OF_MEMORY);
    return nullptr;
  }
  song.pass_rule = song_row_returns;
  set_status(status, QV_OK);
  return s;
}

// Puts the song back at its start for a seek by time (the master volume, the
// channel volumes and the tick hook kept).
void restart(qv_song* s) {
  song_restart(s->song, 0);
  // Makes true again what a seek by order had made false, so that frame numbers can be compared
  // with a render from the start.
  s->timeline_from_start = true;
}

// The song's tick, as the hook hands it out.
void tick_adapter(void* user, const Song& song, uint64_t frames_before, int32_t tick_before) {
  qv_song* s = static_cast<qv_song*>(user);
  // Both this array and the tick below live on the stack, so a hook that wants the values after it
  // returns has to copy them.
  qv_tick_channel channels[channel_max];
  for (int32_t k = 0; k < song.channel_count; ++k) {
    const Channel& c = song.channels[k];
    const Voice& v = *c.voice;
    channels[k] = {c.period,  c.period_offset, c.volume,  c.volume_offset, c.panning, c.volume_envelope_value,
                   c.panning_envelope_value, c.fadeout_volume, v.index, v.final_volume, v.final_pan,
                   v.target_gain_left, v.target_gain_right, v.step_integer, v.step_fraction};
  }
  const qv_tick tick = {frames_before, song.order, song.row, tick_before, song.channel_count, channels};
  // The hook is not tested for null because qv_set_tick_hook installs this adapter only together
  // with a hook.
  s->hook(s->hook_user, &tick);
}

// The song's course, worked out by the first call that asks for it (a
// render alone never needs it); it depends only on what the loader read.
const SongFlow& flow_of(const qv_song* s) {
  // The const is cast away to keep the result in the song, so the first such query writes to it
  // and must not run beside another call on the same song.
  if (!s->song.measured) song_measure(const_cast<qv_song*>(s)->song);
  return s->song.flow;
}

}  // namespace

extern "C" {

// Moves the read position to `target`, rendering only if the block in hand is not the right one.
// Were a block 1000 frames, target 2500 would give block_start 2000, and the next render would go
// on from frame 500 of that block. Returns 0 for a null song or a target at or past the end.
int qv_seek_frame(qv_song* s, uint64_t target) {
  if (s == nullptr) return 0;
  Song& song = s->song;
  // The block the target lies in, cut as a render from the start cuts it.
  const uint64_t block_start = target / output_block_frames * output_block_frames;
  // Tells whether song.block still holds the newest block. A whole block rendered straight into
  // the caller's buffer moves frames_rendered on but not hand_block_start, so the sum no longer
  // matches and the old contents are not reused.
  const bool last_in_hand = song.hand_block_start != UINT64_MAX &&
                            song.hand_block_start + song.block_frames == song.frames_rendered;
  // With the target's block in hand, a seek backwards or forwards inside it only moves block_used.
  const bool reuse = s->timeline_from_start && last_in_hand && song.hand_block_start == block_start;
  if (!reuse) {
    // A later point of a render from the start is reached from here; anything else from the start.
    if (!s->timeline_from_start || block_start < song.frames_rendered) restart(s);
    // Kept aside and put back after the rendering below, so that a seek does not lose the caller's
    // hook.
    const SongTickHook hook = song.tick_hook;
    song.tick_hook = nullptr;  // a seek plays no ticks to the hook
    while (song.frames_rendered < block_start && !song.ended) song_skip_block(song);
    // The target's own block is rendered in full and with its sums kept, so either the 16-bit or
    // the float render can take the rest of it.
    if (!song.ended) {
      song.hand_block_start = song.frames_rendered;
      song_render_block(song, song.block, true);
    }
    song.tick_hook = hook;
  }
  // Marking the block as used up leaves none in hand, so the next render finds the song ended and
  // returns 0 frames. With frames_delivered at end_frame, qv_get_position reports the end.
  if (song.ended && target >= song.end_frame) {
    song.block_used = static_cast<int32_t>(song.block_frames);
    song.frames_delivered = song.end_frame;
    return 0;
  }
  // The render calls go on from this frame of the block, which may be its first.
  song.block_used = static_cast<int32_t>(target - block_start);
  song.frames_delivered = target;
  return 1;
}

qv_song* qv_open_memory(const void* data, size_t size, const qv_options* options, qv_status* status) {
  if (data == nullptr) {
    set_status(status, QV_ERROR_ARGUMENT);
    return nullptr;
  }
  // The size travels to the reader through `select`, the data itself as the name given to
  // song_open.
  return open_with([size](SourceReader& r) { input_source_select(r, 1, size); }, data, options, status);
}

qv_song* qv_open_file(const char* path, const qv_options* options, qv_status* status) {
  if (path == nullptr) {
    set_status(status, QV_ERROR_ARGUMENT);
    return nullptr;
  }
  return open_with([](SourceReader& r) { input_source_select(r, 2, 0); }, path, options, status);
}

qv_song* qv_open_stream(size_t (*read)(void* user, void* buffer, size_t bytes), void* user,
                        const qv_options* options, qv_status* status) {
  if (read == nullptr) {
    set_status(status, QV_ERROR_ARGUMENT);
    return nullptr;
  }
  // The lambda copies the callback and its user pointer; there is no name, since the bytes come
  // from the callback.
  return open_with([read, user](SourceReader& r) { input_source_stream(r, read, user); }, nullptr, options, status);
}

// The song is released before the record that contains it. Pointers got from qv_get_info end here
// too, as they lead into the record and the song's heap.
void qv_close(qv_song* s) {
  if (s == nullptr) return;
  song_release(s->song);
  record_delete(s);
}

// Returns fewer frames than asked for when the last pass ends; the rest of `out` is left
// untouched.
size_t qv_render_s16(qv_song* s, int16_t* out, size_t frames) {
  if (s == nullptr || out == nullptr) return 0;
  return song_render_s16(s->song, out, frames);
}

size_t qv_render_float(qv_song* s, float* out, size_t frames) {
  if (s == nullptr || out == nullptr) return 0;
  return song_render_float(s->song, out, frames);
}

void qv_set_volume(qv_song* s, int volume) {
  if (s == nullptr) return;
  const int32_t v = std::clamp(volume, 0, 64);
  // Volume 48 stores 80 - 48 = 32. The store is atomic because qv_device_set_volume comes through
  // here while the feeder thread renders.
  s->song.divisor.store(v == 0 ? silent_divisor : divisor_base - v, std::memory_order_relaxed);
}

// For a caller that renders by itself: it changes the voice directly. qv_device_set_channel_volume
// stores only the cut, because there the voices belong to the feeder thread.
void qv_set_channel_volume(qv_song* s, int channel, int volume) {
  if (s == nullptr || channel < 0 || channel >= s->song.channel_count) return;
  // Stored as the amount taken away, so 0 is full volume: volume 48 stores 16, and the line below
  // gets 48 back from it.
  s->song.channel_cut[channel].store(64 - std::clamp(volume, 0, 64), std::memory_order_relaxed);
  // Heard at once: the channel's voice takes its new gains now.
  Channel& c = s->song.channels[channel];
  if (c.voice != nullptr) voice_set_gains(*c.voice, 64 - s->song.channel_cut[channel].load(std::memory_order_relaxed));
}

int qv_seek_ms(qv_song* s, uint64_t ms) {
  if (s == nullptr) return 0;
  // floor(ms x rate / 1000) without overflow for any ms.
  const uint64_t rate = s->song.rate;
  // Whole seconds and the remaining milliseconds are converted apart: 2500 ms at rate 44100 is 2 x
  // 44100 + 500 x 44100 / 1000 = 110250.
  const uint64_t target = ms / 1000 * rate + ms % 1000 * rate / 1000;
  return qv_seek_frame(s, target);
}

int qv_seek_order(qv_song* s, int order, int row) {
  if (s == nullptr || order < 0 || order >= sequencer_order_count(s->song) || row < 0) return 0;
  const uint8_t pattern = s->song.order_table[order];
  // An order may name a pattern the song does not have; it counts as one row, so only row 0 can be
  // sought there.
  const int32_t rows = pattern < s->song.pattern_count ? s->song.patterns[pattern].row_count : 1;
  if (row >= rows) return 0;
  // Leaves the request for the next block rendered and drops the rest of the block in hand.
  song_seek_order(s->song, order, row);
  s->song.ended = false;  // a song at its end plays on from there
  // From here frames_rendered no longer matches a render from the start, so the next seek by time
  // restarts the song first.
  s->timeline_from_start = false;
  return 1;
}

// Gives 0 for a song that does not end, where qv_length_frames gives UINT64_MAX. Otherwise it is
// the length of the first pass, whatever number of passes was asked for.
uint64_t qv_length_ms(const qv_song* s) {
  if (s == nullptr || !flow_of(s).ends) return 0;
  return song_ms_after(s->song, s->song.flow.first_pass_frames);
}

uint64_t qv_order_ms(const qv_song* s, int order) {
  const uint64_t frame = qv_order_frame(s, order);
  // UINT64_MAX means no such time and has to bypass the conversion, which would turn it into an
  // ordinary number.
  return frame == UINT64_MAX ? UINT64_MAX : song_ms_after(s->song, frame);
}

uint64_t qv_length_frames(const qv_song* s) {
  if (s == nullptr || !flow_of(s).ends) return UINT64_MAX;
  return s->song.flow.first_pass_frames;
}

uint64_t qv_order_frame(const qv_song* s, int order) {
  // The bound is the 256 possible orders, not the song's order count; an order the song's course
  // does not reach gives UINT64_MAX below.
  if (s == nullptr || order < 0 || order >= 256) return UINT64_MAX;
  const uint64_t frame = flow_of(s).order_frames[order];
  return frame == song_flow_never ? UINT64_MAX : frame;
}

void qv_get_position(const qv_song* s, qv_position* position) {
  if (position == nullptr) return;
  *position = qv_position{};
  if (s == nullptr) return;
  const Song& song = s->song;
  position->frame = song.frames_delivered;
  position->ms = song_ms_after(song, song.frames_delivered);
  // The song can be at its end while frames of its last block still wait to be handed out, so both
  // conditions are needed.
  position->ended = song.ended && song.frames_delivered >= song.end_frame;
  const BlockPositions& b = song.block_positions;
  uint32_t where, state, tempo;
  if (song.frames_delivered == 0 && song.block_frames == 0) {
    // Before the first render: where the song starts.
    where = static_cast<uint32_t>(song.next_order >= 0 ? song.next_order : 0) << 16;
    state = 0;
    tempo = song_tempo(song);
  } else {
    // The last frame handed out, counted from the block's start; the lower bound keeps it at 0
    // when nothing of the block has been used yet.
    const int32_t frame = std::max(song.block_used, 1) - 1;
    where = b.at_start;
    state = b.state_at_start;
    tempo = b.tempo_at_start;
    // Keeps the last tick that began at or before that frame. With ticks at 0, 882 and 1764 and
    // 1000 frames used, frame 999 selects the tick at 882. If no tick has begun yet, the values at
    // the block's start stand.
    for (int32_t k = 0; k < b.tick_count && b.tick_frame[k] <= frame; ++k) {
      where = b.tick_position[k];
      state = b.tick_state[k];
      tempo = b.tick_tempo[k];
    }
  }
  // Each of these words packs two values: a state of 0x00020005 is pass 2, tick 5.
  position->pass = static_cast<int32_t>(state >> 16);
  position->tick = static_cast<int32_t>(state & 0xFFFF);
  position->order = static_cast<int32_t>(where >> 16);
  position->row = static_cast<int32_t>(where & 0xFFFF);
  // The mask holds the index to 0..255.
  const uint8_t pattern = song.order_table[position->order & 0xFF];
  position->pattern = pattern;
  position->speed = static_cast<int32_t>(tempo >> 16);
  position->bpm = static_cast<int32_t>(tempo & 0xFFFF);
  // Unlike the position and tempo above, the level is that of the whole block, not of the tick
  // found.
  const uint32_t level = song_level(song);
  position->level_left = static_cast<int32_t>(level >> 16);
  position->level_right = static_cast<int32_t>(level & 0xFFFF);
}

// Points into the song's record, so it is good until qv_close; nothing is built or measured by
// this call.
const qv_info* qv_get_info(const qv_song* s) { return s != nullptr ? &s->info : nullptr; }

int qv_get_cell(const qv_song* s, int pattern, int row, int channel, qv_cell* cell) {
  // Cleared before the other tests, so a refused request leaves an empty cell rather than old
  // contents.
  if (cell != nullptr) *cell = qv_cell{};
  if (s == nullptr || cell == nullptr) return 0;
  const Song& song = s->song;
  if (pattern < 0 || pattern >= song.pattern_count || channel < 0 || channel >= song.channel_count) return 0;
  const Pattern& p = song.patterns[pattern];
  if (row < 0 || row >= p.row_count || p.cells == nullptr) return 0;
  // Cells lie row by row: with 8 channels, row 3, channel 2 is cell 3 x 8 + 2 = 26.
  const Cell& c = p.cells[row * song.channel_count + channel];
  // Notes past B-7 play as a key off, and are shown as one.
  *cell = {std::min<uint8_t>(c.note, 97), c.instrument, c.volume, c.effect, c.effect_param};
  return 1;
}

void qv_get_channel(const qv_song* s, int channel, qv_channel* state) {
  if (state == nullptr) return;
  *state = qv_channel{};
  // 0 is a real sample slot, so -1 stands for none; the early returns below leave it so.
  state->sample = -1;
  if (s == nullptr || channel < 0 || channel >= s->song.channel_count) return;
  const Song& song = s->song;
  const Channel& c = song.channels[channel];
  if (c.period == 0 && c.voice->sample == nullptr) return;  // nothing played yet
  // The index counts from 0 and the note handed out from 1, as does the instrument below, where 0
  // is left to mean none.
  state->note = c.note_index + 1;
  // An instrument number beyond the song's plays as no instrument at all.
  const bool known = c.instrument_index < static_cast<uint8_t>(song.instrument_count);
  state->instrument = known ? c.instrument_index + 1 : 0;
  const Instrument& instrument = channel_instrument(song, c);
  // The instrument's map chooses the sample by note; a slot past its count or without a sample
  // stays at -1.
  const uint8_t slot = instrument.sample_map[c.note_index];
  if (slot < instrument.sample_count && instrument.samples[slot] != nullptr) state->sample = slot;
  // Volume, envelope and fade-out are multiplied first and divided once, so only one rounding
  // occurs. Volume 40 with envelope 32 and fade-out 65536 gives 40 x 32 x 65536 / (64 x 65536) =
  // 20.
  const int64_t volume = int64_t{std::clamp(c.volume + c.volume_offset, 0, 64)} * c.volume_envelope_value * c.fadeout_volume;
  state->volume = static_cast<int32_t>(volume / (int64_t{64} * 65536));
  state->panning = c.voice->final_pan;
  // The size of the value the channel's voices add at their positions.
  int32_t level = 0;
  bool active = false;
  // A channel can sound through two voices, the second 32 places further on in the array; both add
  // to the level, and either one makes the channel active.
  for (const Voice* v : {&song.voices[channel], &song.voices[channel + 32]}) {
    if (v->sample == nullptr) continue;
    active = true;
    // The position is held to at most `length`, and the value is widened before abs so that -32768
    // has a positive counterpart.
    const int32_t value = std::abs(static_cast<int32_t>(v->sample->data[std::min(v->position, v->sample->length)]));
    // The louder side counts: a value of 1000 with gains 128 and 64 adds 1000 x 128 / 255 = 501.
    level += value * std::max(v->current_gain_left, v->current_gain_right) / 255;
  }
  // Two loud voices can add up to more than one full-size value, so the sum is capped.
  state->level = std::min(level, 32768);
  state->active = active;
}

void qv_set_tick_hook(qv_song* s, qv_tick_hook hook, void* user) {
  if (s == nullptr) return;
  s->hook = hook;
  s->hook_user = user;
  // A null hook removes the adapter as well, so no tick data is gathered for nobody. The song gets
  // `s` as its user pointer, while the caller's own is kept in hook_user.
  s->song.tick_hook = hook != nullptr ? tick_adapter : nullptr;
  s->song.tick_hook_user = s;
}

const char* qv_status_text(qv_status status) {
  switch (status) {
    case QV_OK: return "success";
    case QV_ERROR_ARGUMENT: return "a null pointer or a value out of range";
    case QV_ERROR_OPTIONS: return "options with an unknown size, rate or rule set";
    // The load failures share their wording with the loader's texts; only the statuses without a
    // LoadFailure have theirs here.
    case QV_ERROR_OPEN: return load_failure_text(LoadFailure::open);
    case QV_ERROR_READ: return load_failure_text(LoadFailure::read);
    case QV_ERROR_NOT_XM: return load_failure_text(LoadFailure::not_xm);
    case QV_ERROR_SHORT_HEADER: return load_failure_text(LoadFailure::short_header);
    case QV_ERROR_OLD_VERSION: return load_failure_text(LoadFailure::old_version);
    case QV_ERROR_TOO_MANY_CHANNELS: return load_failure_text(LoadFailure::too_many_channels);
    case QV_ERROR_NO_CHANNELS: return load_failure_text(LoadFailure::no_channels);
    case QV_ERROR_BAD_HEADER_SIZE: return load_failure_text(LoadFailure::bad_header_size);
    case QV_ERROR_TOO_MANY_SAMPLES: return load_failure_text(LoadFailure::too_many_samples);
    case QV_ERROR_ADPCM_16BIT: return load_failure_text(LoadFailure::adpcm_16bit);
    case QV_ERROR_OUT_OF_MEMORY: return load_failure_text(LoadFailure::out_of_memory);
    case QV_ERROR_TOO_LARGE: return load_failure_text(LoadFailure::too_large);
    case QV_ERROR_DEVICE: return "the sound device cannot be opened";
    case QV_ERROR_THREAD: return "the player's thread cannot be started";
  }
  // A C caller can pass any number as a status, so one outside the list still gets a printable
  // text.
  return "unknown status";
}

const char* qv_version(void) { return QUINTAVELL_VERSION_TEXT; }

}  // extern "C"
