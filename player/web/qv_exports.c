/* What the player page's AudioWorklet calls besides the qv_ calls
 * themselves, over <quintavell/quintavell.h> alone. The worklet's script
 * (qv-worklet.js) reads the records below by their offsets in memory: the
 * assertions hold the layout to the numbers it uses. */
#include <quintavell/quintavell.h>

#include <stddef.h>

_Static_assert(sizeof(void*) == 4, "the script reads 32-bit pointers");
_Static_assert(sizeof(qv_position) == 56 && offsetof(qv_position, ms) == 8 && offsetof(qv_position, pass) == 16 &&
                   offsetof(qv_position, ended) == 52,
               "qv_position as qv-worklet.js reads it");
_Static_assert(offsetof(qv_info, tracker) == 4 && offsetof(qv_info, channels) == 12 &&
                   offsetof(qv_info, order_count) == 28 && offsetof(qv_info, orders) == 36 &&
                   offsetof(qv_info, pattern_count) == 40 && offsetof(qv_info, pattern_rows) == 44 &&
                   offsetof(qv_info, instrument_count) == 48 && offsetof(qv_info, instruments) == 52 &&
                   offsetof(qv_info, missing_bytes) == 56,
               "qv_info as qv-worklet.js reads it");
_Static_assert(sizeof(qv_instrument_info) == 12 && offsetof(qv_instrument_info, samples) == 8,
               "qv_instrument_info as qv-worklet.js reads it");
_Static_assert(sizeof(qv_sample_info) == 24 && offsetof(qv_sample_info, loop_type) == 16 &&
                   offsetof(qv_sample_info, relative_note) == 21 && offsetof(qv_sample_info, adpcm) == 22,
               "qv_sample_info as qv-worklet.js reads it");
_Static_assert(sizeof(qv_channel) == 28, "qv_channel as qv-worklet.js reads it");

/* Opens `size` bytes at `data` at `rate` frames a second, playing `passes`
 * times (0 once, -1 for ever). */
qv_song* qv_web_open(const void* data, size_t size, uint32_t rate, int32_t passes, qv_status* status) {
  qv_options options = QV_OPTIONS_INIT;
  options.rate = rate;
  options.passes = passes;
  return qv_open_memory(data, size, &options, status);
}

/* Every cell of a pattern, row by row, each row channel by channel, as the
 * five bytes note, instrument, volume, effect, parameter, into `out`
 * (rows x channels x 5 bytes). Returns the cells written. */
size_t qv_web_pattern_cells(const qv_song* song, int pattern, uint8_t* out) {
  const qv_info* info = qv_get_info(song);
  if (pattern < 0 || pattern >= info->pattern_count) return 0;
  const int rows = info->pattern_rows[pattern];
  size_t written = 0;
  for (int row = 0; row < rows; ++row) {
    for (int channel = 0; channel < info->channels; ++channel) {
      qv_cell cell;
      qv_get_cell(song, pattern, row, channel, &cell);
      out[0] = cell.note;
      out[1] = cell.instrument;
      out[2] = cell.volume;
      out[3] = cell.effect;
      out[4] = cell.parameter;
      out += 5;
      ++written;
    }
  }
  return written;
}

/* The state of channels 0 .. count - 1 as qv_channel records one after the
 * other at `out`. */
void qv_web_channels(const qv_song* song, int count, qv_channel* out) {
  for (int channel = 0; channel < count; ++channel) qv_get_channel(song, channel, &out[channel]);
}
