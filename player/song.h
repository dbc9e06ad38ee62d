// One song: the module read from its file and everything that plays it -
// its private heap, its channels and voices, the sequencer's song-wide
// fields, the output rate with what the rate decides, and the state of
// rendering it block by block. Loader, sequencer, effects, mixer and block
// renderer all take the song they work on; nothing of a song is kept
// anywhere else, so any number of songs play at once, each on its own
// thread if need be.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/win32.h"
#include "player/channel.h"
#include "player/mixer.h"
#include "player/module.h"

namespace player {

// The channel's period, volume and panning as the row pass found them,
// before this row's note, instrument and volume column acted; the note delay
// returns to them. Taken for each channel in turn.
struct RowEntryState {
  int32_t period;
  int32_t volume;
  int32_t panning;
};

constexpr int output_block_frames = 1024;
constexpr int output_channels = 2;  // stereo, left value first
constexpr int output_block_values = output_block_frames * output_channels;

// Where the song stood in the block last rendered: the position of its first
// frame and the first frame and position of each tick that began in it. A
// block holds at most 3 tick starts at any tempo from 32 to 255 BPM at
// 44,100 frames a second; past the capacity, the last entry takes each later
// tick.
constexpr int block_tick_capacity = 8;
struct BlockPositions {
  uint32_t at_start;                           // order << 16 | row
  int32_t tick_count;                          // 0..block_tick_capacity
  int32_t tick_frame[block_tick_capacity];     // 0..1023, ascending
  uint32_t tick_position[block_tick_capacity];
  // The same for the tick counter, the speed and BPM and the pass: for the
  // public interface's exact position.
  uint32_t state_at_start;                     // pass << 16 | tick
  uint32_t tempo_at_start;                     // speed << 16 | BPM
  uint32_t tick_state[block_tick_capacity];
  uint32_t tick_tempo[block_tick_capacity];
};

// Called right after each sequencer tick with the song, the frames rendered
// before the tick and Module.tick before it (quintavell-play's tick dump).
struct Song;
using SongTickHook = void (*)(void* user, const Song& song, uint64_t frames_before, int32_t tick_before);

// What the song has played in its current pass, to tell where the pass ends
// (see SongFlow below): a bit for each row played outside every pattern loop,
// and the hashes of the loop states of rows played inside one.
struct PlayedRows {
  uint8_t* bits;        // from the private heap; null when the song keeps no record
  uint64_t* states;     // played_state_slots entries, 0 for a free one
  uint32_t state_count;
  uint32_t first_row[257];  // the bit of row 0 of each order; [256] the total
};
constexpr uint32_t played_state_slots = 4096;  // loop states kept per pass (32 KB): a power of two

// The rules a song plays by. Under the strict rules the row after a
// pattern's last row is row 0 of the next order, and an instrument holds at
// most 16 samples. The tracker rules are the strict ones and what the
// tracker the format comes from does besides: a pattern loop's start row
// carries into the next order (loop_carry_row, sequencer.h), a pattern
// break's row counts in the pattern it goes to rather than in the one it
// leaves, a break in the last order or a jump past the song continues at
// the restart position, a pattern delay repeats its row at the
// speed the row's first tick ends with, and an instrument holds up to 255
// samples. Strict is 0, so that a new record (the
// program-wide song among them) plays by the strict rules.
enum class SongRules : uint8_t { strict, tracker };

// Under the tracker rules, what a pattern hands on to the next order: the
// row of the last E60 played in the pattern and the row the last loop jump
// (E6x, x > 0) of the pattern went back to, -1 for none. Both are forgotten
// whenever the order changes.
struct LoopCarry {
  int32_t start_row;
  int32_t jump_row;
};

// The master volume divides every value: x 16 / divisor; at full volume the
// divisor is 16 and the values pass unchanged.
constexpr int32_t output_full_volume_divisor = 16;

// The course of a song without its sound, from a run of the real sequencer
// that mixes nothing (song_measure). A pass of the song ends the first time
// the run comes to an (order, row) it has already played and would go on
// from there as before: through a position jump or break back, through the
// restart position, or by running off the last order. Rows that a pattern
// loop (E6x) repeats are played again, not an end, unless the loop comes back
// to a row in the very state (loop counters and loop rows) it played it in
// before, as a loop that never runs out does. A pattern delay (EEx) only
// makes its row longer.
struct SongFlow {
  bool ends;                   // false when the first pass had not ended within the limits below
  uint64_t first_pass_frames;  // from the start to the first return
  uint64_t later_pass_frames;  // from that return to the next one, what each further pass takes; 0 if none came
  int32_t return_order;        // where the song returns to after a pass
  int32_t return_row;
  uint64_t order_frames[256];  // frames before the first row played in each order; song_flow_never if none
};
constexpr uint64_t song_flow_never = UINT64_MAX;
// A day of song time, or 2^20 rows a pass (35 hours at speed 6 and 125 BPM;
// the row limit comes first only for rows shorter than 82 ms): a song that
// has not ended by then is taken to play without end.
constexpr uint64_t song_flow_limit_seconds = 86400;
constexpr uint32_t song_flow_limit_rows = uint32_t{1} << 20;

struct Song : Module {
  HANDLE heap;                 // the private heap: patterns, instruments, samples, the played rows
  LoadFailure load_failure;    // why the load failed; ok after a success
  char title[21];              // at most 20 characters, NUL-terminated
  char tracker[21];            // the tracker's name, trailing spaces cut
  uint16_t version;            // the format version, 0x0104 for 1.04
  uint16_t stored_pattern_count;  // patterns the file stores (pattern_count adds those the orders name)
  uint64_t missing_bytes;      // what a cut-off file lacks of what its sizes promise

  // The output rate and what it decides (song_set_rate).
  // Every field of a new record is 0, so that the program-wide one costs
  // the program nothing but zero-filled memory: the rate is set when a song
  // is opened.
  uint32_t rate;               // frames a second
  uint32_t tick_numerator;     // rate x 5: a tick lasts tick_numerator / (2 x BPM) frames
  uint64_t zero_step_24;       // 256 / rate x 2^24: a 256 Hz step at 24 fraction bits, for voices whose step is 0
  int32_t ramp_length;         // frames over which a gain change is spread
  float ramp_divisor;          // 255 x ramp_length

  Channel channels[channel_max];
  Voice voices[voice_count];
  std::atomic<int32_t> channel_cut[channel_max];  // 64 less the player's volume 0..64 of each channel: 0 plays it as composed

  SongRules rules;             // chosen before the load: the loader reads it too
  // Set only in the copy that song_measure runs: the song's course follows
  // from the first tick of each row alone (no effect of a later tick moves
  // the position, the speed or the tempo), and nothing reaches the voices.
  bool measuring;

  // The sequencer's song-wide fields.
  uint32_t bpm;                // the tempo the tick length follows (BPM 0 counts as 1)
  bool position_jump_mark;     // set by B, cleared at every row pass: a later D keeps B's order
  LoopCarry loop_carry;        // under the tracker rules
  int32_t delay_rows;          // the pattern delay of the row (EEx: x), 0 for none
  RowEntryState row_entry_state;

  // Rendering, block by block.
  alignas(64) MixFrame accumulation[mix_frames_max];
  LapArea* laps;               // one for each channel, on the heap; null where the mixer mixes lap by lap
  bool sums_cleared;           // the accumulation area is all zeros: the last conversion cleared it
  BlockPositions block_positions;
  uint64_t frames_rendered;    // by the block renderer since the start
  uint32_t block_level;        // of the block last rendered: left mean << 16 | right mean
  uint32_t block_position;     // order << 16 | row at its last frame
  uint32_t block_tempo;        // speed << 16 | BPM at its last frame
  uint32_t block_frames;       // frames of it that belong to the song (fewer only at the end)
  std::atomic<int32_t> divisor;     // the master volume's divisor, 0 = full
  std::atomic<int32_t> seek_order;  // the order the next block starts at; -1 for none
  std::atomic<int32_t> seek_row;    // and its row
  SongTickHook tick_hook;
  void* tick_hook_user;

  // The passes. The rule that tells a pass's end is song_row_returns, set
  // where the song counts its passes (the program-wide song does not: it
  // plays without end, and a program that never counts carries no code for it).
  bool (*pass_rule)(Song& song);
  PlayedRows played;
  int32_t passes;              // passes to play; -1 without end
  int32_t pass;                // 0 in the first
  bool ended;                  // the last pass has ended
  uint64_t end_frame;          // the frame at which it ended

  // The caller-buffer render: the block in hand and what of it is handed out.
  int16_t block[output_block_values];
  int32_t block_used;          // frames of it handed out; output_block_frames: none in hand
  uint64_t hand_block_start;   // the frame at which the block held in `block` starts; UINT64_MAX for none
  uint64_t frames_delivered;   // since the start or the last seek by time

  // The course of the song, from the run of song_measure.
  bool measured;
  SongFlow flow;
};

// The 336 bytes into which the file header is read, over the Module.
inline char* module_header(Song& song) { return reinterpret_cast<char*>(static_cast<Module*>(&song)) + module_header_offset; }

// A zero-filled block from the song's private heap, or null.
void* player_alloc(Song& song, size_t bytes);

// Sets the output rate and what follows from it. At 44,100: 110250 / BPM
// frames a tick, ramps of 128 frames.
void song_set_rate(Song& song, uint32_t rate);

// Song time in whole milliseconds after a number of frames, rounded down,
// taken from the whole count so that no remainder is lost on the way.
inline uint64_t song_ms_after(const Song& song, uint64_t frames) { return frames * 1000 / song.rate; }

// Clears the voices, channels and rendering state and puts the song at its
// start (or at row 0 of start_order): what a loaded song is before its first
// frame. The played rows are cleared, the master volume kept.
void song_restart(Song& song, int32_t start_order);

// Reads everything after the 336-byte header, which is already in the
// Module, through the open input source. Non-zero on success, 0 on failure
// (load_failure says why).
struct SourceReader;
int module_load(Song& song, SourceReader& source);

// Empties the record, then on a private heap of its own loads the song from
// the selected input source at `rate` and puts it at its start (or at row 0 of start_order). The master volume is
// kept. 0 on failure (load_failure says why); song_release then releases
// what it took.
int song_open(Song& song, SourceReader& source, const void* name, uint32_t rate, int32_t start_order);
// Releases the private heap and empties the record (the master volume and
// the rate kept).
void song_release(Song& song);

// The record of played rows, taken once from the private heap; false when it
// cannot be had.
bool song_keep_played_rows(Song& song);
// True when the row that the next tick starts (the position it moves to)
// ends the pass; records it as played otherwise. Only for the first tick of
// a row, before sequencer_tick.
bool song_row_returns(Song& song);
// Forgets every row played: a new pass starts.
void song_clear_played(Song& song);

// Runs a copy of the song through the sequencer from the start without
// mixing, for two passes (or up to the limits), and keeps the course in
// song.flow: the row pass of every row's first tick, its effects included,
// and the tick count of the later ticks. The song
// itself is not touched (the device may be playing it); the copy lives in
// heaps of its own, released at the end. False when memory for it cannot be
// had (the flow then says the song does not end).
bool song_measure(Song& song);

// Renders the next 1024 frames into `out` (2048 values) and records the
// block's level, position and tempo. Past the end of the last pass the frames
// are silent (block_frames says how many belong to the song). With
// sums_kept the accumulation area keeps the block's sums afterwards.
void song_render_block(Song& song, int16_t* out, bool sums_kept);
// Runs whole blocks forward without summing anything: positions, loops,
// ramps, envelopes and the sequencer move exactly as song_render_block moves
// them.
void song_skip_block(Song& song);

// The caller-buffer render: up to `frames` frames into `out`, as 16-bit
// values or as the sums / 32,768, continuing the same stream; the frames
// written, fewer only at the end of the last pass.
size_t song_render_s16(Song& song, int16_t* out, size_t frames);
size_t song_render_float(Song& song, float* out, size_t frames);
// Continues at `row` of `order` as a pattern jump would, with the next frame
// rendered (the rest of the block in hand is dropped).
void song_seek_order(Song& song, int32_t order, int32_t row);
// For the last frame handed out: the level of its block, its speed and BPM,
// its position (order << 16 | row); 0 before the first.
uint32_t song_level(const Song& song);
uint32_t song_block_tempo(const Song& song);
uint32_t song_position_now(const Song& song);

// Converts the accumulation area as it stands into `out` and sets the
// block's level (tests put sums of their own there).
void song_convert_block(Song& song, int16_t* out);

// The position (order << 16 | row) of frame 0..1023 of the block last rendered.
uint32_t song_block_position_at(const Song& song, int32_t frame);

// Speed << 16 | BPM as they stand, the BPM from the tick length.
uint32_t song_tempo(const Song& song);

}  // namespace player
