// What the effects do on the ticks after the first of a row, and the slides
// and waveforms they share with the first tick and the volume column.
#include <algorithm>
#include <cmath>

#include "player/effects.h"
#include "player/sequencer.h"

namespace player {

namespace {

// Vibrato and tremolo magnitudes by the low two bits of their control.
constexpr int32_t (*vibrato_waves[4])(int32_t) = {wave_sine, wave_ramp, wave_square, wave_square};
// Differs from the vibrato table in the last entry only: control 3 gives a sine here and a square
// there.
constexpr int32_t (*tremolo_waves[4])(int32_t) = {wave_sine, wave_ramp, wave_square, wave_sine};

// A phase runs over -32..31: 64 steps per cycle.
int8_t wave_advance(int8_t position, uint8_t speed) {
  // The sum is taken in 32 bits, so it cannot overflow the int8_t. One subtraction is enough for
  // speeds up to 15: 30 + 5 = 35 becomes -29.
  const int32_t next = position + speed;
  return static_cast<int8_t>(next > 31 ? next - 64 : next);
}

// Effect A's slide, also run by 5 and 6: the high nibble slides up and wins.
void volume_slide_step(Channel& channel) {
  const uint8_t memory = channel.volume_slide_memory;
  // A memory of 42 adds 4 and ignores the 2; 04 subtracts 4. The sum may leave 0..64, which is why
  // tremolo and tremor start from limited_volume.
  channel.volume += high_nibble(memory) != 0 ? high_nibble(memory) : -low_nibble(memory);
  channel.update_flags |= update_volume;
}

// pi / 32 as the single-precision value the sine is taken with.
constexpr float sine_radians_per_step = static_cast<float>(3.14159265358979323846 / 32.0);

// Position 16 is a quarter of the cycle and gives 256; position 8 gives 0.7071 x 256, rounded to
// 181. The sign is dropped here, and the callers restore it from the sign of the position.
int32_t sine_magnitude(int32_t position) {
  return static_cast<int32_t>(
      std::lrint(std::fabs(std::sin(position * static_cast<double>(sine_radians_per_step))) * 256.0));
}

// The magnitude at every position a channel's wave position can take
// (-128..127), worked out once by the same operations.
struct SineTable {
  // 16 bits, since the peak of 256 does not fit in a byte.
  int16_t at[256];
};

SineTable make_sine_table() {
  SineTable table{};
  // The counter is wider than int8_t because it has to reach 128 for the loop to end.
  for (int32_t position = -128; position < 128; ++position)
    table.at[position + 128] = static_cast<int16_t>(sine_magnitude(position));
  return table;
}

}  // namespace

int32_t wave_sine(int32_t position) {
  // Built on the first call; the language makes this initialization safe when several threads
  // arrive at once. Positions outside the table are computed directly and give what the table
  // would hold.
  static const SineTable table = make_sine_table();
  return position >= -128 && position < 128 ? table.at[position + 128] : sine_magnitude(position);
}

// Rises from 0 to 248 over positions 0..31, then falls from 255 at -32 to 7 at -1. With the sign
// the callers add, this becomes one steady ramp per cycle with a single jump at the wrap.
int32_t wave_ramp(int32_t position) { return position >= 0 ? 8 * position : 255 - 8 * (position + 32); }

// Constant, because the callers' change of sign between the two halves of the cycle makes the
// square shape.
int32_t wave_square(int32_t) { return 255; }

void vibrato_apply(Channel& channel) {
  const int32_t position = channel.vibrato_position;
  const int32_t magnitude = vibrato_waves[channel.wave_control & 3](position);
  // depth x magnitude / 32 in multiples of 4 period units: at most 120 for depth 15.
  const int32_t offset = ((channel.vibrato_depth * magnitude) >> 5) & ~3;
  // The offset replaces the previous one and never touches channel.period, so the vibrato leaves
  // no lasting change of pitch. The first half of the cycle lowers the period, which raises the
  // pitch.
  channel.period_offset = position >= 0 ? -offset : offset;
  channel.update_flags |= update_frequency;
}

void vibrato_advance(Channel& channel) {
  channel.vibrato_position = wave_advance(channel.vibrato_position, channel.vibrato_speed);
}

void tremolo_apply(Channel& channel) {
  const int32_t position = channel.tremolo_position;
  const int32_t magnitude = tremolo_waves[(channel.wave_control >> 4) & 3](position);
  const int32_t amplitude = (channel.tremolo_depth * magnitude) >> 6;  // depth 15 swings by up to 60 of 64
  const int32_t volume = limited_volume(channel);
  // Limits the swing so that volume plus offset stays within 0..64. With volume 50 and amplitude
  // 60 the offset is at most 14 upward and -50 downward.
  channel.volume_offset = position >= 0 ? std::min(amplitude, 64 - volume) : std::max(-amplitude, -volume);
  channel.tremolo_position = wave_advance(channel.tremolo_position, channel.tremolo_speed);
  channel.update_flags |= update_volume;
}

void tone_porta_step(Channel& channel) {
  channel.update_flags |= update_frequency;
  // Drops any offset left by a vibrato or arpeggio, so that the glide is heard at the period
  // itself.
  channel.period_offset = 0;
  const int32_t step = 4 * channel.porta_speed;  // 4 period units per speed step
  // The limit on each side prevents overshoot: from 1000 toward 1010 with a step of 20, the period
  // lands on 1010. Once there, it stays.
  channel.period = channel.period < channel.porta_target ? std::min(channel.period + step, channel.porta_target)
                                                         : std::max(channel.period - step, channel.porta_target);
}

void tremor_step(Channel& channel) {
  channel.update_flags |= update_volume;
  // Silence comes from an offset that cancels the volume, so channel.volume survives for the next
  // sounding tick.
  if (channel.tremor_counter > channel.tremor_on) channel.volume_offset = -limited_volume(channel);
  channel.tremor_counter += 1;
  // With tremor_on 2 and tremor_off 1 the counter runs 0..4: silent at 3 and 4, sounding at 0, 1
  // and 2. It is kept in the channel, so the cycle carries on from row to row.
  if (channel.tremor_counter > channel.tremor_on + 1 + channel.tremor_off) channel.tremor_counter = 0;
}

// Results are left unlimited: from 64, entry 6 gives 42 and entry 14 gives 96. The rounding also
// matters below zero, where -1 becomes 0 in entry 6 but stays -1 in entry 7.
const RetrigVolume retrig_volume_table[16] = {
    [](int32_t v) { return v; },
    [](int32_t v) { return v - 1; },
    [](int32_t v) { return v - 2; },
    [](int32_t v) { return v - 4; },
    [](int32_t v) { return v - 8; },
    [](int32_t v) { return v - 16; },
    [](int32_t v) { return 2 * v / 3; },  // truncated
    [](int32_t v) { return v >> 1; },     // floor
    [](int32_t v) { return v; },
    [](int32_t v) { return v + 1; },
    [](int32_t v) { return v + 2; },
    [](int32_t v) { return v + 4; },
    [](int32_t v) { return v + 8; },
    [](int32_t v) { return v + 16; },
    [](int32_t v) { return (3 * v) >> 1; },  // floor
    [](int32_t v) { return 2 * v; },
};

// Later-tick effect handlers.

namespace {

void arpeggio(Channel& channel, const Cell& cell, Sample& sample, const Instrument&, Song& song) {
  // Effect 0 with parameter 0 is also what an empty effect column holds, so it must leave the
  // channel alone.
  if (cell.effect_param == 0) return;
  const uint8_t semitones[3] = {0, high_nibble(cell.effect_param), low_nibble(cell.effect_param)};
  // The tick picks the note: for 037, tick 1 takes 3 semitones, tick 2 takes 7 and tick 3 the base
  // note again.
  const int32_t shift = semitones[song.tick % 3];
  channel.period_offset = (song.flags & module_flag_linear)
                              ? 64 * shift  // 64 period units per semitone
                              : amiga_period(channel.real_note + shift, &sample) - amiga_period(channel.real_note, &sample);
  channel.update_flags |= update_frequency;
}

void porta_up(Channel& channel, const Cell&, Sample&, const Instrument&, Song&) {
  constexpr int32_t highest_period = 56;  // the slide stops here
  // A step past the limit lands on it: 60 with a memory of 5 would give 40 and becomes 56. A
  // period already below 56 is brought back up to it.
  channel.period = std::max(channel.period - 4 * channel.porta_up_memory, highest_period);
  channel.period_offset = 0;
  channel.update_flags |= update_frequency;
}

void porta_down(Channel& channel, const Cell&, Sample&, const Instrument&, Song&) {
  // The largest step is 4 x 255 = 1020, the bound period_slide relies on.
  period_slide(channel, 4 * channel.porta_down_memory);
  channel.period_offset = 0;
  channel.update_flags |= update_frequency;
}

void tone_porta(Channel& channel, const Cell&, Sample&, const Instrument&, Song&) { tone_porta_step(channel); }

void vibrato(Channel& channel, const Cell&, Sample&, const Instrument&, Song&) {
  // Applied before advancing, so this tick sounds at the current phase and the new one counts from
  // the next call.
  vibrato_apply(channel);
  vibrato_advance(channel);
}

// The cell is not read: both steps work from the speed and memory already stored in the channel.
void tone_porta_volume_slide(Channel& channel, const Cell&, Sample&, const Instrument&, Song&) {
  tone_porta_step(channel);
  volume_slide_step(channel);
}

void vibrato_volume_slide(Channel& channel, const Cell&, Sample&, const Instrument&, Song&) {
  vibrato_apply(channel);
  vibrato_advance(channel);
  volume_slide_step(channel);
}

void tremolo(Channel& channel, const Cell&, Sample&, const Instrument&, Song&) { tremolo_apply(channel); }

void volume_slide(Channel& channel, const Cell&, Sample&, const Instrument&, Song&) { volume_slide_step(channel); }

void global_volume_slide(Channel&, const Cell&, Sample&, const Instrument&, Song& song) {
  const uint8_t memory = song.global_volume_slide_memory;
  // Limited at every step, unlike the channel volume, so it cannot run past the ends and need time
  // to come back. Each call moves the one value in the song, so H on two channels slides it twice
  // a tick.
  song.global_volume = high_nibble(memory) != 0 ? std::min(song.global_volume + high_nibble(memory), 64)
                                                : std::max(song.global_volume - low_nibble(memory), 0);
}

void panning_slide(Channel& channel, const Cell&, Sample&, const Instrument&, Song&) {
  const uint8_t memory = channel.panning_slide_memory;
  channel.panning = high_nibble(memory) != 0 ? std::min(channel.panning + high_nibble(memory), 255)
                                             : std::max(channel.panning - low_nibble(memory), 0);
  channel.update_flags |= update_panning;
}

void multi_retrigger(Channel& channel, const Cell&, Sample&, const Instrument&, Song& song) {
  const uint8_t interval = channel.retrig_interval_memory;
  // The test for 0 comes first because the remainder would otherwise divide by zero. An interval
  // of 3 restarts the note on ticks 3, 6 and so on, counted afresh with the song's tick.
  if (interval == 0 || song.tick % interval != 0) return;
  channel.update_flags |= update_trigger;
  // The volume changes only on the ticks where the note restarts.
  const uint8_t change = low_nibble(channel.retrig_volume_memory);
  if (change == 0) return;
  channel.update_flags |= update_volume;
  channel.volume = retrig_volume_table[change](channel.volume);
}

void tremor(Channel& channel, const Cell&, Sample&, const Instrument&, Song&) { tremor_step(channel); }

// Extended effects E on later ticks, by x.

void retrigger(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song& song) {
  const uint8_t interval = low_nibble(cell.effect_param);
  // E92 at speed 6 restarts the note on ticks 2 and 4. Unlike R, this has no memory, so E90 does
  // nothing here.
  if (interval != 0 && song.tick % interval == 0) channel.update_flags |= update_trigger | update_frequency | update_volume;
}

void note_cut(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song& song) {
  // If the row ends before tick y, the cut does not happen. Only the volume is set to 0; the note
  // is not released here.
  if (song.tick != low_nibble(cell.effect_param)) return;
  channel.volume = 0;
  channel.update_flags |= update_volume;
}

void note_delay(Channel& channel, const Cell& cell, Sample& sample, const Instrument&, Song& song) {
  if (song.tick != low_nibble(cell.effect_param)) {
    channel.update_flags = 0;  // the note waits: nothing reaches the voice
    return;
  }
  // Does now what the first tick withheld. The volume column is replayed after the instrument
  // reset, so that what it sets is not overwritten, and its cell is the same one because the row
  // has not changed.
  channel_reset_instrument(channel, sample);
  channel.period = channel.note_period;
  channel.update_flags |= update_trigger | update_frequency;
  volume_column_row(channel, cell.volume);
}

// Only E9, EC and ED act on later ticks; the other extended effects finish on the first.
constexpr EffectHandler extended_effects[16] = {
    nullptr, nullptr,  nullptr, nullptr,    nullptr, nullptr, nullptr, nullptr,
    nullptr, retrigger, nullptr, nullptr,   note_cut, note_delay, nullptr, nullptr,
};

void extended(Channel& channel, const Cell& cell, Sample& sample, const Instrument& instrument, Song& song) {
  const EffectHandler handler = extended_effects[high_nibble(cell.effect_param)];
  if (handler != nullptr) handler(channel, cell, sample, instrument, song);
}

}  // namespace

// Ends at T, so effect X (33) lies outside and the caller has to check the index against
// later_tick_effect_count. Setting effects such as C and F are null, because repeating them on
// each tick would undo slides or changes made since.
const EffectHandler later_tick_effects[later_tick_effect_count] = {
    arpeggio,                 // 0
    porta_up,                 // 1
    porta_down,               // 2
    tone_porta,               // 3
    vibrato,                  // 4
    tone_porta_volume_slide,  // 5
    vibrato_volume_slide,     // 6
    tremolo,                  // 7
    nullptr,                  // 8
    nullptr,                  // 9
    volume_slide,             // A
    nullptr,                  // B
    nullptr,                  // C
    nullptr,                  // D
    extended,                 // E
    nullptr,                  // F
    nullptr,                  // G
    global_volume_slide,      // H
    nullptr,                  // I
    nullptr,                  // J
    nullptr,                  // K
    nullptr,                  // L
    nullptr,                  // M
    nullptr,                  // N
    nullptr,                  // O
    panning_slide,            // P
    nullptr,                  // Q
    multi_retrigger,          // R
    nullptr,                  // S
    tremor,                   // T
};

}  // namespace player
