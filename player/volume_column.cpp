// The volume column, on the first tick of a row and on the later ones: its
// byte's high nibble chooses what it does, the low nibble is the amount.
#include "player/effects.h"

namespace player {

namespace {

using VolumeColumnHandler = void (*)(Channel& channel, uint8_t volume_byte);

// The table sends only high nibbles 1 to 5 here, so the subtraction never goes below 0: 0x30 sets
// 32.
void column_set_volume(Channel& channel, uint8_t volume_byte) {
  constexpr uint8_t set_volume_last = 0x50;  // 0x10..0x50 set 0..64; 0x51..0x5F do nothing
  if (volume_byte <= set_volume_last) channel.volume = volume_byte - 0x10;
}
// The volume may leave 0..64 here; channel_update_voice clamps it before working out the final
// volume.
void column_volume_down(Channel& channel, uint8_t volume_byte) { channel.volume -= low_nibble(volume_byte); }
void column_volume_up(Channel& channel, uint8_t volume_byte) { channel.volume += low_nibble(volume_byte); }
void column_vibrato_speed(Channel& channel, uint8_t volume_byte) { channel.vibrato_speed = low_nibble(volume_byte); }
void column_vibrato_depth(Channel& channel, uint8_t volume_byte) { channel.vibrato_depth = low_nibble(volume_byte); }
void column_set_panning(Channel& channel, uint8_t volume_byte) {
  // 0xC8 gives 128, and the largest amount, 0xCF, gives 240, not 255.
  channel.panning = 16 * low_nibble(volume_byte);  // y of 16 panning steps
  channel.update_flags |= update_panning;
}
// Panning slides are not limited here: the channel panning may leave 0..255 and slide back.
void column_panning_left(Channel& channel, uint8_t volume_byte) {
  channel.panning -= low_nibble(volume_byte);
  // Without this flag channel_update_voice would keep the voice's old final_pan; voice_final_pan
  // limits the result, not the stored panning.
  channel.update_flags |= update_panning;
}
void column_panning_right(Channel& channel, uint8_t volume_byte) {
  channel.panning += low_nibble(volume_byte);
  channel.update_flags |= update_panning;
}
// A zero amount keeps the earlier speed, while 0xF3 stores 48. Clearing update_trigger keeps
// channel_update_voice from starting the sample anew for this note, so it must happen before that
// call.
void column_tone_porta(Channel& channel, uint8_t volume_byte) {
  if (low_nibble(volume_byte) != 0) channel.porta_speed = 16 * low_nibble(volume_byte);  // 16 x the effect's speed
  channel.update_flags &= ~update_trigger;
  channel.porta_target = channel.note_period;
}

void column_slide_down(Channel& channel, uint8_t volume_byte) {
  column_volume_down(channel, volume_byte);
  channel.update_flags |= update_volume;
}
void column_slide_up(Channel& channel, uint8_t volume_byte) {
  column_volume_up(channel, volume_byte);
  channel.update_flags |= update_volume;
}
// The depth is stored before vibrato_apply runs; unlike the tone portamento's speed, a zero amount
// is stored too.
void column_vibrato(Channel& channel, uint8_t volume_byte) {
  column_vibrato_depth(channel, volume_byte);
  vibrato_apply(channel);
  vibrato_advance(channel);
}
// The byte is not needed: the first tick left speed and target in the channel.
void column_tone_porta_step(Channel& channel, uint8_t) { tone_porta_step(channel); }

constexpr VolumeColumnHandler volume_column_first_tick[16] = {
    nullptr,              column_set_volume,    column_set_volume,    column_set_volume,
    column_set_volume,    column_set_volume,    column_volume_down,   column_volume_up,
    column_volume_down,   column_volume_up,     column_vibrato_speed, column_vibrato_depth,
    column_set_panning,   column_panning_left,  column_panning_right, column_tone_porta,
};

// Nibbles 8 and 9 are null here, so they act once a row, while 6 and 7 act on the first tick too:
// over 6 ticks 0x83 takes off 3 and 0x63 takes off 18.
constexpr VolumeColumnHandler volume_column_later_ticks[16] = {
    nullptr, nullptr,          nullptr,           nullptr, nullptr, nullptr,
    column_slide_down,         column_slide_up,   nullptr, nullptr, nullptr,
    column_vibrato,            nullptr,           column_panning_left,
    column_panning_right,      column_tone_porta_step,
};

// A nibble is 0..15, so it always falls within the 16 entries; a null entry leaves the channel
// untouched.
void column_dispatch(const VolumeColumnHandler* table, Channel& channel, uint8_t volume_byte) {
  const VolumeColumnHandler handler = table[high_nibble(volume_byte)];
  if (handler != nullptr) handler(channel, volume_byte);
}

}  // namespace

void volume_column_row(Channel& channel, uint8_t volume_byte) {
  column_dispatch(volume_column_first_tick, channel, volume_byte);
}

void volume_column_tick(Channel& channel, uint8_t volume_byte) {
  column_dispatch(volume_column_later_ticks, channel, volume_byte);
}

}  // namespace player
