// The sequencer: the song advanced tick by tick, row by row, channel by
// channel, with note and instrument latching and the hand-over of every
// channel to its voice at the end of its work.
#pragma once

#include <cstdint>

#include "player/channel.h"
#include "player/module.h"
#include "player/song.h"

namespace player {

// Advances the song by one tick: a row pass on the first tick of a row, a
// tick pass on the others. Called whenever the frames of a tick are done.
void sequencer_tick(Song& song);

// A tick lasts 2.5 / BPM seconds: rate x 5 / (2 x BPM) frames rounded down,
// 110250 / BPM at 44,100 a second.
// Sets the song's samples_per_tick so (BPM 0 counts as 1). Applies from the
// tick in which it is set.
void sequencer_set_bpm(Song& song, uint32_t bpm);

// The per-channel work of the first tick of a row and of the later ticks.
void sequencer_process_row(Song& song);
void sequencer_process_tick(Song& song);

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
