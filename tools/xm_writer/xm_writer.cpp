// Writes XM modules: little-endian values, the module header, then in the
// version 0x0104 layout every pattern (9-byte header, packed cells) and every
// instrument (header, 40-byte sample headers, then each sample's data). The
// older layout of versions 0x0102 and 0x0103 puts every instrument's header
// and sample headers first, then the patterns, then the data of every
// sample; in 0x0102 a pattern header is 8 bytes, with rows - 1 in one byte.
#include "tools/xm_writer/xm_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian values: the low byte first, then the higher ones (>> 8, >> 16).
void put8(Bytes& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
void put16(Bytes& out, uint32_t v) { put8(out, v); put8(out, v >> 8); }
void put32(Bytes& out, uint32_t v) { put16(out, v); put16(out, v >> 16); }

// A text field of fixed width, zero-padded or cut.
void put_text(Bytes& out, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) put8(out, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// Pads with zeros or cuts `out` so that it holds `size` bytes from `start`.
void fit(Bytes& out, size_t start, uint32_t size) { out.resize(start + size, 0); }

// One cell: packed, a field present only when non-zero behind 0x80|mask.
void put_cell(Bytes& out, const XmCell& c, XmPacking packing) {
    const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.effect_param};
    if (packing == XmPacking::unpacked) {
        for (uint8_t f : fields) put8(out, f);
        return;
    }
    uint8_t mask = 0;
    for (int i = 0; i < 5; ++i)
        if (fields[i]) mask |= static_cast<uint8_t>(1u << i);
    put8(out, 0x80u | mask);  // 0x80: a packing byte, bits 0-4 say which fields follow
    for (uint8_t f : fields)
        if (f) put8(out, f);
}

void put_pattern(Bytes& out, const XmPattern& p, uint16_t channels, uint16_t version) {
    Bytes data;
    if (p.raw_data) {
        data = *p.raw_data;
    } else if (p.packing != XmPacking::empty) {
        for (int row = 0; row < p.rows; ++row)
            for (int ch = 0; ch < channels; ++ch) put_cell(data, p.get(row, ch), p.packing);
    }
    if (version == 0x0102) {
        put32(out, p.header_length == 9 ? 8 : p.header_length);  // the standard length there is 8
        put8(out, p.packing_type);
        put8(out, p.rows - 1u);  // 1..256 rows
    } else {
        put32(out, p.header_length);
        put8(out, p.packing_type);
        put16(out, p.rows);
    }
    // A size beyond 16 bits is stored as 0xFFFF, never wrapped to 0 ("no data").
    const uint16_t size = static_cast<uint16_t>(std::min<size_t>(data.size(), 0xFFFF));
    put16(out, p.stored_packed_size.value_or(size));
    out.insert(out.end(), data.begin(), data.end());
}

bool is16(const XmSample& s) { return s.format == XmSampleFormat::pcm16; }

// Delta coding: each stored value is the difference to the one before.
Bytes delta_encode(const XmSample& s) {
    Bytes out;
    int16_t previous = 0;
    for (int16_t v : s.data) {
        const uint16_t delta = static_cast<uint16_t>(v - previous);
        previous = v;
        if (is16(s)) put16(out, delta); else put8(out, delta);
    }
    return out;
}

// 4-bit ADPCM: the delta table, then two indexes per byte (low nibble first),
// each chosen to land the running 8-bit value nearest the wanted one.
Bytes adpcm_encode(const XmSample& s) {
    Bytes out;
    for (int8_t d : s.adpcm_table) put8(out, static_cast<uint8_t>(d));
    uint8_t value = 0;
    auto next_index = [&](int wanted) {
        int best = 0, best_error = 1 << 30;
        for (int i = 0; i < 16; ++i) {
            const int8_t candidate = static_cast<int8_t>(value + s.adpcm_table[i]);
            const int error = std::abs(candidate - wanted);
            if (error < best_error) { best = i; best_error = error; }
        }
        value = static_cast<uint8_t>(value + s.adpcm_table[best]);
        return static_cast<uint8_t>(best);
    };
    for (size_t i = 0; i < s.data.size(); i += 2) {
        const uint8_t low = next_index(s.data[i]);
        const uint8_t high = i + 1 < s.data.size() ? next_index(s.data[i + 1]) : 0;
        put8(out, low | high << 4);
    }
    return out;
}

Bytes sample_data(const XmSample& s) {
    if (s.raw_data) return *s.raw_data;
    return s.format == XmSampleFormat::adpcm ? adpcm_encode(s) : delta_encode(s);
}

void put_sample_header(Bytes& out, const XmSample& s) {
    const uint32_t width = is16(s) ? 2 : 1;  // bytes per frame
    const uint8_t type = static_cast<uint8_t>(s.loop) | (is16(s) ? 0x10 : 0);  // bit 4: 16-bit data
    const uint8_t packing = s.format == XmSampleFormat::adpcm ? 0xAD : 0;      // 0xAD: 4-bit ADPCM
    put32(out, s.stored_length_bytes.value_or(static_cast<uint32_t>(s.data.size()) * width));
    put32(out, s.stored_loop_start_bytes.value_or(s.loop_start * width));
    put32(out, s.stored_loop_length_bytes.value_or(s.loop_length * width));
    put8(out, s.volume);
    put8(out, static_cast<uint8_t>(s.finetune));
    put8(out, s.stored_type.value_or(type));
    put8(out, s.panning);
    put8(out, static_cast<uint8_t>(s.relative_note));
    put8(out, s.stored_packing.value_or(packing));
    put_text(out, s.name, 22);
}

uint8_t envelope_type(const XmEnvelope& e) {
    return static_cast<uint8_t>((e.on ? 1 : 0) | (e.sustain_on ? 2 : 0) | (e.loop_on ? 4 : 0));
}

// The twelve points of one envelope, unused ones zero.
void put_points(Bytes& out, const XmEnvelope& e) {
    for (size_t i = 0; i < 12; ++i) {
        const XmEnvelopePoint p = i < e.points.size() ? e.points[i] : XmEnvelopePoint{};
        put16(out, p.tick);
        put16(out, p.value);
    }
}

uint8_t point_count(const XmEnvelope& e) {
    return e.stored_point_count.value_or(static_cast<uint8_t>(std::min<size_t>(e.points.size(), 12)));
}

// The instrument header and its sample headers.
void put_instrument_headers(Bytes& out, const XmInstrument& ins) {
    const size_t start = out.size();
    put32(out, ins.stored_header_size.value_or(ins.header_size));
    put_text(out, ins.name, 22);
    put8(out, ins.type);
    put16(out, ins.stored_sample_count.value_or(static_cast<uint16_t>(ins.samples.size())));
    put32(out, ins.sample_header_size);
    out.insert(out.end(), ins.sample_map.begin(), ins.sample_map.end());
    const XmEnvelope& vol = ins.volume_envelope;
    const XmEnvelope& pan = ins.panning_envelope;
    put_points(out, vol);
    put_points(out, pan);
    put8(out, point_count(vol));
    put8(out, point_count(pan));
    put8(out, vol.sustain);
    put8(out, vol.loop_start);
    put8(out, vol.loop_end);
    put8(out, pan.sustain);
    put8(out, pan.loop_start);
    put8(out, pan.loop_end);
    put8(out, vol.stored_type.value_or(envelope_type(vol)));
    put8(out, pan.stored_type.value_or(envelope_type(pan)));
    put8(out, ins.vibrato_type);
    put8(out, ins.vibrato_sweep);
    put8(out, ins.vibrato_depth);
    put8(out, ins.vibrato_rate);
    put16(out, ins.fadeout);
    fit(out, start, ins.header_size);
    for (const XmSample& s : ins.samples) put_sample_header(out, s);
}

void put_instrument_data(Bytes& out, const XmInstrument& ins) {
    for (const XmSample& s : ins.samples) {
        const Bytes data = sample_data(s);
        out.insert(out.end(), data.begin(), data.end());
    }
}

bool old_layout(uint16_t version) { return version == 0x0102 || version == 0x0103; }

// One cycle of a waveform of `frames` frames, forward-looped over the whole.
template <class Shape>
XmSample cycle_sample(uint32_t frames, int peak, XmSampleFormat format, Shape shape) {
    XmSample s;
    s.format = format;
    s.loop = XmLoop::forward;
    s.loop_length = frames;
    for (uint32_t i = 0; i < frames; ++i)
        s.data.push_back(static_cast<int16_t>(std::lround(peak * shape(double(i) / frames))));
    return s;
}

}  // namespace

void XmPattern::set(int row, int channel, const XmCell& cell) {
    if (cells.size() <= size_t(row)) cells.resize(row + 1);
    if (cells[row].size() <= size_t(channel)) cells[row].resize(channel + 1);
    cells[row][channel] = cell;
}

XmCell XmPattern::get(int row, int channel) const {
    if (size_t(row) < cells.size() && size_t(channel) < cells[row].size()) return cells[row][channel];
    return {};
}

std::vector<uint8_t> xm_write(const XmModule& m) {
    Bytes out;
    put_text(out, m.id_text, 17);
    put_text(out, m.name, 20);
    put8(out, 0x1A);  // end-of-text byte after the name
    put_text(out, m.tracker_name, 20);
    put16(out, m.version);
    const size_t size_field = out.size();  // 60: the header size counts from here
    put32(out, m.stored_header_size.value_or(m.header_size));
    put16(out, m.stored_song_length.value_or(static_cast<uint16_t>(m.orders.size())));
    put16(out, m.restart_position);
    put16(out, m.channels);
    put16(out, m.stored_pattern_count.value_or(static_cast<uint16_t>(m.patterns.size())));
    put16(out, m.stored_instrument_count.value_or(static_cast<uint16_t>(m.instruments.size())));
    put16(out, m.flags);
    put16(out, m.speed);
    put16(out, m.bpm);
    for (size_t i = 0; i < 256; ++i) put8(out, i < m.orders.size() ? m.orders[i] : 0);
    fit(out, size_field, m.header_size);
    if (old_layout(m.version)) {
        for (const XmInstrument& ins : m.instruments) put_instrument_headers(out, ins);
        for (const XmPattern& p : m.patterns) put_pattern(out, p, m.channels, m.version);
        for (const XmInstrument& ins : m.instruments) put_instrument_data(out, ins);
    } else {
        for (const XmPattern& p : m.patterns) put_pattern(out, p, m.channels, m.version);
        for (const XmInstrument& ins : m.instruments) {
            put_instrument_headers(out, ins);
            put_instrument_data(out, ins);
        }
    }
    if (m.truncate_to && *m.truncate_to < out.size()) out.resize(*m.truncate_to);
    return out;
}

bool xm_write_file(const XmModule& module, const std::string& path) {
    const Bytes bytes = xm_write(module);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

uint8_t xm_note(const std::string& name) {
    if (name == "===" || name == "off") return 97;  // 97: key off
    if (name.size() != 3) return 0;
    static const char letters[] = "C-C#D-D#E-F-F#G-G#A-A#B-";  // two characters per semitone
    const int octave = name[2] - '0';
    if (octave < 0 || octave > 7) return 0;
    for (int semitone = 0; semitone < 12; ++semitone)
        if (name[0] == letters[2 * semitone] && name[1] == letters[2 * semitone + 1])
            return static_cast<uint8_t>(octave * 12 + semitone + 1);  // 1 = C-0
    return 0;
}

uint8_t xm_fx(char letter) {
    if (letter >= '0' && letter <= '9') return static_cast<uint8_t>(letter - '0');
    if (letter >= 'A' && letter <= 'Z') return static_cast<uint8_t>(letter - 'A' + 10);  // A = 10
    return 0;
}

XmCell xm_cell(const std::string& note, uint8_t instrument, uint8_t volume, uint8_t effect,
               uint8_t effect_param) {
    return {xm_note(note), instrument, volume, effect, effect_param};
}

XmPattern xm_pattern(uint16_t rows) {
    XmPattern p;
    p.rows = rows;
    return p;
}

XmInstrument xm_instrument(const XmSample& sample) {
    XmInstrument ins;
    ins.samples.push_back(sample);
    return ins;
}

XmSample xm_sine_sample(uint32_t frames, int peak, XmSampleFormat format) {
    return cycle_sample(frames, peak, format,
                        [](double phase) { return std::sin(2 * std::numbers::pi * phase); });
}

XmSample xm_square_sample(uint32_t frames, int peak, XmSampleFormat format) {
    return cycle_sample(frames, peak, format, [](double phase) { return phase < 0.5 ? 1.0 : -1.0; });
}
