// Envelopes advance one tick per call along straight 16.16 lines between
// their points; fade-out and auto-vibrato act once per tick as well.
#include "player/envelopes.h"

#include <algorithm>
#include <cmath>

namespace player {

namespace {

// Where one envelope keeps its state in the Channel and its shape in the Instrument.
struct EnvelopeFields {
  int32_t Channel::*tick;
  int32_t Channel::*point;
  int32_t Channel::*slope;
  int32_t Channel::*level;
  int32_t Channel::*value;
  uint8_t Channel::*done;
  EnvelopePoint (Instrument::*points)[envelope_max_points];
  uint8_t Instrument::*count;
  uint8_t Instrument::*sustain;
  uint8_t Instrument::*loop_start;
  uint8_t Instrument::*loop_end;
  uint8_t Instrument::*type;
  uint8_t update;
};

constexpr EnvelopeFields envelope_fields[] = {
    {&Channel::volume_envelope_tick, &Channel::volume_envelope_point, &Channel::volume_envelope_slope,
     &Channel::volume_envelope_level, &Channel::volume_envelope_value, &Channel::volume_envelope_done,
     &Instrument::volume_envelope, &Instrument::volume_point_count, &Instrument::volume_sustain,
     &Instrument::volume_loop_start, &Instrument::volume_loop_end, &Instrument::volume_type, update_volume},
    {&Channel::panning_envelope_tick, &Channel::panning_envelope_point, &Channel::panning_envelope_slope,
     &Channel::panning_envelope_level, &Channel::panning_envelope_value, &Channel::panning_envelope_done,
     &Instrument::panning_envelope, &Instrument::panning_point_count, &Instrument::panning_sustain,
     &Instrument::panning_loop_start, &Instrument::panning_loop_end, &Instrument::panning_type, update_panning},
};

constexpr int32_t envelope_top = 64 << 16;  // value 64 in 16.16

// A point's value, limited to the 0..64 that a well-formed file holds.
int32_t point_value(const EnvelopePoint& point) { return std::min<int32_t>(point.value, 64); }

// One envelope's step, its fields known when it is compiled.
template <EnvelopeKind kind>
void envelope_step_of(Channel& channel, const Instrument& instrument) {
  constexpr EnvelopeFields f = envelope_fields[static_cast<int>(kind)];
  channel.update_flags |= f.update;
  if (channel.*f.done) return;

  const EnvelopePoint* points = instrument.*f.points;
  const int32_t count = std::min<int32_t>(instrument.*f.count, envelope_max_points);
  int32_t& tick = channel.*f.tick;
  int32_t& point = channel.*f.point;
  int32_t& level = channel.*f.level;
  int32_t& value = channel.*f.value;
  point = std::min(point, count - 1);  // the point index stays below the count

  // Reached point p; tick positions that fall back count as reached, so that
  // a badly ordered envelope still moves on from point to point.
  if (tick >= points[point].tick) {
    const uint8_t type = instrument.*f.type;
    // A loop end at or past the count never matches; a loop start there is ignored.
    if ((type & envelope_loop_on) && point == instrument.*f.loop_end && instrument.*f.loop_start < count) {
      point = instrument.*f.loop_start;
      tick = points[point].tick;
    }
    value = point_value(points[point]);
    if (point == count - 1) {
      channel.*f.done = 1;
      return;
    }
    if ((type & envelope_sustain_on) && point == instrument.*f.sustain && !channel.released) return;
    const int32_t span = points[point + 1].tick - points[point].tick;
    level = value * 65536;
    channel.*f.slope = span != 0 ? (point_value(points[point + 1]) - value) * 65536 / span : 0;
    point += 1;
    tick += 1;
    return;
  }
  // Between points; the limit only acts on envelopes whose points are out of order.
  level = std::clamp(level + channel.*f.slope, 0, envelope_top);
  value = level >> 16;
  tick += 1;
}

}  // namespace

void envelope_step(Channel& channel, const Instrument& instrument, EnvelopeKind kind) {
  if (kind == EnvelopeKind::volume) {
    envelope_step_of<EnvelopeKind::volume>(channel, instrument);
  } else {
    envelope_step_of<EnvelopeKind::panning>(channel, instrument);
  }
}

void fadeout_step(Channel& channel, const Instrument& instrument) {
  channel.fadeout_volume = std::max(channel.fadeout_volume - instrument.fadeout, 0);
}

namespace {

// 2 pi / 256 as the single-precision value the sine is taken with.
constexpr float radians_per_step = static_cast<float>(2.0 * 3.14159265358979323846 / 256.0);

int32_t autovibrato_sine_value(int32_t position) {
  return static_cast<int32_t>(std::lrint(64.0 * std::sin(position * static_cast<double>(radians_per_step))));
}

// The value at the positions 0..255 the vibrato takes, worked out once by the same operations.
struct AutovibratoSineTable {
  int8_t at[256];
};

AutovibratoSineTable make_autovibrato_sine_table() {
  AutovibratoSineTable table{};
  for (int32_t position = 0; position < 256; ++position)
    table.at[position] = static_cast<int8_t>(autovibrato_sine_value(position));
  return table;
}

int32_t autovibrato_sine(int32_t position) {
  static const AutovibratoSineTable table = make_autovibrato_sine_table();
  return position >= 0 && position < 256 ? table.at[position] : autovibrato_sine_value(position);
}
int32_t autovibrato_square(int32_t position) { return position < 128 ? 64 : -64; }
// 0 at phase 0 falling to -64 at 127, then +64 at 128 falling to 0.
int32_t autovibrato_falling(int32_t position) { return (128 - ((position - 128) & 255)) >> 1; }
// 0 at phase 0 rising to +64 at 128, then -64 at 129 rising to -1.
int32_t autovibrato_rising(int32_t position) { return (128 - ((128 - position) & 255)) >> 1; }

// By vibrato type; types above 3 play the rising ramp.
constexpr int32_t (*autovibrato_waves[])(int32_t) = {autovibrato_sine, autovibrato_square,
                                                      autovibrato_falling, autovibrato_rising};

}  // namespace

int32_t autovibrato_wave(uint8_t type, int32_t position) {
  return autovibrato_waves[std::min<uint8_t>(type, 3)](position);
}

int32_t autovibrato_offset(const Channel& channel, const Instrument& instrument) {
  int32_t depth = instrument.vibrato_depth * autovibrato_wave(instrument.vibrato_type, channel.autovibrato_position);
  if (instrument.vibrato_sweep != 0) depth = channel.autovibrato_ticks * depth / instrument.vibrato_sweep;
  return depth >> 6;  // depth x wave / 64: wave 64 is a full swing of depth units
}

void envelope_set_position(Channel& channel, const Instrument& instrument, uint16_t tick) {
  const EnvelopePoint* points = instrument.volume_envelope;
  const int32_t count = std::min<int32_t>(instrument.volume_point_count, envelope_max_points);
  int32_t i = 0;
  while (i < count - 1 && tick > points[i + 1].tick) ++i;  // first i with tick <= x(i + 1)
  if (i >= count - 1) {
    channel.volume_envelope_value = point_value(points[count - 1]);
    channel.volume_envelope_done = 1;
    return;
  }
  const int32_t span = points[i + 1].tick - points[i].tick;
  const int32_t slope = span != 0 ? (point_value(points[i + 1]) - point_value(points[i])) * 65536 / span : 0;
  const int64_t level = int64_t{point_value(points[i])} * 65536 + int64_t{tick - points[i].tick} * slope;
  channel.volume_envelope_done = 0;
  channel.volume_envelope_tick = tick;
  channel.volume_envelope_slope = slope;
  // The limit only acts on envelopes whose points are out of order.
  channel.volume_envelope_level = static_cast<int32_t>(std::clamp<int64_t>(level, 0, envelope_top));
  channel.volume_envelope_value = channel.volume_envelope_level >> 16;
  channel.volume_envelope_point = i + 1;
}

}  // namespace player
