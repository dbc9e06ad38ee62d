// The playback state of one pattern channel and the pitch model that turns
// notes into periods and periods into sample steps.
#pragma once

#include <cstdint>

#include "player/mixer.h"
#include "player/module.h"

namespace player {

// Work requested from the hand-over to the voice.
enum UpdateFlag : uint8_t {
  update_frequency = 1,  // recompute the step from period and period_offset
  update_volume = 2,     // recompute the final volume and gains
  update_panning = 4,    // recompute the final panning and gains
  update_trigger = 8,    // start the current sample on a voice
  update_restart = 16,   // sample offset at or past the loop end
};

struct Channel {
  uint8_t note_index;        // last latched note 0..95
  uint8_t update_flags;      // UpdateFlag bits
  uint8_t instrument_index;  // last latched instrument, 0-based
  Voice* voice;              // voice k or its twin k + 32
  int32_t period;
  int32_t volume;            // 0..64
  int32_t volume_offset;     // tremolo or tremor, cleared every row and tick
  int32_t period_offset;     // vibrato, arpeggio, auto-vibrato, cleared every row and tick
  int32_t panning;           // 0 left, 128 centre, 255 right
  int32_t volume_envelope_tick;
  int32_t volume_envelope_point;
  int32_t volume_envelope_slope;   // 16.16 per tick
  int32_t panning_envelope_point;
  int32_t panning_envelope_tick;
  int32_t panning_envelope_slope;  // 16.16 per tick
  int32_t autovibrato_ticks;
  int32_t autovibrato_position;    // 0..255
  uint8_t released;
  uint8_t volume_envelope_done;
  uint8_t panning_envelope_done;
  uint8_t tremor_counter;
  int32_t volume_envelope_level;   // 16.16
  int32_t volume_envelope_value;   // 0..64
  int32_t panning_envelope_level;  // 16.16
  int32_t panning_envelope_value;  // 0..64, 32 = centre
  int32_t fadeout_volume;          // 65536 = full
  int32_t note_period;
  uint32_t offset_memory;          // in sample frames
  int32_t porta_target;
  int32_t loop_row;
  int32_t loop_count;
  uint8_t real_note;
  uint8_t last_effect;
  uint8_t porta_down_memory;
  uint8_t porta_up_memory;
  uint8_t extra_fine_down_memory;
  uint8_t extra_fine_up_memory;
  uint8_t volume_slide_memory;
  uint8_t panning_slide_memory;
  uint8_t retrig_volume_memory;
  uint8_t retrig_interval_memory;
  uint8_t porta_speed;
  int8_t vibrato_position;         // -32..31
  uint8_t vibrato_speed;
  uint8_t vibrato_depth;
  int8_t tremolo_position;         // -32..31
  uint8_t tremolo_speed;
  uint8_t tremolo_depth;
  uint8_t tremor_on;
  uint8_t tremor_off;
  uint8_t wave_control;            // low nibble vibrato control, high nibble tremolo control
  int8_t fine_volume_slide_memory;
  uint8_t fine_porta_up_memory;
  uint8_t fine_porta_down_memory;
};

constexpr int channel_max = 32;
struct Song;

// 13.375 x 2^x, in double precision.
double pitch_power(double x);

// Period of a real note under the Amiga table, with the sample's finetune.
int32_t amiga_period(int32_t real_note, const Sample* sample);

// Period of a real note under the linear table: 7680 - 64 n - finetune / 2.
int32_t linear_period(int32_t real_note, const Sample* sample);

// Playing frequency in Hz of period + period_offset under the table that
// the song's flags select, at least 100; 0 when the sum is 0 (keep the step).
uint32_t pitch_frequency(const Module& song, int32_t period, int32_t period_offset);

// Sets the voice's step to frequency / rate in 32.32 fixed point.
void pitch_set_step(Voice* voice, uint32_t frequency, uint32_t rate);

// The frequency step of the hand-over: the voice's step from period and
// period_offset, unchanged when their sum is 0.
void pitch_update_step(const Song& song, Voice* voice, int32_t period, int32_t period_offset);

}  // namespace player
