// What the effect handlers, the volume column and the row and tick passes
// share: the two handler tables, the building blocks of the slides and
// waveforms, and the per-row state the position and delay effects need.
#pragma once

#include <cstdint>

#include "player/channel.h"
#include "player/module.h"
#include "player/song.h"

namespace player {

// One effect handler: the channel, its cell of the current row (parameter,
// and the volume byte that the note delay replays), the channel's sample and
// instrument for this tick, and the song.
using EffectHandler = void (*)(Channel& channel, const Cell& cell, Sample& sample,
                               const Instrument& instrument, Song& song);

// First tick of a row: effects 1..33 (X = 33); entry 0 and the rest are null.
constexpr int first_tick_effect_count = 34;
extern const EffectHandler first_tick_effects[first_tick_effect_count];
// Later ticks: effects 0..29 (T = 29); effects without action are null.
constexpr int later_tick_effect_count = 30;
extern const EffectHandler later_tick_effects[later_tick_effect_count];

// The volume column on the first tick of a row and on the later ticks.
void volume_column_row(Channel& channel, uint8_t volume_byte);
void volume_column_tick(Channel& channel, uint8_t volume_byte);

// Vibrato offset at the current phase into period_offset (frequency bit);
// the phase advances only through vibrato_advance.
void vibrato_apply(Channel& channel);
void vibrato_advance(Channel& channel);
// Tremolo offset into volume_offset, then the phase advances (volume bit).
void tremolo_apply(Channel& channel);
// One tone-portamento step of 4 x porta_speed toward porta_target.
void tone_porta_step(Channel& channel);
// One tick of the tremor cycle: on for tremor_on + 1 ticks, off for tremor_off + 1.
void tremor_step(Channel& channel);

// The volume change of multi-retrigger Rxy, by x: the new, unlimited volume.
using RetrigVolume = int32_t (*)(int32_t volume);
extern const RetrigVolume retrig_volume_table[16];

// Magnitudes of the vibrato and tremolo waveforms at a phase -32..31.
int32_t wave_sine(int32_t position);    // |sin(position x pi / 32)| x 256, 0..256
int32_t wave_ramp(int32_t position);    // 8 x position, or 255 - 8 x (position + 32) below 0
int32_t wave_square(int32_t position);  // 255

// The two halves of an effect parameter or volume-column byte: x and y of xy.
inline uint8_t high_nibble(uint8_t value) { return value >> 4; }
inline uint8_t low_nibble(uint8_t value) { return value & 15; }

// Moves the period by `delta`, kept within +-2^24: far past the 100 Hz floor
// and past hearing in both tables, so that slides repeated without end in
// endless play cannot overflow it.
inline void period_slide(Channel& channel, int32_t delta) {
  constexpr int32_t period_reach = 1 << 24;
  const int32_t moved = channel.period + delta;  // |delta| <= 1020: no overflow inside the reach
  channel.period = moved > period_reach ? period_reach : moved < -period_reach ? -period_reach : moved;
}

// The channel volume limited to 0..64, as the hand-over will limit it: what
// tremolo and tremor build their offsets on.
inline int32_t limited_volume(const Channel& channel) {
  return channel.volume < 0 ? 0 : channel.volume > 64 ? 64 : channel.volume;
}

}  // namespace player
