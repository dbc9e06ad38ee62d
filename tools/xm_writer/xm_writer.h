// XM module writer for test fixtures and our own song generator.
//
// A module is described with plain structs whose defaults give a well-formed
// file in the version 0x0104 layout (versions 0x0102 and 0x0103 are written
// in their own older layout); a fixture sets only what it is about:
//
//   XmModule m;                                   // 4 channels, speed 6, BPM 125
//   m.instruments.push_back(xm_instrument(xm_sine_sample(32, 100)));
//   m.patterns.push_back(xm_pattern(4));          // 4 empty rows
//   m.patterns[0].set(0, 0, xm_cell("C-4", 1));   // row 0, channel 0
//   std::vector<uint8_t> bytes = xm_write(m);
//
// Hostile fixtures use the stored_* overrides: each replaces only the value
// written into the file, never the layout that the writer produces, so a file
// can claim 17 samples while holding one. raw_data fields replace encoded
// pattern or sample data byte for byte, and XmModule::truncate_to cuts the
// finished file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One unpacked note: the five bytes of an XM cell. Fields left 0 are "absent".
struct XmCell {
    uint8_t note = 0;          // 0 none, 1..96 = C-0..B-7, 97 key off
    uint8_t instrument = 0;    // 0 none, else 1-based
    uint8_t volume = 0;        // volume-column byte (0x10..0x50 set volume 0..64)
    uint8_t effect = 0;        // effect number (xm_fx('A') = 10 ...)
    uint8_t effect_param = 0;  // effect parameter
};

enum class XmPacking : uint8_t {
    packed,    // 0x80|mask and only the non-zero fields (a packed cell byte per cell)
    unpacked,  // five bytes per cell
    empty,     // packed size 0 and no data: every cell is empty whatever `cells` holds
};

struct XmPattern {
    uint16_t rows = 64;                        // number of rows as stored (1..256 in version 0x0102)
    std::vector<std::vector<XmCell>> cells;    // cells[row][channel]; missing ones are empty
    XmPacking packing = XmPacking::packed;

    uint32_t header_length = 9;                // stored; the header is always 9 bytes
    uint8_t packing_type = 0;                  // stored packing-type byte
    std::optional<uint16_t> stored_packed_size;  // default: the bytes actually written
    std::optional<std::vector<uint8_t>> raw_data; // written instead of the encoded cells

    // Puts a cell at row, channel, growing `cells` as needed (not `rows`).
    void set(int row, int channel, const XmCell& cell);
    // The cell at row, channel, or an empty one when none was set.
    XmCell get(int row, int channel) const;
};

struct XmEnvelopePoint {
    uint16_t tick = 0;
    uint16_t value = 0;  // 0..64
};

struct XmEnvelope {
    std::vector<XmEnvelopePoint> points;  // at most 12 are written
    bool on = false;                      // type bit 0
    bool sustain_on = false;              // type bit 1
    bool loop_on = false;                 // type bit 2
    uint8_t sustain = 0;                  // point indices
    uint8_t loop_start = 0;
    uint8_t loop_end = 0;

    std::optional<uint8_t> stored_point_count;  // default: points.size() capped at 12
    std::optional<uint8_t> stored_type;         // default: from the three bools
};

enum class XmSampleFormat : uint8_t {
    pcm8,   // 8-bit values -128..127, delta-coded in the file
    pcm16,  // 16-bit values, delta-coded in the file
    adpcm,  // 8-bit values, encoded as 4-bit indexes into `adpcm_table` (packing 0xAD)
};

enum class XmLoop : uint8_t { none = 0, forward = 1, pingpong = 2 };

struct XmSample {
    std::string name;
    XmSampleFormat format = XmSampleFormat::pcm8;
    std::vector<int16_t> data;  // absolute values in the format's range
    XmLoop loop = XmLoop::none;
    uint32_t loop_start = 0;    // in frames
    uint32_t loop_length = 0;   // in frames
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relative_note = 0;
    // Deltas the ADPCM encoder may choose from; the encoder picks, frame by
    // frame, the entry that lands nearest the wanted value.
    std::array<int8_t, 16> adpcm_table = {0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -64, -128};

    std::optional<uint32_t> stored_length_bytes;
    std::optional<uint32_t> stored_loop_start_bytes;
    std::optional<uint32_t> stored_loop_length_bytes;
    std::optional<uint8_t> stored_type;       // the type byte (loop bits, bit 4 = 16-bit)
    std::optional<uint8_t> stored_packing;    // the packing byte (0 or 0xAD from `format`)
    std::optional<std::vector<uint8_t>> raw_data;  // written instead of the encoded data
};

struct XmInstrument {
    std::string name;
    uint8_t type = 0;
    std::array<uint8_t, 96> sample_map{};  // sample slot for notes 1..96
    XmEnvelope volume_envelope;
    XmEnvelope panning_envelope;
    uint8_t vibrato_type = 0;
    uint8_t vibrato_sweep = 0;
    uint8_t vibrato_depth = 0;
    uint8_t vibrato_rate = 0;
    uint16_t fadeout = 0;          // as stored in the file
    std::vector<XmSample> samples;

    // Bytes of the instrument header, from its size field to the first sample
    // header: the standard layout (263) is zero-padded or cut to this size.
    uint32_t header_size = 263;
    std::optional<uint32_t> stored_header_size;
    std::optional<uint16_t> stored_sample_count;
    uint32_t sample_header_size = 40;  // stored; sample headers are always 40 bytes
};

struct XmModule {
    std::string id_text = "Extended Module: ";  // 17 bytes
    std::string name;                           // 20 bytes, zero-padded
    std::string tracker_name = "xm_writer";     // 20 bytes, zero-padded
    uint16_t version = 0x0104;  // 0x0102 and 0x0103: the older layout (see xm_writer.cpp)
    // Bytes from the header-size field to the first pattern header: the
    // standard header (276) is zero-padded or cut to this size.
    uint32_t header_size = 276;
    uint16_t channels = 4;
    uint16_t flags = 1;           // bit 0: linear frequency table
    uint16_t speed = 6;           // ticks per row
    uint16_t bpm = 125;
    uint16_t restart_position = 0;
    std::vector<uint8_t> orders = {0};  // at most 256 are written
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;

    std::optional<uint32_t> stored_header_size;
    std::optional<uint16_t> stored_song_length;       // default: orders.size()
    std::optional<uint16_t> stored_pattern_count;     // default: patterns.size()
    std::optional<uint16_t> stored_instrument_count;  // default: instruments.size()
    std::optional<size_t> truncate_to;                // cut the finished file to this size
};

// The whole file.
std::vector<uint8_t> xm_write(const XmModule& module);
// Writes the file; false when it cannot be written.
bool xm_write_file(const XmModule& module, const std::string& path);

// Note number of a name: "C-4" = 49, "C#4" = 50, "B-7" = 96; "===" or "off"
// = 97 (key off); "---" or "" = 0. Anything else is 0.
uint8_t xm_note(const std::string& name);
// Effect number of its tracker letter: '0'..'9' = 0..9, 'A'..'Z' = 10..35.
uint8_t xm_fx(char letter);
// A cell from a note name and the other four fields.
XmCell xm_cell(const std::string& note, uint8_t instrument = 0, uint8_t volume = 0,
               uint8_t effect = 0, uint8_t effect_param = 0);

// An empty pattern of that many rows, packed.
XmPattern xm_pattern(uint16_t rows);
// An instrument holding the given sample in slot 0 (every note maps to it).
XmInstrument xm_instrument(const XmSample& sample);

// One forward-looped cycle of a sine of `frames` frames and the given peak,
// 8-bit unless format says otherwise. A cycle of 32 frames at relative note 0
// and C-4 sounds at 8363 / 32 Hz.
XmSample xm_sine_sample(uint32_t frames, int peak, XmSampleFormat format = XmSampleFormat::pcm8);
// The same for a square wave: the first half +peak, the second -peak.
XmSample xm_square_sample(uint32_t frames, int peak, XmSampleFormat format = XmSampleFormat::pcm8);
