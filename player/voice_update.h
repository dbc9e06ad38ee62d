// The hand-over that ends every channel's tick: auto-vibrato, note start on
// the channel's voice or its twin, final volume, panning and step.
#pragma once

#include "player/channel.h"
#include "player/module.h"
#include "player/song.h"

namespace player {

void channel_update_voice(Channel& channel, Sample& sample, const Instrument& instrument, Song& song);

// The voice's target gains from its final volume and panning, scaled by
// the channel volume 0..64 of the player (64 as composed).
void voice_set_gains(Voice& voice, int32_t channel_volume);

// (volume + offset) x envelope x fade-out x global volume x 255 / 2^35,
// computed exactly and rounded to nearest, ties to even; 0..128.
int32_t voice_final_volume(int32_t volume, int32_t envelope, int32_t fadeout, int32_t global_volume);

// Channel panning P swung by the panning envelope value E: P + (E - 32) x
// ((128 - |P - 128|) >> 5), limited to 0..255.
int32_t voice_final_pan(int32_t panning, int32_t envelope);

}  // namespace player
