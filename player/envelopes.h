// Volume and panning envelopes, fade-out and the instrument's auto-vibrato.
#pragma once

#include "player/channel.h"
#include "player/module.h"

namespace player {

enum class EnvelopeKind : uint8_t { volume, panning };

// Advances the chosen envelope of the channel by one tick and requests the
// matching update. Points at or past the count (at most 12) are never read.
void envelope_step(Channel& channel, const Instrument& instrument, EnvelopeKind kind);

// After a key-off: fadeout_volume falls by the instrument's fade-out, not below 0.
void fadeout_step(Channel& channel, const Instrument& instrument);

// The auto-vibrato's offset for the channel's sweep and phase, for an
// instrument whose vibrato depth is not 0.
int32_t autovibrato_offset(const Channel& channel, const Instrument& instrument);

// Adds the instrument's auto-vibrato to period_offset, advances its sweep
// and phase, and requests a frequency update. Depth 0 (most instruments)
// adds 0 whatever the wave; the sweep and phase move all the same.
inline void autovibrato_step(Channel& channel, const Instrument& instrument) {
  if (instrument.vibrato_depth != 0) channel.period_offset += autovibrato_offset(channel, instrument);
  channel.autovibrato_ticks = channel.autovibrato_ticks + 1 < instrument.vibrato_sweep ? channel.autovibrato_ticks + 1
                                                                                       : instrument.vibrato_sweep;
  channel.update_flags |= update_frequency;
  channel.autovibrato_position = (channel.autovibrato_position + instrument.vibrato_rate) & 255;
}

// The auto-vibrato waveform value at a phase 0..255, by type: sine, square,
// falling ramp, rising ramp (3 and above); -64..64.
int32_t autovibrato_wave(uint8_t type, int32_t position);

// Effect L: moves the volume envelope to tick position `tick`; past the
// second-last point it holds the last point's value.
void envelope_set_position(Channel& channel, const Instrument& instrument, uint16_t tick);

}  // namespace player
