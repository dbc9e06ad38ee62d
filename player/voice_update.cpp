// The hand-over: what a channel's tick decided reaches its voice, in the
// order auto-vibrato, note start, volume, panning, restart, frequency.
#include "player/voice_update.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "player/envelopes.h"

namespace player {

namespace {

// The voice fields a note start hands to the twin: final_volume through ramp_step_left.
constexpr size_t handed_over_begin = offsetof(Voice, final_volume);
constexpr size_t handed_over_bytes = offsetof(Voice, ramp_step_left) + sizeof(float) - handed_over_begin;

constexpr int32_t twin_bit = 32;  // voice k and voice k + 32 serve channel k


// Starts the sample on the channel's voice; a voice still sounding hands its
// state to the twin first and fades out, and the channel moves to the twin.
void voice_start(Song& song, Channel& channel, Sample& sample) {
  Voice* voice = channel.voice;
  if (voice->sample != nullptr) {
    Voice& twin = song.voices[voice->index ^ twin_bit];
    std::memcpy(reinterpret_cast<char*>(&twin) + handed_over_begin,
                reinterpret_cast<const char*>(voice) + handed_over_begin, handed_over_bytes);
    voice->final_volume = 0;
    voice->target_gain_right = 0;
    voice->target_gain_left = 0;
    channel.voice = &twin;
    voice = &twin;
  }
  voice->sample = &sample;
  // An offset left waiting from a longer sample starts at this one's end, never past it.
  voice->position = std::min(voice->start_offset, sample.length);
  voice->start_offset = 0;
  voice->position_fraction = 0;
  voice->direction = 0;
  voice->current_gain_right = 0;
  voice->current_gain_left = 0;
  voice->ramp_frames = 0;
}

// The player's volume for the channel; 64 for a channel record outside the song.
int32_t channel_volume_of(const Song& song, const Channel& channel) {
  const uintptr_t offset = reinterpret_cast<uintptr_t>(&channel) - reinterpret_cast<uintptr_t>(song.channels);
  const uintptr_t k = offset / sizeof(Channel);
  return k < channel_max ? 64 - song.channel_cut[k].load(std::memory_order_relaxed) : 64;
}

}  // namespace

void voice_set_gains(Voice& voice, int32_t channel_volume) {
  // Linear panning law: 255 = fully right. The channel's own volume (64 as
  // composed) scales both sides: x 64 / 64 changes nothing.
  voice.target_gain_right = voice.final_volume * voice.final_pan / 255 * channel_volume / 64;
  voice.target_gain_left = voice.final_volume * (255 - voice.final_pan) / 255 * channel_volume / 64;
}

int32_t voice_final_volume(int32_t volume, int32_t envelope, int32_t fadeout, int32_t global_volume) {
  constexpr int fraction_bits = 35;  // 64 x 64 x 65536 x 64 x 255 / 2^35 = 127.5: full scale is 128
  constexpr int64_t half = int64_t{1} << (fraction_bits - 1);
  const int64_t product = std::max<int64_t>(int64_t{volume} * envelope * fadeout * global_volume * 255, 0);
  // To nearest, ties to even, without a branch: half - 1 more carries every
  // rest above one half into the next integer, and the odd bit carries the
  // rest of exactly one half when the integer below is odd.
  const int64_t odd = (product >> fraction_bits) & 1;
  const int64_t whole = (product + half - 1 + odd) >> fraction_bits;
  return static_cast<int32_t>(std::min<int64_t>(whole, 128));
}

int32_t voice_final_pan(int32_t panning, int32_t envelope) {
  // The envelope swing is quantised: (128 - |P - 128|) >> 5 is 4 at the centre, 0 near the sides.
  const int32_t swing = (128 - std::abs(panning - 128)) >> 5;
  return std::clamp(panning + (envelope - 32) * swing, 0, 255);
}

void channel_update_voice(Channel& channel, Sample& sample, const Instrument& instrument, Song& song) {
  autovibrato_step(channel, instrument);
  if (channel.update_flags & update_trigger) voice_start(song, channel, sample);

  channel.volume = std::clamp(channel.volume, 0, 64);
  // The gains follow from the final volume and panning alone, so with both
  // new they are worked out once, from both.
  if (channel.update_flags & (update_volume | update_panning)) {
    if (channel.update_flags & update_volume) {
      channel.voice->final_volume = voice_final_volume(channel.volume + channel.volume_offset,
                                                       channel.volume_envelope_value, channel.fadeout_volume,
                                                       song.global_volume);
    }
    if (channel.update_flags & update_panning)
      channel.voice->final_pan = voice_final_pan(channel.panning, channel.panning_envelope_value);
    voice_set_gains(*channel.voice, channel_volume_of(song, channel));
  }
  // A sample offset at or past the loop end: the new note starts at its own
  // end, so it is silent; the old note fades out on the twin as at any start.
  if (channel.update_flags & update_restart) voice_start(song, channel, const_cast<Sample&>(empty_sample));
  if (channel.update_flags & update_frequency) pitch_update_step(song, channel.voice, channel.period, channel.period_offset);
}

}  // namespace player
