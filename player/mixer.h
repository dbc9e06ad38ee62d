// The mixer: 64 voices resampled, looped, ramped and summed into the
// float accumulation area.
#pragma once

#include <cstdint>

#include "player/module.h"

namespace player {

struct Voice {
  uint32_t index;              // own number 0..63
  int32_t final_volume;        // hand-over only
  int32_t final_pan;           // 0 left .. 255 right; hand-over only
  uint32_t start_offset;       // frame at which the next note starts
  int32_t target_gain_right;   // 255 = unity
  int32_t target_gain_left;    // 255 = unity
  uint32_t position;           // integer part of the play position, in frames
  uint32_t step_fraction;      // units of 2^-32 frame
  uint32_t step_integer;       // frames per output frame
  int32_t seen_gain_right;     // target_gain_right when the last ramp was set up
  int32_t seen_gain_left;
  float ramp_step_right;       // gain change per frame, 1.0 = unity
  float ramp_step_left;
  Sample* sample;              // null = idle
  uint32_t position_fraction;  // units of 2^-32 frame
  uint32_t direction;          // 0 forward, 1 backward
  int32_t current_gain_right;  // 255 = unity
  int32_t current_gain_left;
  int32_t ramp_frames;         // frames left in the running ramp; 0 = none
};

constexpr int voice_count = 64;

// One stereo frame of the accumulation area.
struct MixFrame {
  float left;
  float right;
};
constexpr int mix_frames_max = 1024;

// A short forward loop laid out lap after lap, so that one run can mix many
// laps: a sample header and its values, for one channel's voices (the
// mixer's own; a song keeps one for each of its channels on its heap). The
// i686 program mixes lap by lap: there the mixer keeps up with the sound
// many times over, and the program's size counts.
#if defined(__i386__)
constexpr bool mixer_lays_out_laps = false;
#else
constexpr bool mixer_lays_out_laps = true;
#endif
constexpr uint32_t lap_values_max = 2368;
struct LapArea {
  const Sample* from;  // the sample whose loop is laid out here; null for none
  alignas(Sample) unsigned char bytes[sizeof(Sample) + lap_values_max * sizeof(int16_t)];
};

struct Song;
// Adds all 64 voices of the song, in index order, into frame_count
// (1..1024) frames starting at first.
void mixer_mix(Song& song, MixFrame* first, int32_t frame_count);
// Moves the voices on by frame_count frames exactly as mixer_mix would -
// positions, loops, ramps - adding nothing.
void mixer_skip(Song& song, int32_t frame_count);

}  // namespace player
