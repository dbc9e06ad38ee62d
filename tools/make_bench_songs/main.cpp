// make_bench_songs: writes the benchmark shelf, songs unlike the tree's own,
// each a few patterns long and played through a list of orders that lasts
// about a minute, each named after what it stresses in a player:
//
//   dense_rows      12 channels, a note, a volume-column change or a volume
//                   slide on most rows, so that gain ramps run all the time
//   chip_loops      8 channels of single-cycle waves of 8 to 64 frames, so
//                   that a run between two loop ends is a few dozen frames
//   pingpong_loops  16 channels whose samples loop back and forth
//   samples_16bit   22 channels of long 16-bit samples
//   envelopes32     32 channels, each instrument with a volume and a panning
//                   envelope, so that the gains move on every tick
//   delays_fine     10 channels with pattern delays on many rows and fine
//                   pitch and volume slides everywhere
//
// Every song comes from a fixed pseudo-random sequence of its own, so every
// run writes the same files.
//   make_bench_songs OUT_DIR
#include "tools/xm_writer/xm_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A linear congruential generator (Numerical Recipes constants), one per song.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed) {}
    uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;  // the better-mixed upper 24 bits
    }
    int pick(int n) { return int(next() % uint32_t(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    double unit() { return next() / double(1u << 24); }  // 0..1

private:
    uint32_t state_;
};

// Values in a format's range from a wave scaled to `level` of the range.
std::vector<int16_t> quantized(const std::vector<double>& wave, XmSampleFormat format, double level = 0.9) {
    const double peak = level * (format == XmSampleFormat::pcm16 ? 32767 : 127);
    double largest = 1e-9;
    for (double v : wave) largest = std::max(largest, std::abs(v));
    std::vector<int16_t> out;
    out.reserve(wave.size());
    for (double v : wave) out.push_back(static_cast<int16_t>(std::lround(v / largest * peak)));
    return out;
}

// `frames` frames of a periodic wave of `period` frames with the given
// harmonic amplitudes, fading by `decay` over the whole length (0: steady).
std::vector<double> harmonic_wave(int frames, double period, const std::vector<double>& harmonics, double decay) {
    std::vector<double> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        double v = 0;
        for (size_t k = 0; k < harmonics.size(); ++k) v += harmonics[k] * std::sin(kTwoPi * double(k + 1) * i / period);
        out[static_cast<size_t>(i)] = v * std::exp(-decay * i / frames);
    }
    return out;
}

std::vector<double> random_harmonics(Random& random, int count) {
    std::vector<double> h;
    for (int k = 1; k <= count; ++k) h.push_back((0.3 + random.unit()) / k);
    return h;
}

// A tone of `frames` frames looped over its last `loop` frames (whole
// periods, so the loop joins smoothly), sounding C-4 near 261 Hz when
// `period` frames at 16,726 frames a second (relative note 12) make one cycle.
XmSample tone(Random& random, int frames, int period, int loop, XmLoop type, XmSampleFormat format) {
    XmSample s;
    s.format = format;
    s.data = quantized(harmonic_wave(frames, period, random_harmonics(random, 6), type == XmLoop::none ? 4 : 0), format);
    s.loop = type;
    if (type != XmLoop::none) {
        s.loop_length = static_cast<uint32_t>(loop);
        s.loop_start = static_cast<uint32_t>(frames - loop);
    }
    // Period 64 at relative note 12 plays 16726 / 64 = 261 Hz at C-4; other
    // periods are moved by whole octaves and semitones towards that.
    s.relative_note = static_cast<int8_t>(12 + std::lround(12 * std::log2(period / 64.0)));
    return s;
}

// A drum: decaying noise over a falling sine, not looped.
XmSample drum(Random& random, int frames, double sweep, XmSampleFormat format) {
    std::vector<double> wave(static_cast<size_t>(frames));
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double fade = std::exp(-5.0 * i / frames);
        phase += kTwoPi * (sweep * (1.0 - 0.7 * i / frames)) / 16726.0;
        wave[static_cast<size_t>(i)] = fade * (0.6 * std::sin(phase) + 0.4 * (2 * random.unit() - 1));
    }
    XmSample s;
    s.format = format;
    s.data = quantized(wave, format);
    s.relative_note = 12;
    return s;
}

// A single-cycle chip wave of `frames` frames, looped whole: square, pulse,
// saw or triangle, at the relative note that plays C-4 near 261 Hz.
XmSample chip(int frames, int shape) {
    std::vector<double> wave(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double phase = double(i) / frames;
        switch (shape % 4) {
        case 0: wave[static_cast<size_t>(i)] = phase < 0.5 ? 1 : -1; break;
        case 1: wave[static_cast<size_t>(i)] = phase < 0.25 ? 1 : -1; break;
        case 2: wave[static_cast<size_t>(i)] = 2 * phase - 1; break;
        default: wave[static_cast<size_t>(i)] = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; break;
        }
    }
    XmSample s;
    s.data = quantized(wave, XmSampleFormat::pcm8, 0.4);  // full-range square waves on 8 channels would clip
    s.loop = XmLoop::forward;
    s.loop_length = static_cast<uint32_t>(frames);
    s.relative_note = static_cast<int8_t>(12 + std::lround(12 * std::log2(frames / 64.0)));
    return s;
}

XmEnvelope envelope(std::vector<XmEnvelopePoint> points, int sustain, int loop_start, int loop_end) {
    XmEnvelope e;
    e.points = std::move(points);
    e.on = true;
    if (sustain >= 0) {
        e.sustain_on = true;
        e.sustain = static_cast<uint8_t>(sustain);
    }
    if (loop_start >= 0) {
        e.loop_on = true;
        e.loop_start = static_cast<uint8_t>(loop_start);
        e.loop_end = static_cast<uint8_t>(loop_end);
    }
    return e;
}

XmCell note_cell(int key, int instrument, uint8_t volume = 0, uint8_t effect = 0, uint8_t param = 0) {
    return {static_cast<uint8_t>(std::clamp(key, 1, 96)), static_cast<uint8_t>(instrument), volume, effect, param};
}

// A set-volume byte of the volume column (0x10 + 0..64).
uint8_t set_volume(int volume) { return static_cast<uint8_t>(0x10 + std::clamp(volume, 0, 64)); }

XmModule module_of(const std::string& name, int channels, int speed, int bpm) {
    XmModule m;
    m.name = name;
    m.tracker_name = "make_bench_songs";
    m.channels = static_cast<uint16_t>(channels);
    m.speed = static_cast<uint16_t>(speed);
    m.bpm = static_cast<uint16_t>(bpm);
    return m;
}

// The orders: the patterns in turn until `count` orders, and back to the start.
void order_patterns(XmModule& m, int count) {
    m.orders.clear();
    for (int i = 0; i < count; ++i) m.orders.push_back(static_cast<uint8_t>(i % int(m.patterns.size())));
}

// 12 channels at speed 4: on most rows of every channel a note, a volume
// from the volume column, a volume-column slide or a volume slide effect.
XmModule dense_rows() {
    Random random(0xD3A5E001u);
    XmModule m = module_of("dense rows", 12, 4, 140);
    m.instruments.push_back(xm_instrument(drum(random, 5000, 90, XmSampleFormat::pcm8)));
    m.instruments.push_back(xm_instrument(drum(random, 3000, 400, XmSampleFormat::pcm8)));
    m.instruments.push_back(xm_instrument(tone(random, 2048, 64, 1024, XmLoop::forward, XmSampleFormat::pcm8)));
    m.instruments.push_back(xm_instrument(tone(random, 4096, 128, 2048, XmLoop::forward, XmSampleFormat::pcm8)));
    m.instruments.push_back(xm_instrument(tone(random, 6000, 100, 0, XmLoop::none, XmSampleFormat::pcm8)));
    m.instruments.push_back(xm_instrument(tone(random, 3072, 32, 512, XmLoop::forward, XmSampleFormat::pcm8)));
    for (int index = 0; index < 4; ++index) {
        XmPattern p = xm_pattern(64);
        for (int ch = 0; ch < m.channels; ++ch) {
            const int instrument = 1 + (ch + index) % int(m.instruments.size());
            const int base = instrument <= 2 ? 49 : 37 + 12 * (ch % 3);
            for (int row = 0; row < p.rows; ++row) {
                const int what = random.pick(100);
                if (what < 35) {
                    const uint8_t volume = random.chance(60) ? set_volume(24 + random.pick(41)) : 0;
                    p.set(row, ch, note_cell(base + random.pick(24), instrument, volume));
                } else if (what < 60) {
                    p.set(row, ch, {0, 0, set_volume(8 + random.pick(57)), 0, 0});
                } else if (what < 75) {
                    const uint8_t slide = static_cast<uint8_t>((random.chance(50) ? 0x60 : 0x70) + 1 + random.pick(6));
                    p.set(row, ch, {0, 0, slide, 0, 0});
                } else if (what < 92) {
                    const uint8_t param = random.chance(50) ? static_cast<uint8_t>(1 + random.pick(8))
                                                            : static_cast<uint8_t>((1 + random.pick(8)) << 4);
                    p.set(row, ch, {0, 0, 0, xm_fx('A'), param});
                }
            }
        }
        m.patterns.push_back(std::move(p));
    }
    order_patterns(m, 13);  // 64 rows x 4 ticks at 140 BPM: 4.6 s a pattern
    return m;
}

// 8 channels of chip waves 8 to 64 frames long, with arpeggios, vibrato
// and portamento, so that pitches and run lengths keep changing.
XmModule chip_loops() {
    Random random(0xC41F0002u);
    XmModule m = module_of("chip loops", 8, 6, 125);
    const int lengths[] = {8, 16, 24, 32, 48, 64, 12, 40};
    for (int i = 0; i < 8; ++i) m.instruments.push_back(xm_instrument(chip(lengths[i], i)));
    for (int index = 0; index < 4; ++index) {
        XmPattern p = xm_pattern(64);
        for (int ch = 0; ch < m.channels; ++ch) {
            const int instrument = 1 + (ch + index) % 8;
            const int base = 25 + 12 * (ch % 4);
            for (int row = 0; row < p.rows; row += 1 + random.pick(3)) {
                const int what = random.pick(6);
                const uint8_t volume = set_volume(32 + random.pick(33));
                if (what == 0) p.set(row, ch, note_cell(base + random.pick(24), instrument, volume, 0x0, 0x37));
                else if (what == 1) p.set(row, ch, note_cell(base + random.pick(24), instrument, volume, 0x4, 0x46));
                else if (what == 2) p.set(row, ch, note_cell(base + random.pick(24), instrument, volume, 0x1, 0x08));
                else if (what == 3) p.set(row, ch, note_cell(base + random.pick(24), instrument, 0, 0x3, 0x20));
                else if (what == 4) p.set(row, ch, {0, 0, 0, 0x0, static_cast<uint8_t>(0x47 + random.pick(3) * 0x10)});
                else p.set(row, ch, note_cell(base + random.pick(24), instrument, volume));
            }
        }
        m.patterns.push_back(std::move(p));
    }
    order_patterns(m, 8);  // 64 rows x 6 ticks at 125 BPM: 7.7 s a pattern
    return m;
}

// 16 channels whose tones loop back and forth over part of their length.
XmModule pingpong_loops() {
    Random random(0xB1D10003u);
    XmModule m = module_of("pingpong loops", 16, 6, 125);
    const int frames[] = {300, 900, 1600, 2500, 3200, 700};
    const int periods[] = {32, 48, 64, 96, 128, 40};
    for (int i = 0; i < 6; ++i)
        m.instruments.push_back(xm_instrument(
            tone(random, frames[i], periods[i], frames[i] / 3 + random.pick(frames[i] / 3), XmLoop::pingpong, XmSampleFormat::pcm8)));
    for (int index = 0; index < 4; ++index) {
        XmPattern p = xm_pattern(64);
        for (int ch = 0; ch < m.channels; ++ch) {
            const int instrument = 1 + (ch + index) % 6;
            const int base = 25 + 12 * (ch % 4);
            for (int row = random.pick(4); row < p.rows; row += 2 + random.pick(6)) {
                const uint8_t volume = random.chance(50) ? set_volume(20 + random.pick(45)) : 0;
                if (random.chance(30)) p.set(row, ch, note_cell(base + random.pick(24), instrument, volume, 0x4, 0x34));
                else p.set(row, ch, note_cell(base + random.pick(24), instrument, volume));
            }
        }
        m.patterns.push_back(std::move(p));
    }
    order_patterns(m, 8);
    return m;
}

// 22 channels of long 16-bit samples: drums, looped tones and plucks.
XmModule samples_16bit() {
    Random random(0x16B10004u);
    XmModule m = module_of("16-bit samples", 22, 6, 125);
    m.instruments.push_back(xm_instrument(drum(random, 5000, 80, XmSampleFormat::pcm16)));
    m.instruments.push_back(xm_instrument(drum(random, 3000, 350, XmSampleFormat::pcm16)));
    m.instruments.push_back(xm_instrument(tone(random, 6144, 128, 2048, XmLoop::forward, XmSampleFormat::pcm16)));
    m.instruments.push_back(xm_instrument(tone(random, 4096, 64, 1600, XmLoop::forward, XmSampleFormat::pcm16)));
    m.instruments.push_back(xm_instrument(tone(random, 5000, 100, 0, XmLoop::none, XmSampleFormat::pcm16)));
    m.instruments.push_back(xm_instrument(tone(random, 3072, 96, 1152, XmLoop::forward, XmSampleFormat::pcm16)));
    for (int index = 0; index < 4; ++index) {
        XmPattern p = xm_pattern(64);
        for (int ch = 0; ch < m.channels; ++ch) {
            const int instrument = 1 + (ch + index) % int(m.instruments.size());
            const int base = instrument <= 2 ? 49 : 37 + 12 * (ch % 3);
            for (int row = random.pick(2); row < p.rows; row += 2 + random.pick(5)) {
                const uint8_t volume = random.chance(50) ? set_volume(16 + random.pick(49)) : 0;
                const uint8_t effect = random.chance(20) ? 0xA : 0;
                const uint8_t param = effect ? static_cast<uint8_t>(1 + random.pick(4)) : 0;
                p.set(row, ch, note_cell(base + random.pick(24), instrument, volume, effect, param));
            }
        }
        m.patterns.push_back(std::move(p));
    }
    order_patterns(m, 8);
    return m;
}

// 32 channels, every instrument with a volume envelope (attack, decay,
// sustain, release on key off) and a looping panning envelope.
XmModule envelopes32() {
    Random random(0xE4E10005u);
    XmModule m = module_of("envelopes 32", 32, 6, 125);
    for (int i = 0; i < 8; ++i) {
        XmInstrument ins = xm_instrument(tone(random, 2048 + 512 * i, 32 << (i % 3), 1024, XmLoop::forward, XmSampleFormat::pcm8));
        const uint16_t attack = static_cast<uint16_t>(2 + random.pick(8));
        const uint16_t decay = static_cast<uint16_t>(attack + 6 + random.pick(20));
        const uint16_t sustain = static_cast<uint16_t>(16 + random.pick(32));
        ins.volume_envelope = envelope({{0, 0}, {attack, 64}, {decay, sustain}, {uint16_t(decay + 40), uint16_t(sustain / 2)},
                                        {uint16_t(decay + 80), 0}},
                                       2, -1, -1);
        const uint16_t swing = static_cast<uint16_t>(8 + random.pick(24));
        ins.panning_envelope = envelope({{0, 32}, {swing, uint16_t(8 + random.pick(16))}, {uint16_t(2 * swing), 56},
                                         {uint16_t(3 * swing), 32}},
                                        -1, 0, 3);
        ins.fadeout = static_cast<uint16_t>(0x200 + random.pick(0x600));
        m.instruments.push_back(std::move(ins));
    }
    for (int index = 0; index < 4; ++index) {
        XmPattern p = xm_pattern(64);
        for (int ch = 0; ch < m.channels; ++ch) {
            const int instrument = 1 + (ch + index) % 8;
            const int base = 25 + 12 * (ch % 4);
            for (int row = random.pick(8); row < p.rows; row += 4 + random.pick(8)) {
                p.set(row, ch, note_cell(base + random.pick(24), instrument, set_volume(24 + random.pick(41))));
                const int off = row + 2 + random.pick(4);
                if (off < p.rows && random.chance(70)) p.set(off, ch, {97, 0, 0, 0, 0});
            }
        }
        m.patterns.push_back(std::move(p));
    }
    order_patterns(m, 8);
    return m;
}

// 10 channels: a pattern delay on every other row or so (EEx), fine and
// extra-fine portamento (E1x, E2x, X1x, X2x), fine volume slides in the
// effect (EAx, EBx) and the volume column, over ringing looped tones.
XmModule delays_fine() {
    Random random(0xDE1A0006u);
    XmModule m = module_of("delays and fine slides", 10, 3, 125);
    for (int i = 0; i < 5; ++i)
        m.instruments.push_back(
            xm_instrument(tone(random, 3000 + 700 * i, 48 + 16 * i, 1200, XmLoop::forward, XmSampleFormat::pcm8)));
    const uint8_t fine_effects[][2] = {{0xE, 0x10}, {0xE, 0x20}, {0xE, 0xA0}, {0xE, 0xB0}, {xm_fx('X'), 0x10},
                                       {xm_fx('X'), 0x20}};
    for (int index = 0; index < 3; ++index) {
        XmPattern p = xm_pattern(64);
        for (int ch = 0; ch < m.channels; ++ch) {
            const int instrument = 1 + (ch + index) % 5;
            const int base = 37 + 12 * (ch % 3);
            for (int row = 0; row < p.rows; ++row) {
                if (ch == 0 && random.chance(50)) {  // the pattern delays: channel 0's effect column
                    p.set(row, ch, {0, 0, set_volume(40), 0xE, static_cast<uint8_t>(0xE1 + random.pick(3))});
                    continue;
                }
                const int what = random.pick(100);
                if (what < 15) {
                    p.set(row, ch, note_cell(base + random.pick(24), instrument, set_volume(32 + random.pick(33))));
                } else if (what < 70) {
                    const auto& e = fine_effects[random.pick(6)];
                    const uint8_t column = random.chance(40)
                                               ? static_cast<uint8_t>((random.chance(50) ? 0x80 : 0x90) + 1 + random.pick(4))
                                               : 0;
                    p.set(row, ch, {0, 0, column, e[0], static_cast<uint8_t>(e[1] + 1 + random.pick(6))});
                } else if (what < 85) {
                    p.set(row, ch, {0, 0, static_cast<uint8_t>((random.chance(50) ? 0x80 : 0x90) + 1 + random.pick(4)), 0, 0});
                }
            }
        }
        m.patterns.push_back(std::move(p));
    }
    order_patterns(m, 9);
    return m;
}

// Scales every sample's values, so that a song of many loud channels clips
// only on its peaks.
XmModule quieter(XmModule m, double level) {
    for (XmInstrument& ins : m.instruments)
        for (XmSample& s : ins.samples)
            for (int16_t& v : s.data) v = static_cast<int16_t>(std::lround(v * level));
    return m;
}

struct ShelfSong {
    const char* file;
    std::function<XmModule()> make;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bench_songs OUT_DIR\n");
        return 2;
    }
    const ShelfSong shelf[] = {
        {"dense_rows.xm", dense_rows},
        {"chip_loops.xm", chip_loops},
        {"pingpong_loops.xm", [] { return quieter(pingpong_loops(), 0.5); }},
        {"samples_16bit.xm", [] { return quieter(samples_16bit(), 0.5); }},
        {"envelopes32.xm", [] { return quieter(envelopes32(), 0.6); }},
        {"delays_fine.xm", [] { return quieter(delays_fine(), 0.6); }},
    };
    for (const ShelfSong& song : shelf) {
        const std::string path = std::string(argv[1]) + "/" + song.file;
        const XmModule module = song.make();
        if (!xm_write_file(module, path)) {
            std::fprintf(stderr, "make_bench_songs: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s: %zu bytes\n", path.c_str(), xm_write(module).size());
    }
    return 0;
}
