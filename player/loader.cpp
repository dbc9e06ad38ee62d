// The XM loader: turns the byte stream of the input source into the Module's
// patterns, instruments and samples on the private heap, normalising as it
// goes (sample data absolute signed 16-bit with a guard value, loops within
// the data, every ordered pattern present, every cell instrument valid or 0).
#include <bit>
#include <cstring>

#include "player/input_sources.h"
#include "player/song.h"

namespace player {

static_assert(std::endian::native == std::endian::little, "XM values are read in place as little-endian");

// The empty sample keeps behind its header the three zero values that every
// sample keeps behind its data, so that a mixer form that reads a short
// sample's values whole reads inside it here too.
alignas(Sample) constexpr unsigned char empty_sample_block[sizeof(Sample) + 3 * sizeof(int16_t)] = {};
const Sample& empty_sample = *reinterpret_cast<const Sample*>(empty_sample_block);

namespace {

// A seek may land this far past the source's end without failing: one full
// instrument header (263 bytes), as in files cut off inside the headers of
// their last instruments.
constexpr uint64_t seek_slack = 263;
// Positions must stay below this for a seek's signed 64-bit distance; no
// file comes near it, but a memory block's size is any pointer-sized value.
constexpr uint64_t largest_source = uint64_t{INT64_MAX} - seek_slack - UINT32_MAX;
constexpr uint16_t current_version = 0x0104;  // the layout of the patterns before the instruments
constexpr uint16_t first_version = 0x0102;    // 0x0102 and 0x0103: instruments first, sample data last
constexpr uint16_t short_pattern_header_version = 0x0102;  // 8-byte pattern headers
constexpr int channel_limit = 32;           // the cell grid is 32 channels wide
constexpr uint16_t created_rows = 64;       // rows of a pattern the orders name but the file lacks
constexpr uint8_t envelope_top = 64;        // envelope values are 0..64
constexpr uint8_t adpcm_packing = 0xAD;

uint32_t u32_at(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

uint16_t u16_at(const uint8_t* p) {
  uint16_t value;
  std::memcpy(&value, p, 2);
  return value;
}

// The sample header: 40 bytes; at 0 the length, 4 the loop start, 8 the loop
// length (all in bytes), 12 volume, 13 finetune, 14 type, 15 panning,
// 16 relative note, 17 packing, 18 the name.
constexpr int sample_header_bytes = 40;
struct RawSample {
  uint8_t bytes[sample_header_bytes];
};

// Up to `length` bytes of a name: printable ASCII kept, any other byte
// shown as '?', NUL ends, trailing spaces cut.
void take_name(char* to, const uint8_t* name, int length) {
  int kept = 0;
  for (int i = 0; i < length && name[i] != 0; ++i)
    to[kept++] = name[i] >= 0x20 && name[i] < 0x7F ? static_cast<char>(name[i]) : '?';
  while (kept > 0 && to[kept - 1] == ' ') --kept;
  to[kept] = 0;
}

// One load: the song it fills and the source it reads.
struct Loader {
  Song& song;
  SourceReader& source;
  // The position as the loader counts it: every source stops at its end, so
  // a read moves the position by the bytes it delivers.
  uint64_t position;
  // Where the file's own sizes say the walk stands, reading zeros past the
  // end: the file's promised size, for the bytes a cut-off file lacks.
  uint64_t promised;
  uint64_t promised_data;  // sample data counted but not yet added to it

int load();

int fail(LoadFailure why) {
  song.load_failure = why;
  return 0;
}

// The source's size, or `end` when it holds that much.
uint64_t reach(uint64_t end) { return source.kind.source_reach(source, end); }

bool exhausted() { return reach(position + 1) <= position; }

// Once the source has ended, reads give zeros without asking the source.
void read_bytes(void* destination, uint32_t count) {
  if (exhausted()) {
    std::memset(destination, 0, count);
    return;
  }
  source.kind.source_read(source, destination, count);
  position = reach(position + count);
}

// Moves to target bytes from the start; false when that lies too far past
// the source's end to be a cut-off file.
bool seek_to(uint64_t target) {
  if (target > seek_slack && reach(target - seek_slack) < target - seek_slack) return false;
  position = reach(target);
  source.kind.source_seek(source, position);
  return true;
}

// The 20 bytes of the module name: printable ASCII kept, others dropped, NUL ends.
void take_title(const uint8_t* name) {
  int length = 0;
  for (int i = 0; i < 20 && name[i] != 0; ++i)
    if (name[i] >= 0x20 && name[i] < 0x80) song.title[length++] = static_cast<char>(name[i]);
  song.title[length] = 0;
}

// One cell: a packed byte (bit 7 set) names the fields that follow, in order;
// otherwise the byte is the note and the other four fields follow.
void read_cell(uint8_t fields[5]) {
  uint8_t first;
  read_bytes(&first, 1);
  if (first & 0x80) {
    for (int field = 0; field < 5; ++field)
      if (first & (1 << field)) read_bytes(&fields[field], 1);
  } else {
    fields[0] = first;
    read_bytes(&fields[1], 4);
  }
}

Cell* alloc_cells(uint32_t rows, uint32_t columns) {
  return static_cast<Cell*>(player_alloc(song, static_cast<size_t>(rows) * columns * sizeof(Cell)));
}

// Decodes rows x stored_channels cells into the zero-filled block; cells of
// channels beyond the grid are read and dropped. Where the source ends, the
// cells that are left stay empty, as the zeros read in their place would give.
void read_pattern_cells(Cell* cells, uint32_t rows, uint32_t stored_channels, uint32_t columns,
                        uint8_t instrument_top) {
  for (uint32_t row = 0; row < rows; ++row)
    for (uint32_t channel = 0; channel < stored_channels; ++channel) {
      if (exhausted()) return;
      uint8_t fields[5] = {};
      read_cell(fields);
      if (channel >= columns) continue;
      Cell* cell = &cells[row * columns + channel];
      std::memcpy(cell, fields, sizeof(Cell));
      if (cell->instrument > instrument_top) cell->instrument = 0;
    }
}

// Point counts above 12 lowered to 12, values above 64 to 64; an envelope of
// fewer than two points is off.
void normalise_envelope(EnvelopePoint* points, uint8_t* count, uint8_t* type) {
  if (*count > envelope_max_points) *count = envelope_max_points;
  for (int i = 0; i < envelope_max_points; ++i)
    if (points[i].value > envelope_top) points[i].value = envelope_top;
  if (*count < 2) *type = 0;
}

// Frames of stored data the source still holds for a sample of this kind.
uint64_t frames_available(uint64_t remaining, bool is_16bit, bool adpcm) {
  if (adpcm) return remaining > 16 ? (remaining - 16) * 2 : 0;  // 16-byte delta table, two frames a byte
  return is_16bit ? remaining / 2 : remaining;
}

// Builds the Sample block from its header: lengths in frames, the data cut
// to what the source still holds, loops normalised and clipped to the data.
Sample* make_sample(const RawSample& raw, uint64_t remaining) {
  const uint8_t* h = raw.bytes;
  bool is_16bit = (h[14] & 0x10) != 0;  // type bit 4: 16-bit data
  int shift = is_16bit ? 1 : 0;         // 16-bit lengths are in bytes: halve them
  uint32_t length = u32_at(h + 0) >> shift;
  uint32_t loop_start = u32_at(h + 4) >> shift;
  uint32_t loop_length = u32_at(h + 8) >> shift;
  uint8_t loop_bits = h[14] & 3;  // type bits 0-1: none, forward, ping-pong
  uint8_t packing = h[17];

  uint64_t available = frames_available(remaining, is_16bit, packing == adpcm_packing);
  if (length > available) length = static_cast<uint32_t>(available);
  if (loop_start >= length) loop_bits = 0;
  if (loop_bits != 0 && loop_length > length - loop_start) loop_length = length - loop_start;
  if (loop_bits == 0 || loop_length == 0) {
    loop_bits = 0;
    loop_start = 0;
    loop_length = length;
  }

  // length + 3 values: the sample (one more for odd ADPCM), the guard, zeros
  Sample* sample = static_cast<Sample*>(player_alloc(song, sizeof(Sample) + (static_cast<size_t>(length) + 3) * 2));
  if (sample == nullptr) return nullptr;
  sample->length = length;
  sample->loop_start = loop_start;
  sample->loop_length = loop_length;
  sample->volume = h[12];
  sample->finetune = static_cast<int8_t>(h[13]);
  sample->is_16bit = is_16bit;
  sample->panning = h[15];
  sample->relative_note = static_cast<int8_t>(h[16]);
  sample->packing = packing;
  sample->loop_type = loop_bits;
  take_name(sample->name, h + 18, 22);
  return sample;
}

// 4-bit ADPCM: a table of 16 deltas, then two table indexes a byte, low
// nibble first. The bytes are read into the upper part of the block and
// decoded forwards, the writes staying behind the reads. Returns the values.
uint32_t decode_adpcm(Sample* sample) {
  int8_t table[16];
  read_bytes(table, sizeof table);
  uint32_t pairs = (sample->length + 1) / 2;
  uint8_t* area = reinterpret_cast<uint8_t*>(sample->data);
  uint8_t* packed = area + 3 * pairs;  // 3m bytes in: pair j ends at byte 4j + 4 <= 3m + j + 1
  read_bytes(packed, pairs);
  uint8_t value = 0;
  for (uint32_t j = 0; j < pairs; ++j) {
    uint8_t b = packed[j];
    value = static_cast<uint8_t>(value + table[b & 0x0F]);
    sample->data[2 * j] = static_cast<int16_t>(value << 8);  // the value in the high byte
    value = static_cast<uint8_t>(value + table[b >> 4]);
    sample->data[2 * j + 1] = static_cast<int16_t>(value << 8);
  }
  return 2 * pairs;
}

// Delta-coded data summed with wrap-around. 8-bit bytes are summed in place
// and then widened into the high byte from the last one backwards, so that
// no unread byte is overwritten.
uint32_t decode_delta(Sample* sample) {
  uint32_t length = sample->length;
  if (sample->is_16bit) {
    read_bytes(sample->data, length * 2);
    uint16_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sample->data[i] = static_cast<int16_t>(sum += sample->data[i]);
    return length;
  }
  uint8_t* bytes = reinterpret_cast<uint8_t*>(sample->data);
  read_bytes(bytes, length);
  uint8_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) bytes[i] = sum = static_cast<uint8_t>(sum + bytes[i]);
  for (uint32_t i = length; i-- > 0;) sample->data[i] = static_cast<int16_t>(bytes[i] << 8);
  return length;
}

// Decodes the data and sets the guard value after it: the loop start's value
// for a forward loop, the last value for a ping-pong loop, else 0.
void decode_sample(Sample* sample) {
  uint32_t values = sample->packing == adpcm_packing ? decode_adpcm(sample) : decode_delta(sample);
  if (sample->length == 0) return;
  if (sample->loop_type == 1) sample->data[values] = sample->data[sample->loop_start];
  if (sample->loop_type == 2) sample->data[values] = sample->data[values - 1];
}

// The bytes of data a sample header promises.
static uint64_t stored_bytes(const RawSample& raw) {
  const uint32_t length = u32_at(raw.bytes + 0);
  if (raw.bytes[17] == adpcm_packing) return 16 + (uint64_t{length} + 1) / 2;  // the delta table, two frames a byte
  return (raw.bytes[14] & 0x10) != 0 ? uint64_t{length >> 1} * 2 : length;
}

// The data of each of the instrument's samples in order, from their headers.
int read_sample_data(Instrument* instrument, const RawSample* raw) {
  for (uint32_t k = 0; k < instrument->sample_count; ++k) {
    bool is_16bit = (raw[k].bytes[14] & 0x10) != 0;
    if (raw[k].bytes[17] == adpcm_packing && is_16bit) return fail(LoadFailure::adpcm_16bit);
    Sample* sample = make_sample(raw[k], reach(position + stored_bytes(raw[k])) - position);
    if (sample == nullptr) return fail(LoadFailure::out_of_memory);
    decode_sample(sample);
    instrument->samples[k] = sample;
  }
  return 1;
}

// Instrument header: 33 bytes, then 208 bytes straight into the fields from
// sample_map to fadeout; its sample headers start header-size bytes in and
// are read into raw (room for instrument_most_samples). The table of the
// instrument's samples comes from the heap, one entry for each sample
// header the file holds.
int read_instrument_headers(Instrument* instrument, RawSample* raw) {
  uint64_t start = position;
  uint8_t head[33];
  read_bytes(head, sizeof head);
  uint8_t samples = head[27];  // offset 27: the number of samples, its low byte
  if (samples > instrument_max_samples && song.rules == SongRules::strict) return fail(LoadFailure::too_many_samples);
  instrument->sample_count = samples;
  if (samples != 0) {
    instrument->samples = static_cast<Sample**>(player_alloc(song, samples * sizeof(Sample*)));
    if (instrument->samples == nullptr) return fail(LoadFailure::out_of_memory);
  }
  read_bytes(instrument->sample_map, 208);
  // offset 0: the header size, from the instrument's start to its sample headers
  if (!seek_to(start + u32_at(head))) return fail(LoadFailure::bad_header_size);
  instrument->fadeout = static_cast<uint16_t>(instrument->fadeout * 2);
  normalise_envelope(instrument->volume_envelope, &instrument->volume_point_count, &instrument->volume_type);
  normalise_envelope(instrument->panning_envelope, &instrument->panning_point_count, &instrument->panning_type);
  read_bytes(raw, samples * sample_header_bytes);
  take_name(instrument->name, head + 4, 22);  // offset 4: the name, 22 bytes
  promised += u32_at(head) + uint64_t{samples} * sample_header_bytes;
  for (uint32_t k = 0; k < samples; ++k) {
    const uint32_t length = u32_at(raw[k].bytes);  // as stored, in bytes
    promised_data += raw[k].bytes[17] == adpcm_packing ? 16 + (uint64_t{length} + 1) / 2 : length;
  }
  return 1;
}

// The stored patterns and those the orders add. Patterns that hold no cells
// (packed size 0, no rows, created, or stored after the source's end) share
// one block of empty cells, as long as the longest of them; only patterns
// with data get blocks of their own. Version 0x0102 has 8-byte pattern
// headers with rows - 1 in one byte; later versions 9-byte ones.
int read_patterns(Module* loaded, uint32_t stored_patterns, uint32_t stored_channels, bool short_headers) {
  uint32_t columns = static_cast<uint32_t>(loaded->channel_count);
  uint8_t instrument_top = static_cast<uint8_t>(loaded->instrument_count);
  uint32_t empty_rows = 0;
  for (uint32_t p = 0; p < loaded->pattern_count; ++p) {
    Pattern* pattern = &loaded->patterns[p];
    pattern->row_count = created_rows;
    if (p < stored_patterns && short_headers) {
      uint8_t head[8];
      read_bytes(head, sizeof head);
      pattern->row_count = static_cast<uint16_t>(head[5] + 1);  // offset 5: rows - 1 (0 length, 4 packing type)
      pattern->packed_size = u16_at(head + 6);                  // offset 6: packed data size
      promised += sizeof head + pattern->packed_size;
    } else if (p < stored_patterns) {
      uint8_t head[9];
      read_bytes(head, sizeof head);
      pattern->row_count = u16_at(head + 5);    // offset 5: rows (0 length, 4 packing type before)
      pattern->packed_size = u16_at(head + 7);  // offset 7: packed data size
      promised += sizeof head + pattern->packed_size;
    }
    // A pattern of no rows becomes one empty row and consumes no data.
    bool has_data = pattern->row_count != 0 && pattern->packed_size != 0 && !exhausted();
    if (pattern->row_count == 0) pattern->row_count = 1;
    if (!has_data) {
      if (pattern->row_count > empty_rows) empty_rows = pattern->row_count;
      continue;
    }
    Cell* cells = alloc_cells(pattern->row_count, columns);
    if (cells == nullptr) return fail(LoadFailure::out_of_memory);
    read_pattern_cells(cells, pattern->row_count, stored_channels, columns, instrument_top);
    pattern->cells = cells;
  }
  if (empty_rows != 0) {
    const Cell* empty_cells = alloc_cells(empty_rows, columns);
    if (empty_cells == nullptr) return fail(LoadFailure::out_of_memory);
    for (uint32_t p = 0; p < loaded->pattern_count; ++p)
      if (loaded->patterns[p].cells == nullptr) loaded->patterns[p].cells = empty_cells;
  }
  return 1;
}

// Version 0x0104 and later: the patterns, then each instrument with its
// sample headers followed by their data.
int read_current_layout(Module* loaded, uint32_t stored_patterns, uint32_t stored_channels) {
  if (!read_patterns(loaded, stored_patterns, stored_channels, false)) return 0;
  uint8_t instrument_top = static_cast<uint8_t>(loaded->instrument_count);
  for (uint32_t n = 0; n < instrument_top && !exhausted(); ++n) {
    RawSample raw[instrument_most_samples];
    Instrument* instrument = &loaded->instruments[n];
    if (!read_instrument_headers(instrument, raw) || !read_sample_data(instrument, raw)) return 0;
    promised += promised_data;  // each instrument's sample data follows its headers
    promised_data = 0;
  }
  return 1;
}

// Versions 0x0102 and 0x0103: every instrument with its sample headers, then
// the patterns, then the data of every sample in instrument and sample
// order. The sample headers wait on the heap (40 bytes for each 40 read).
int read_older_layout(Module* loaded, uint32_t stored_patterns, uint32_t stored_channels, bool short_headers) {
  uint8_t instrument_top = static_cast<uint8_t>(loaded->instrument_count);
  RawSample* waiting[256] = {};
  for (uint32_t n = 0; n < instrument_top && !exhausted(); ++n) {
    RawSample raw[instrument_most_samples];
    Instrument* instrument = &loaded->instruments[n];
    if (!read_instrument_headers(instrument, raw)) return 0;
    if (instrument->sample_count == 0) continue;
    waiting[n] = static_cast<RawSample*>(player_alloc(song, instrument->sample_count * sizeof(RawSample)));
    if (waiting[n] == nullptr) return fail(LoadFailure::out_of_memory);
    std::memcpy(waiting[n], raw, instrument->sample_count * sizeof(RawSample));
  }
  if (!read_patterns(loaded, stored_patterns, stored_channels, short_headers)) return 0;
  promised += promised_data;  // all sample data after the patterns
  // Every sample gets its block, of no frames where the data is missing.
  for (uint32_t n = 0; n < instrument_top; ++n)
    if (waiting[n] != nullptr && !read_sample_data(&loaded->instruments[n], waiting[n])) return 0;
  return 1;
}

};

}  // namespace

const char* load_failure_text(LoadFailure failure) {
  static const char* const texts[] = {
      "loaded",
      "not an XM module",
      "file shorter than the 336-byte XM header",
      "XM version before 1.02, not supported",
      "more than 255 channels",
      "no channels",
      "a header size points outside the file",
      "an instrument has more than 16 samples",
      "16-bit sample packed as 4-bit ADPCM",
      "out of memory",
      "too large to load (a stream beyond 256 MB)",
      "the file cannot be opened",
      "the file or stream could not be read",
  };
  static_assert(sizeof texts / sizeof texts[0] == static_cast<size_t>(LoadFailure::read) + 1);
  size_t index = static_cast<size_t>(failure);
  return index < sizeof texts / sizeof texts[0] ? texts[index] : "unknown failure";
}

int Loader::load() {
  Module* loaded = &song;
  // The file header's first 64 bytes lie under the leading fields: use them first.
  const uint8_t* header = reinterpret_cast<const uint8_t*>(loaded) + module_header_offset;
  take_title(header + 17);                     // offset 17: the module name, 20 bytes
  take_name(song.tracker, header + 38, 20);    // offset 38: the tracker name, 20 bytes
  uint32_t header_size = u32_at(header + 60);  // offset 60: counted from there to the first pattern (instrument before 1.04)
  uint16_t version = u16_at(header + 58);      // offset 58: the format version
  song.version = version;
  song.load_failure = LoadFailure::ok;

  // A source that is not read as a stream tells its size at once; a stream
  // has its limit instead.
  const uint64_t here = position;
  if (std::memcmp(header, "Exte", 4) != 0) return fail(LoadFailure::not_xm);
  if (source.too_large || (!source.is_stream && reach(largest_source) >= largest_source)) return fail(LoadFailure::too_large);
  if (here < module_header_bytes) return fail(LoadFailure::short_header);
  if (version < first_version) return fail(LoadFailure::old_version);
  if (loaded->file_channel_count > 255) return fail(LoadFailure::too_many_channels);  // no XM writer goes there
  uint32_t stored_channels = loaded->file_channel_count;  // cells per row in the file; beyond 32 they are dropped
  loaded->channel_count = stored_channels < channel_limit ? static_cast<int32_t>(stored_channels) : channel_limit;
  if (loaded->channel_count == 0) return fail(LoadFailure::no_channels);
  if (!seek_to(60 + uint64_t{header_size})) return fail(LoadFailure::bad_header_size);
  promised = 60 + uint64_t{header_size};

  // Every pattern the orders name gets an entry.
  if (loaded->song_length > 256) loaded->song_length = 256;
  uint32_t stored_patterns = loaded->pattern_count;
  uint32_t pattern_count = stored_patterns;
  for (int i = 0; i < loaded->song_length; ++i)
    if (loaded->order_table[i] + 1u > pattern_count) pattern_count = loaded->order_table[i] + 1u;
  song.stored_pattern_count = static_cast<uint16_t>(stored_patterns);
  loaded->pattern_count = static_cast<uint16_t>(pattern_count);

  uint8_t instrument_top = static_cast<uint8_t>(loaded->instrument_count);  // its low byte
  char* table = static_cast<char*>(player_alloc(song, pattern_count * sizeof(Pattern) + instrument_top * sizeof(Instrument)));
  if (table == nullptr) return fail(LoadFailure::out_of_memory);
  loaded->patterns = reinterpret_cast<Pattern*>(table);
  loaded->instruments = reinterpret_cast<Instrument*>(table + pattern_count * sizeof(Pattern));

  const int result = version >= current_version
                         ? read_current_layout(loaded, stored_patterns, stored_channels)
                         : read_older_layout(loaded, stored_patterns, stored_channels, version == short_pattern_header_version);
  if (result == 0) return 0;
  if (source.failed) return fail(LoadFailure::read);
  const uint64_t size = reach(promised);
  song.missing_bytes = promised > size ? promised - size : 0;
  return 1;
}

int module_load(Song& song, SourceReader& source) {
  Loader loader{song, source, module_header_bytes, 0, 0};
  loader.position = source.kind.source_reach(source, module_header_bytes);
  return loader.load();
}

}  // namespace player
