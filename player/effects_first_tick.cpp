// What each effect does on the first tick of its row. Most only keep their
// parameter for the later ticks; setting effects, fine slides and position
// effects act here.
#include <algorithm>

#include "player/effects.h"
#include "player/envelopes.h"
#include "player/sequencer.h"

namespace player {


namespace {

// Tone portamento: the note glides to its period instead of starting.
void glide_to_note(Channel& channel) {
  // Only the target is set here: the period stays where it is, and tone_porta_step moves it on the
  // later ticks. Clearing update_trigger while leaving the other flags alone keeps the sounding
  // note running under the glide.
  channel.porta_target = channel.note_period;
  channel.update_flags &= ~update_trigger;
}

// A parameter of 0 repeats the last slide, because the later-tick handler reads only the memory
// and not the cell. 105 stores 5, which then moves the period by 20 on each later tick.
void porta_up(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (cell.effect_param != 0) channel.porta_up_memory = cell.effect_param;
}

void porta_down(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (cell.effect_param != 0) channel.porta_down_memory = cell.effect_param;
}

void tone_porta(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (cell.effect_param != 0) channel.porta_speed = cell.effect_param;
  glide_to_note(channel);
}

// Speed and depth are remembered separately, so 480 sets the speed to 8 and keeps the old depth.
// The offset is applied at the present phase without advancing it; the later-tick handler does the
// advancing.
void vibrato(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (high_nibble(cell.effect_param) != 0) channel.vibrato_speed = high_nibble(cell.effect_param);
  if (low_nibble(cell.effect_param) != 0) channel.vibrato_depth = low_nibble(cell.effect_param);
  vibrato_apply(channel);
}

// The parameter here belongs to the volume slide, so the glide goes on with the porta_speed that
// an earlier effect left.
void tone_porta_volume_slide(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (cell.effect_param != 0) channel.volume_slide_memory = cell.effect_param;
  glide_to_note(channel);
}

void vibrato_volume_slide(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (cell.effect_param != 0) channel.volume_slide_memory = cell.effect_param;
  vibrato_apply(channel);
}

// Unlike vibrato, nothing is applied on the first tick: the offset and the phase change only in
// tremolo_apply on the later ticks.
void tremolo(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (high_nibble(cell.effect_param) != 0) channel.tremolo_speed = high_nibble(cell.effect_param);
  if (low_nibble(cell.effect_param) != 0) channel.tremolo_depth = low_nibble(cell.effect_param);
}

void set_panning(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  channel.panning = cell.effect_param;
  channel.update_flags |= update_panning;
}

void sample_offset(Channel& channel, const Cell& cell, Sample& sample, const Instrument&, Song&) {
  // 910 (hexadecimal 10, so 16) gives 16 x 256 = 4096 frames, and 900 uses the last offset again.
  // The largest reach is 255 x 256 = 65280 frames.
  if (cell.effect_param != 0) channel.offset_memory = cell.effect_param * 256u;  // the parameter counts 256 frames
  // The offset must lie before the end of the loop; one exactly at the end already counts as
  // outside. In that case start_offset is left untouched and the trigger is exchanged for
  // update_restart.
  if (channel.offset_memory < sample.loop_start + sample.loop_length) {
    channel.voice->start_offset = channel.offset_memory;
  } else {
    channel.update_flags = (channel.update_flags & ~update_trigger) | update_restart;
  }
}

void volume_slide(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (cell.effect_param != 0) channel.volume_slide_memory = cell.effect_param;
}

// A target past the end of the song goes to order 0. The mark tells a pattern break handled later
// that the order is already chosen, so B and D together can reach any row of the target order.
void position_jump(Channel&, const Cell& cell, Sample&, const Instrument&, Song& song) {
  song.next_row = 0;
  song.next_order = cell.effect_param < song.song_length ? cell.effect_param : 0;
  song.position_jump_mark = true;
}

// Stored without a limit, so CFF leaves 255 in the channel. Code that builds on the volume has to
// go through limited_volume.
void set_volume(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  channel.volume = cell.effect_param;
}

void pattern_break(Channel&, const Cell& cell, Sample&, const Instrument&, Song& song) {
  // The parameter reads as decimal: D32 is hexadecimal 32, giving 3 x 10 + 2 = row 32. DFF gives
  // 165.
  song.next_row = 10 * high_nibble(cell.effect_param) + low_nibble(cell.effect_param);  // decimal digits, each may exceed 9
  // Without a jump the song goes on to the following order, and from the last one back to 0.
  if (!song.position_jump_mark) song.next_order = song.order + 1 < sequencer_order_count(song) ? song.order + 1 : 0;
}

void set_speed_tempo(Channel&, const Cell& cell, Sample&, const Instrument&, Song& song) {
  constexpr uint8_t first_bpm = 32;  // parameters below are speeds
  // F1F (31) is still a speed and F20 (32) the first tempo. The tempo goes through the sequencer's
  // function, while the speed is a plain assignment.
  if (cell.effect_param < first_bpm) {
    song.speed = cell.effect_param;
  } else {
    sequencer_set_bpm(song, cell.effect_param);
  }
}

void set_global_volume(Channel&, const Cell& cell, Sample&, const Instrument&, Song& song) {
  song.global_volume = std::min<int32_t>(cell.effect_param, 64);
}

// This memory lives in the song and not in the channel, so H00 repeats the last slide given on any
// channel.
void global_volume_slide(Channel&, const Cell& cell, Sample&, const Instrument&, Song& song) {
  if (cell.effect_param != 0) song.global_volume_slide_memory = cell.effect_param;
}

void set_envelope_position(Channel& channel, const Cell& cell, Sample&, const Instrument& instrument, Song&) {
  if (instrument.volume_type & envelope_on) envelope_set_position(channel, instrument, cell.effect_param);
}

void panning_slide(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (cell.effect_param == 0) return;  // P00 keeps the memory and asks for nothing
  channel.panning_slide_memory = cell.effect_param;
  channel.update_flags |= update_panning;
}

// The two halves are replaced together: R03 sets the interval to 3 and also clears the volume
// change. Only R00 keeps both.
void multi_retrigger(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (cell.effect_param == 0) return;
  channel.retrig_volume_memory = high_nibble(cell.effect_param);
  channel.retrig_interval_memory = low_nibble(cell.effect_param);
}

void tremor(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (cell.effect_param != 0) {
    channel.tremor_on = high_nibble(cell.effect_param);
    channel.tremor_off = low_nibble(cell.effect_param);
  }
  // The step runs on the first tick too, so that the cycle counts this tick like the later ones.
  tremor_step(channel);
}

// Moves by single period units, a quarter of the fine slides' step: X15 lowers the period by 5
// where E15 lowers it by 20. Each direction has its own memory, and any x other than 1 or 2 does
// nothing.
void extra_fine_porta(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  const uint8_t y = low_nibble(cell.effect_param);
  if (high_nibble(cell.effect_param) == 1) {
    if (y != 0) channel.extra_fine_up_memory = y;
    period_slide(channel, -channel.extra_fine_up_memory);
  } else if (high_nibble(cell.effect_param) == 2) {
    if (y != 0) channel.extra_fine_down_memory = y;
    period_slide(channel, channel.extra_fine_down_memory);
  }
}

// Extended effects E, by x.

void fine_porta_up(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (low_nibble(cell.effect_param) != 0) channel.fine_porta_up_memory = low_nibble(cell.effect_param);
  period_slide(channel, -4 * channel.fine_porta_up_memory);  // 4 period units per step, as the slides
}

void fine_porta_down(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (low_nibble(cell.effect_param) != 0) channel.fine_porta_down_memory = low_nibble(cell.effect_param);
  period_slide(channel, 4 * channel.fine_porta_down_memory);
}

void vibrato_control(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  // The low half of wave_control belongs to vibrato and the high half to tremolo, so each control
  // must preserve the other's bits. Only the lowest two bits of each half choose a waveform.
  channel.wave_control = (channel.wave_control & 0xF0) | low_nibble(cell.effect_param);
}

void set_finetune(Channel&, const Cell& cell, Sample& sample, const Instrument&, Song&) {
  // The sample itself is changed, not a copy in the channel, so the new value stays for later
  // notes that use this sample.
  if (&sample != &empty_sample) sample.finetune = static_cast<int8_t>(low_nibble(cell.effect_param));  // shared: never written
}

void pattern_loop(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song& song) {
  // E60 only marks the row to return to, separately for each channel.
  if (low_nibble(cell.effect_param) == 0) {
    channel.loop_row = song.row;
    return;
  }
  // A count of 0 means that no loop is running, so y starts one. With E62 the count goes 2, 1, 0:
  // the first two visits jump back and the third goes on, so the passage plays three times.
  channel.loop_count = channel.loop_count == 0 ? low_nibble(cell.effect_param) : channel.loop_count - 1;
  if (channel.loop_count != 0) song.next_row = channel.loop_row;
}

void tremolo_control(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  channel.wave_control = static_cast<uint8_t>((channel.wave_control & 0x0F) | (low_nibble(cell.effect_param) << 4));
}

void coarse_panning(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  // The highest value is 16 x 15 = 240, so only effect 8 reaches 255.
  channel.panning = 16 * low_nibble(cell.effect_param);  // y of 16 panning steps
  channel.update_flags |= update_panning;
}

// EAy and EBy share one signed memory: EA0 and EB0 repeat the last slide in its direction.
void fine_volume_up(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (low_nibble(cell.effect_param) != 0) channel.fine_volume_slide_memory = static_cast<int8_t>(-low_nibble(cell.effect_param));
  // The memory is negative for a rise: EA3 stores -3, and subtracting it adds 3. The result is not
  // limited here.
  channel.volume -= channel.fine_volume_slide_memory;
}

// A fall is stored as a positive amount. EB0 after EA3 therefore subtracts -3 and raises the
// volume again.
void fine_volume_down(Channel& channel, const Cell& cell, Sample&, const Instrument&, Song&) {
  if (low_nibble(cell.effect_param) != 0) channel.fine_volume_slide_memory = static_cast<int8_t>(low_nibble(cell.effect_param));
  channel.volume -= channel.fine_volume_slide_memory;
}

// Puts the channel back to its state at the start of the row and clears every flag, so that
// nothing of the new note is heard yet. The later-tick note_delay starts it on tick y. The saved
// state is held once in the song, so it must be this channel's when the handler runs.
void note_delay(Channel& channel, const Cell&, Sample&, const Instrument&, Song& song) {
  channel.period = song.row_entry_state.period;
  channel.volume = song.row_entry_state.volume;
  channel.panning = song.row_entry_state.panning;
  channel.update_flags = 0;
}

void pattern_delay(Channel&, const Cell& cell, Sample&, const Instrument&, Song& song) {
  // Counted in ticks: EE2 at speed 6 gives 12. The speed is the one in force at this moment, and a
  // second EE on the row replaces the first.
  song.pattern_delay = low_nibble(cell.effect_param) * song.speed;
}

// Indexed by x, a nibble, so 16 entries cover every case. E9 and EC are null because they act only
// on later ticks, while ED has a handler in both tables.
constexpr EffectHandler extended_effects[16] = {
    nullptr,         fine_porta_up,   fine_porta_down, nullptr,         vibrato_control, set_finetune,
    pattern_loop,    tremolo_control, coarse_panning,  nullptr,         fine_volume_up,  fine_volume_down,
    nullptr,         note_delay,      pattern_delay,   nullptr,
};

void extended(Channel& channel, const Cell& cell, Sample& sample, const Instrument& instrument, Song& song) {
  const EffectHandler handler = extended_effects[high_nibble(cell.effect_param)];
  if (handler != nullptr) handler(channel, cell, sample, instrument, song);
}

}  // namespace

// Indexed by effect number, with the letters going on from A = 10. A null entry must be checked
// for before the call. This table is longer than the later-tick one, so an index valid here may
// lie outside the other.
const EffectHandler first_tick_effects[first_tick_effect_count] = {
    nullptr,                  // 0 arpeggio: later ticks only
    porta_up,                 // 1
    porta_down,               // 2
    tone_porta,               // 3
    vibrato,                  // 4
    tone_porta_volume_slide,  // 5
    vibrato_volume_slide,     // 6
    tremolo,                  // 7
    set_panning,              // 8
    sample_offset,            // 9
    volume_slide,             // A
    position_jump,            // B
    set_volume,               // C
    pattern_break,            // D
    extended,                 // E
    set_speed_tempo,          // F
    set_global_volume,        // G
    global_volume_slide,      // H
    nullptr,                  // I
    nullptr,                  // J
    nullptr,                  // K: the row pass releases the note
    set_envelope_position,    // L
    nullptr,                  // M
    nullptr,                  // N
    nullptr,                  // O
    panning_slide,            // P
    nullptr,                  // Q
    multi_retrigger,          // R
    nullptr,                  // S
    tremor,                   // T
    nullptr,                  // U
    nullptr,                  // V
    nullptr,                  // W
    extra_fine_porta,         // X
};

}  // namespace player
