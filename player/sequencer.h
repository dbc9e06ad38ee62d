// The sequencer: the song advanced tick by tick, row by row, channel by
// channel, with note and instrument latching and the hand-over of every
// channel to its voice at the end of its work.
#pragma once

#include <cstdint>

#include "player/channel.h"
#include "player/module.h"

namespace player {

// Advances the song by one tick: a row pass on the first tick of a row, a
// tick pass on the others. Called whenever the frames of a tick are done.
void sequencer_tick(Module* song);

// A tick lasts 2.5 / BPM seconds: 110250 / BPM frames at 44,100 a second.
constexpr uint32_t frames_per_bpm = 110250;

// Sets module.samples_per_tick to frames_per_bpm / BPM (BPM 0 gives
// frames_per_bpm). Applies from the tick in which it is set.
void sequencer_set_bpm(uint32_t bpm);

// The per-channel work of the first tick of a row and of the later ticks.
void sequencer_process_row(Module* song);
void sequencer_process_tick(Module* song);

// Volume, panning, envelopes, fade-out and key-off from the sample's
// defaults; requests a volume and a panning update.
void channel_reset_instrument(Channel& channel, const Sample& sample);

// The instrument that instrument_index names, or an empty one (no samples,
// no envelopes) when the module has fewer instruments.
const Instrument& channel_instrument(const Module& song, const Channel& channel);

// The sample that the instrument maps the latched note to, or the empty sample.
Sample& channel_sample(const Instrument& instrument, const Channel& channel);

// The rules the song plays by. Under the strict rules the row after a
// pattern's last row is row 0 of the next order, and an instrument holds at
// most 16 samples. The tracker rules add what the tracker the format comes
// from does (loop_carry_row below); the player's own calls play strict.
enum class SongRules : uint8_t { strict, tracker };
extern SongRules song_rules;

// Under the tracker rules, what a pattern hands on to the next order: the
// row of the last E60 played in the pattern and the row the last loop jump
// (E6x, x > 0) of the pattern went back to, -1 for none. Both are forgotten
// whenever the order changes.
struct LoopCarry {
  int32_t start_row;
  int32_t jump_row;
};
extern LoopCarry loop_carry;

// The row the next order starts at when a pattern runs off its last row:
// under the tracker rules the row a loop of the pattern went back to, if the
// last E60 of the pattern stood on it; otherwise 0.
inline int32_t loop_carry_row(SongRules rules, const LoopCarry& carry) {
  return rules == SongRules::tracker && carry.jump_row >= 0 && carry.jump_row == carry.start_row ? carry.jump_row : 0;
}

// Orders in use: song_length, but never past the 256 entries of the order table.
inline int32_t sequencer_order_count(const Module& song) { return song.song_length < 256 ? song.song_length : 256; }

}  // namespace player
