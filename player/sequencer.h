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

// Orders in use: song_length, but never past the 256 entries of the order table.
inline int32_t sequencer_order_count(const Module& song) { return song.song_length < 256 ? song.song_length : 256; }

}  // namespace player
