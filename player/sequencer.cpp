// The song's clock: rows of `speed` ticks (plus a pattern delay), each tick
// a pass over the channels in order, each channel finished - its hand-over
// to the voice included - before the next one starts.
#include "player/sequencer.h"

#include "player/effects.h"
#include "player/envelopes.h"
#include "player/voice_update.h"

namespace player {

namespace {

const Instrument no_instrument{};  // every slot empty: its notes play the empty sample
const Cell empty_cell{};

constexpr uint8_t note_last = 96;              // 1..96 = C-0..B-7
constexpr uint8_t instrument_last = 128;       // cell instruments that are latched
constexpr uint8_t effect_tone_porta = 3;
constexpr uint8_t effect_tone_porta_slide = 5;
constexpr uint8_t effect_tremolo = 7;
constexpr uint8_t effect_key_off = 20;         // K
constexpr uint8_t volume_tone_porta = 0xF0;    // volume-column bytes 0xF0..0xFF

// The pattern that the current order names, or null when it has none.
const Pattern* current_pattern(const Module& song) {
  const uint8_t number = song.order_table[song.order];
  return number < song.pattern_count ? &song.patterns[number] : nullptr;
}

int32_t pattern_rows(const Pattern* pattern) { return pattern != nullptr ? pattern->row_count : 0; }

// Channel k's cell of the current row; rows without cells read as empty.
const Cell& row_cell(const Module& song, const Pattern* pattern, int32_t k) {
  if (pattern == nullptr || pattern->cells == nullptr || song.row >= pattern->row_count) return empty_cell;
  return pattern->cells[song.row * song.channel_count + k];
}

void dispatch(const EffectHandler* table, int count, Channel& channel, const Cell& cell, Sample& sample,
              const Instrument& instrument, Song& song) {
  if (cell.effect < count && table[cell.effect] != nullptr) table[cell.effect](channel, cell, sample, instrument, song);
}

// The note period of the cell's note with the sample's relative note and finetune.
void note_start(Channel& channel, const Cell& cell, const Sample& sample, const Module& song, bool porta_row) {
  // Notes that the relative note pushes below the first one play as the first one.
  const int32_t real_note = cell.note + sample.relative_note - 1;
  channel.real_note = static_cast<uint8_t>(real_note < 0 ? 0 : real_note);
  channel.note_period = (song.flags & module_flag_linear) ? linear_period(channel.real_note, &sample)
                                                   : amiga_period(channel.real_note, &sample);
  if (!porta_row) channel.period = channel.note_period;
  channel.update_flags |= update_trigger;
}

// After the pass of a row's first tick: the row and order the next row plays.
void next_position(Module& song, int32_t rows) {
  const int32_t row = song.next_row >= 0 ? song.next_row : song.row + 1;
  if (row < rows) {
    song.next_row = row;
    return;
  }
  const int32_t orders = sequencer_order_count(song);
  song.next_order = song.order + 1 < orders ? song.order + 1 : song.restart_position < orders ? song.restart_position : 0;
  song.next_row = 0;
}

}  // namespace

const Instrument& channel_instrument(const Module& song, const Channel& channel) {
  const uint8_t loaded = static_cast<uint8_t>(song.instrument_count);  // the loader reads the low byte
  return channel.instrument_index < loaded ? song.instruments[channel.instrument_index] : no_instrument;
}

Sample& channel_sample(const Instrument& instrument, const Channel& channel) {
  const uint8_t slot = instrument.sample_map[channel.note_index];
  // The shared empty sample is never written (set finetune skips it).
  if (slot >= instrument_max_samples || instrument.samples[slot] == nullptr) return const_cast<Sample&>(empty_sample);
  return *instrument.samples[slot];
}

void sequencer_set_bpm(Song& song, uint32_t bpm) {
  song.bpm = bpm != 0 ? bpm : 1;
  song.samples_per_tick = static_cast<int32_t>(song.tick_numerator / (2 * song.bpm));
}

void channel_reset_instrument(Channel& channel, const Sample& sample) {
  channel.volume = sample.volume;
  channel.panning = sample.panning;
  channel.volume_envelope_value = 64;   // full
  channel.panning_envelope_value = 32;  // no swing
  channel.fadeout_volume = 65536;       // full
  channel.volume_envelope_tick = 0;
  channel.volume_envelope_point = 0;
  channel.volume_envelope_slope = 0;
  channel.panning_envelope_point = 0;
  channel.panning_envelope_tick = 0;
  channel.panning_envelope_slope = 0;
  channel.autovibrato_ticks = 0;
  channel.autovibrato_position = 0;
  channel.released = 0;
  channel.volume_envelope_done = 0;
  channel.panning_envelope_done = 0;
  channel.tremor_counter = 0;
  // Controls 4..7 keep the phase running across notes.
  if ((channel.wave_control >> 4) < 4) channel.tremolo_position = 0;
  if ((channel.wave_control & 15) < 4) channel.vibrato_position = 0;
  channel.update_flags |= update_volume | update_panning;
}

void sequencer_process_row(Song& song) {
  song.position_jump_mark = false;
  const Pattern* pattern = current_pattern(song);
  for (int32_t k = 0; k < song.channel_count; ++k) {
    Channel& channel = song.channels[k];
    const Cell& cell = row_cell(song, pattern, k);
    const bool has_note = cell.note >= 1 && cell.note <= note_last;
    // Tone portamento glides to the note: nothing is latched.
    const bool porta_row = cell.effect == effect_tone_porta || cell.effect == effect_tone_porta_slide ||
                           cell.volume >= volume_tone_porta;
    if (!porta_row) {
      if (cell.instrument >= 1 && cell.instrument <= instrument_last) channel.instrument_index = cell.instrument - 1;
      if (has_note) channel.note_index = cell.note - 1;
    }
    const Instrument& instrument = channel_instrument(song, channel);
    Sample& sample = channel_sample(instrument, channel);

    song.row_entry_state = {channel.period, channel.volume, channel.panning};
    // The last tremolo offset stays in the volume once the tremolo ends.
    if (channel.last_effect == effect_tremolo && cell.effect != effect_tremolo) channel.volume += channel.volume_offset;
    channel.last_effect = cell.effect;
    channel.volume_offset = 0;
    channel.period_offset = 0;
    channel.update_flags = update_frequency | update_volume;

    if (has_note) note_start(channel, cell, sample, song, porta_row);
    if (cell.instrument != 0) channel_reset_instrument(channel, sample);
    volume_column_row(channel, cell.volume);
    if (cell.note > note_last || cell.effect == effect_key_off) channel.released = 1;

    if (instrument.volume_type & envelope_on) {
      envelope_step(channel, instrument, EnvelopeKind::volume);
    } else if (channel.released) {
      channel.volume_envelope_value = 0;  // no envelope to fade along: silent at once
    }
    if (instrument.panning_type & envelope_on) envelope_step(channel, instrument, EnvelopeKind::panning);
    if (channel.released) fadeout_step(channel, instrument);

    dispatch(first_tick_effects, first_tick_effect_count, channel, cell, sample, instrument, song);
    if (!song.measuring) channel_update_voice(channel, sample, instrument, song);
  }
}

void sequencer_process_tick(Song& song) {
  const Pattern* pattern = current_pattern(song);
  for (int32_t k = 0; k < song.channel_count; ++k) {
    Channel& channel = song.channels[k];
    const Cell& cell = row_cell(song, pattern, k);
    const Instrument& instrument = channel_instrument(song, channel);
    Sample& sample = channel_sample(instrument, channel);

    channel.volume_offset = 0;
    channel.period_offset = 0;
    channel.update_flags = 0;
    if (instrument.volume_type & envelope_on) envelope_step(channel, instrument, EnvelopeKind::volume);
    if (instrument.panning_type & envelope_on) envelope_step(channel, instrument, EnvelopeKind::panning);
    if (channel.released) {
      fadeout_step(channel, instrument);
      channel.update_flags |= update_volume;
    }
    volume_column_tick(channel, cell.volume);
    dispatch(later_tick_effects, later_tick_effect_count, channel, cell, sample, instrument, song);
    channel_update_voice(channel, sample, instrument, song);
  }
}

void sequencer_tick(Song& song) {
  if (song.tick == 0) {
    if (song.next_order >= 0) song.order = song.next_order;
    if (song.next_row >= 0) song.row = song.next_row;
    song.next_order = -1;
    song.next_row = -1;
    // A break names a row of the pattern it goes to; when that pattern is
    // shorter than the row, play starts from the pattern's first row.
    const int32_t rows = pattern_rows(current_pattern(song));
    if (song.row >= rows) song.row = 0;
    sequencer_process_row(song);
    next_position(song, rows);
  } else if (!song.measuring) {
    sequencer_process_tick(song);
  }
  song.tick += 1;
  if (song.tick >= song.speed + song.pattern_delay) {
    song.tick = 0;
    song.pattern_delay = 0;
  }
}

}  // namespace player
