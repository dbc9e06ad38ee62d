// The loaded module: its records (which live on the song's private heap,
// song.h) and why a load fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

namespace player {

// One unpacked pattern cell, the layout of an XM note.
struct Cell {
  uint8_t note;          // 0 none, 1..96 C-0..B-7, 97 key off; as read
  uint8_t instrument;    // 0 none, else 1..instrument_count
  uint8_t volume;        // volume-column byte
  uint8_t effect;        // effect number
  uint8_t effect_param;  // effect parameter
};
static_assert(sizeof(Cell) == 5);

struct Pattern {
  uint16_t row_count;    // rows; at least 1 once loaded
  uint16_t packed_size;  // packed data size from the file; 0 for empty or created patterns
  // row_count x channel_count cells, row after row, channel 0 first. Patterns
  // without data share one block of empty cells: nothing writes to cells.
  const Cell* cells;
};

// A sample block: these header fields, then length + 3 values (the sample,
// the guard value, then zeros). Loop points always lie within the data:
// loop_start < length (or 0) and loop_start + loop_length <= length.
struct Sample {
  uint32_t length;       // in frames
  uint32_t loop_start;   // in frames; 0 without a loop
  uint32_t loop_length;  // in frames; length without a loop
  uint8_t volume;        // 0..64
  int8_t finetune;       // -128..127
  uint8_t is_16bit;      // 1 when the file stored 16-bit data
  uint8_t panning;       // 0..255
  int8_t relative_note;
  uint8_t packing;       // 0 delta-coded, 0xAD 4-bit ADPCM
  uint8_t loop_type;     // 0 none, 1 forward, 2 ping-pong; 3 passes through as none
  char name[23];         // as Instrument.name
  int16_t data[];        // signed 16-bit absolute values
};

struct EnvelopePoint {
  uint16_t tick;
  uint16_t value;  // 0..64
};

constexpr int envelope_max_points = 12;
// The most samples an instrument may hold under the strict rules; the
// tracker rules take as many as the low byte of the header's count says.
constexpr int instrument_max_samples = 16;
constexpr int instrument_most_samples = 255;

struct Instrument {
  uint32_t sample_count;                     // 0..16 (strict), 0..255 (tracker)
  Sample** samples;                          // sample_count blocks on the private heap; null for none
  uint8_t sample_map[96];                    // sample slot for notes 1..96
  EnvelopePoint volume_envelope[envelope_max_points];
  EnvelopePoint panning_envelope[envelope_max_points];
  uint8_t volume_point_count;                // 0..12
  uint8_t panning_point_count;               // 0..12
  uint8_t volume_sustain;
  uint8_t volume_loop_start;
  uint8_t volume_loop_end;
  uint8_t panning_sustain;
  uint8_t panning_loop_start;
  uint8_t panning_loop_end;
  uint8_t volume_type;   // envelope_on | envelope_sustain_on | envelope_loop_on; 0 with fewer than 2 points
  uint8_t panning_type;  // the same for panning
  uint8_t vibrato_type;
  uint8_t vibrato_sweep;
  uint8_t vibrato_depth;
  uint8_t vibrato_rate;
  uint16_t fadeout;      // twice the file's value, kept to 16 bits
  char name[23];         // the stored 22 bytes up to a NUL, others than printable ASCII as '?', trailing spaces cut
};
// The bits of Instrument.volume_type and panning_type.
constexpr uint8_t envelope_on = 1;
constexpr uint8_t envelope_sustain_on = 2;
constexpr uint8_t envelope_loop_on = 4;

// The fields from sample_map to fadeout are the 208 bytes of the instrument
// header at offsets 33 to 240, read in one piece.
static_assert(offsetof(Instrument, fadeout) + 2 - offsetof(Instrument, sample_map) == 208);

// The leading fields of Module (patterns .. samples_per_tick): 60 bytes with
// 4-byte pointers, 68 with 8-byte ones. They sit in the place of the file
// header's first 64 bytes, which are used before they are overwritten.
constexpr size_t module_leading_bytes = 2 * sizeof(void*) + 13 * 4;
// Pads the leading fields to the file header's 64 bytes where they are shorter.
constexpr size_t module_leading_padding = module_leading_bytes < 64 ? 64 - module_leading_bytes : 0;

struct Module {
  Pattern* patterns;         // pattern_count entries
  Instrument* instruments;   // low byte of instrument_count entries; number n is entry n - 1
  int32_t tick_samples_left;
  int32_t global_volume;     // 0..64
  int32_t tick;
  int32_t speed;             // ticks per row
  int32_t order;
  int32_t row;
  int32_t pattern_delay;
  int32_t next_order;        // -1 for none
  int32_t next_row;          // -1 for none
  uint32_t elapsed_ms;
  int32_t channel_count;     // 1..32 once loaded
  uint8_t global_volume_slide_memory;
  int32_t samples_per_tick;
  uint8_t padding[module_leading_padding];
  // From here on the layout of the XM header at file offsets 64 to 335.
  uint16_t song_length;
  uint16_t restart_position;
  uint16_t file_channel_count;
  uint16_t pattern_count;
  uint16_t instrument_count;
  uint16_t flags;            // module_flag_linear, or the Amiga frequency table
  uint16_t default_speed;
  uint16_t default_bpm;
  uint8_t order_table[256];
};

// Module.flags bit 0: periods and frequencies follow the linear table.
constexpr uint16_t module_flag_linear = 1;

constexpr size_t module_header_bytes = 336;
// Where the file header's first byte lands in the Module: 0 with 4-byte
// pointers (the header fills the record exactly), 4 with 8-byte pointers.
constexpr size_t module_header_offset = offsetof(Module, song_length) - 64;
static_assert(offsetof(Module, song_length) >= 64);
static_assert(offsetof(Module, order_table) + 256 - offsetof(Module, song_length) == module_header_bytes - 64);
static_assert(sizeof(void*) != 4 || (offsetof(Module, song_length) == 64 && sizeof(Module) == 336));

extern const Sample& empty_sample;  // all fields 0; played where a note maps to no sample

// Why a load failed (ok after a success).
enum class LoadFailure : uint8_t {
  ok,
  not_xm,                // the header does not start with "Exte"
  short_header,          // the source ends inside the 336-byte header
  old_version,           // before 0x0102
  too_many_channels,     // more than 255 channels (up to 255 load; those beyond 32 are dropped)
  no_channels,           // 0 channels
  bad_header_size,       // a header size moves before the start or far past the end
  too_many_samples,      // an instrument with more than 16 samples, under the strict rules
  adpcm_16bit,           // 4-bit ADPCM marked as 16-bit
  out_of_memory,         // the private heap could not supply a block
  too_large,             // larger than the loader reads: a stream beyond its limit, a source beyond 2^63 bytes
  open,                  // the file cannot be opened
  read,                  // the file or stream reported an error
};
const char* load_failure_text(LoadFailure failure);  // one line, no full stop

}  // namespace player
