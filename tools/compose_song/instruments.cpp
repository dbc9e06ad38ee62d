// The instruments of "Neon Drift", synthesized: band-limited single-cycle
// waves for bass, lead, arpeggio and pad, and drums from swept sines and
// noise. All 8-bit; every looped wave is whole cycles long so its loop point
// joins without a step. The drums store only their attack and loop a short
// steady tail, whose decay their volume envelope carries on to silence.
#include "tools/compose_song/compose.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kPeak = 112;  // 8-bit peak: 112 of 127 leaves room for interpolation overshoot

// Scales a waveform so its largest magnitude is `peak` and rounds to 8 bits.
std::vector<int16_t> to_8bit(const std::vector<double>& wave, int peak = kPeak) {
    double largest = 1e-9;
    for (double v : wave) largest = std::max(largest, std::abs(v));
    std::vector<int16_t> out;
    for (double v : wave) out.push_back(static_cast<int16_t>(std::lround(v / largest * peak)));
    return out;
}

// `cycles` whole cycles in `frames` frames of a wave given by its harmonic
// amplitudes (amplitude[k] for harmonic k + 1).
std::vector<double> additive(int frames, int cycles, const std::vector<double>& amplitude) {
    std::vector<double> out(frames);
    for (int i = 0; i < frames; ++i)
        for (size_t k = 0; k < amplitude.size(); ++k)
            out[i] += amplitude[k] * std::sin(kTwoPi * double(k + 1) * cycles * i / frames);
    return out;
}

// Harmonic amplitudes: saw 1/k; square odd 1/k; pulse of duty d sin(pi k d)/k.
std::vector<double> saw(int harmonics) {
    std::vector<double> a;
    for (int k = 1; k <= harmonics; ++k) a.push_back(1.0 / k);
    return a;
}
std::vector<double> pulse(int harmonics, double duty) {
    std::vector<double> a;
    for (int k = 1; k <= harmonics; ++k) a.push_back(std::sin(std::numbers::pi * k * duty) / k);
    return a;
}

void mix_into(std::vector<double>& into, const std::vector<double>& wave, double gain) {
    for (size_t i = 0; i < into.size(); ++i) into[i] += gain * wave[i];
}

// A single-cycle wave of 64 frames: at relative note 12 and finetune 2, C-4
// plays 16726 Hz / 64 = 261.3 Hz, raised 1.6 cents to 261.6 Hz.
XmSample cycle_wave(const std::vector<double>& wave) {
    XmSample s;
    s.data = to_8bit(wave);
    s.loop = XmLoop::forward;
    s.loop_length = static_cast<uint32_t>(s.data.size());
    s.relative_note = 12;
    s.finetune = 2;
    return s;
}

// White noise from a fixed linear congruential generator: the same every run.
double noise() {
    static uint32_t state = 0x2545F491u;
    state = state * 1664525u + 1013904223u;    // Numerical Recipes LCG constants
    return (state >> 8) / double(1u << 23) - 1.0;  // top 24 bits to -1..1
}

// High-passed noise: the first difference of white noise.
struct BrightNoise {
    double previous = 0;
    double operator()() {
        const double n = noise();
        const double bright = n - previous;
        previous = n;
        return bright;
    }
};

XmEnvelope envelope(std::vector<XmEnvelopePoint> points, int sustain = -1) {
    XmEnvelope e;
    e.points = std::move(points);
    e.on = true;
    if (sustain >= 0) {
        e.sustain_on = true;
        e.sustain = static_cast<uint8_t>(sustain);
    }
    return e;
}

// The envelope of a drum whose sample stores its first `attack` seconds and
// then loops a steady tail: full volume while the attack plays, then the fall
// exp(-t / decay) that the attack itself follows, a point every two ticks,
// down to 0 one tick after `end` seconds.
XmEnvelope decay_envelope(double attack, double decay, double end, double tick) {
    const int hold = int(attack / tick), last = int(end / tick);
    auto at = [&](int k) {
        return XmEnvelopePoint{uint16_t(k), uint16_t(std::lround(64 * std::exp(-(k * tick - attack) / decay)))};
    };
    std::vector<XmEnvelopePoint> points{{0, 64}, {uint16_t(hold), 64}};
    for (int k = hold + 2; k < last; k += 2) points.push_back(at(k));
    points.push_back(at(last));
    points.push_back({uint16_t(last + 1), 0});
    return envelope(points);
}

XmInstrument instrument(const char* name, XmSample sample, uint8_t volume, uint8_t panning) {
    sample.name = name;
    sample.volume = volume;
    sample.panning = panning;
    XmInstrument ins = xm_instrument(sample);
    ins.name = name;
    ins.header_size = 243;  // the header up to the fade-out and two reserved bytes: the other 20 reserved ones left out
    return ins;
}

// Kick: a sine swept from 160 Hz down to 45 Hz, decaying over 0.28 s, at
// 2091 Hz (C-4 at relative note -24: 13 frames a cycle even at its highest).
// The sweep is stored for five ticks, up to its next rising zero crossing;
// then one cycle of 45.5 Hz, joined in phase, loops while the envelope decays
// it.
XmInstrument kick(double tick) {
    const double rate = 8363 / 4.0;
    const int cycle = 46;        // frames of the looped cycle: 2090.75 / 46 = 45.5 Hz
    const double decay = 0.11;   // seconds for the level to fall to 1/e
    std::vector<double> wave;
    double phase = 0;
    for (;;) {
        const double t = double(wave.size()) / rate;
        const double before = phase;
        phase += kTwoPi * (45 + 115 * std::exp(-t / 0.03)) / rate;
        if (t >= 5 * tick && std::floor(phase / kTwoPi) > std::floor(before / kTwoPi)) break;
        wave.push_back(std::sin(phase) * std::exp(-t / decay));
    }
    const double attack = double(wave.size()) / rate;
    const double level = std::exp(-attack / decay), start = std::fmod(phase, kTwoPi);
    for (int k = 0; k < cycle; ++k) wave.push_back(level * std::sin(start + kTwoPi * k / cycle));
    XmSample s;
    s.data = to_8bit(wave, 124);  // the kick's single peak may use nearly the whole range
    s.loop = XmLoop::forward;
    s.loop_start = uint32_t(s.data.size()) - cycle;
    s.loop_length = cycle;
    s.relative_note = -24;
    XmInstrument ins = instrument("kick", s, 64, 128);
    ins.volume_envelope = decay_envelope(attack, decay, 0.28, tick);
    return ins;
}

// Snare: a 190 Hz body under high-passed noise, at 16726 Hz (relative note
// 12). The first four ticks are stored, the body fading out within them; then
// 1024 frames of the noise (repeating 16 times a second) loop while the
// envelope decays them, to silence after 0.22 s.
XmInstrument snare(double tick) {
    const double rate = 16726;
    const int attack = int(std::lround(4 * tick * rate));
    const int tail = 1024;
    const int body_fade = int(0.015 * rate);  // the body's last 15 ms fade to zero
    const double decay = 0.08;                // of the noise: seconds to fall to 1/e
    BrightNoise bright;
    std::vector<double> wave;
    for (int i = 0; i < attack; ++i) {
        const double t = i / rate;
        const double fade = std::min(1.0, double(attack - i) / body_fade);
        wave.push_back(0.6 * std::sin(kTwoPi * 190 * t) * std::exp(-t / 0.045) * fade + 0.7 * bright() * std::exp(-t / decay));
    }
    const double level = 0.7 * std::exp(-attack / rate / decay);
    for (int i = 0; i < tail; ++i) wave.push_back(level * bright());
    XmSample s;
    s.data = to_8bit(wave);
    s.loop = XmLoop::forward;
    s.loop_start = uint32_t(attack);
    s.loop_length = uint32_t(tail);
    s.relative_note = 12;
    XmInstrument ins = instrument("snare", s, 64, 128);
    ins.volume_envelope = decay_envelope(attack / rate, decay, 0.22, tick);
    return ins;
}

// Hi-hat: 1024 frames of high-passed noise, looped, at 33452 Hz; the volume
// envelope gives the length (short and closed, or cut by the pattern). Its
// default volume is the open hat's.
XmInstrument hat() {
    std::vector<double> wave(1024);
    BrightNoise bright;
    for (double& v : wave) v = bright();
    XmSample s;
    s.data = to_8bit(wave, 96);  // noise is dense: a lower peak keeps it level with the rest
    s.loop = XmLoop::forward;
    s.loop_length = 1024;
    s.relative_note = 24;
    XmInstrument ins = instrument("hat", s, 34, 168);
    ins.volume_envelope = envelope({{0, 64}, {2, 30}, {8, 10}, {16, 0}});
    return ins;
}
// Bass: a saw with a stronger fundamental, sustaining a little under its
// attack, fading fast after key-off.
XmInstrument bass() {
    std::vector<double> wave = additive(64, 1, saw(14));
    mix_into(wave, additive(64, 1, {1}), 0.6);
    XmInstrument ins = instrument("bass", cycle_wave(wave), 46, 128);
    ins.volume_envelope = envelope({{0, 64}, {3, 52}, {12, 40}}, 2);
    ins.fadeout = 2400;
    return ins;
}

// Lead: saw and square blended, soft attack, a gentle auto-vibrato that
// swells in, and a long release. 16 harmonics keep its highest note (D-6,
// 1175 Hz) below 22050 Hz, free of aliasing. Its echo is the same instrument:
// notes below C-4 play a second copy of the wave, quieter and further right,
// whose relative note raises them by kEchoTranspose again.
XmInstrument lead() {
    std::vector<double> wave = additive(64, 1, saw(16));
    mix_into(wave, additive(64, 1, pulse(15, 0.5)), 0.5);
    XmInstrument ins = instrument("lead", cycle_wave(wave), 40, 104);
    XmSample echo = ins.samples[0];
    echo.name = "echo";
    echo.volume = 18;
    echo.panning = 200;
    echo.relative_note = int8_t(echo.relative_note + kEchoTranspose);
    ins.samples.push_back(echo);
    std::fill(ins.sample_map.begin(), ins.sample_map.begin() + kEchoSplit - 1, uint8_t(1));  // notes 1 .. C-4 - 1: slot 1
    ins.volume_envelope = envelope({{0, 10}, {2, 64}, {10, 46}, {40, 40}}, 3);
    ins.fadeout = 700;
    ins.vibrato_type = 0;     // sine
    ins.vibrato_sweep = 48;   // reaches full depth after 48 ticks
    ins.vibrato_depth = 3;
    ins.vibrato_rate = 10;
    return ins;
}

// Arpeggio: a 25 % pulse, plucked, its panning swinging slowly left and right.
// Its default volume is the broken chords' 24.
XmInstrument arp() {
    XmInstrument ins = instrument("arp", cycle_wave(additive(64, 1, pulse(18, 0.25))), 24, 128);
    ins.volume_envelope = envelope({{0, 64}, {4, 40}, {12, 28}, {30, 0}});
    ins.panning_envelope = envelope({{0, 14}, {96, 50}, {192, 14}});
    ins.panning_envelope.loop_on = true;
    ins.panning_envelope.loop_start = 0;
    ins.panning_envelope.loop_end = 2;
    ins.fadeout = 1200;
    return ins;
}

// Pad: a saw and a softer fifth above it, two and three cycles in 64 frames
// so that the loop holds whole cycles of both; at relative note 0 a 32-frame
// cycle makes C-4 8363 / 32 = 261.3 Hz. The song plays it on two channels,
// one of them 12.5 cents higher, and their beating is the pad's slow chorus;
// each at volume 17, the two together are as loud as one voice at 34.
XmInstrument pad() {
    std::vector<double> wave = additive(64, 2, saw(10));
    mix_into(wave, additive(64, 3, saw(6)), 0.35);  // 0.35: the two detuned fifths together as strong as one at 0.5
    XmSample s = cycle_wave(wave);
    s.relative_note = 0;
    XmInstrument ins = instrument("pad", s, 17, 128);
    ins.volume_envelope = envelope({{0, 0}, {24, 50}, {48, 40}}, 2);
    ins.panning_envelope = envelope({{0, 32}, {64, 44}, {128, 20}, {192, 32}});
    ins.panning_envelope.loop_on = true;
    ins.panning_envelope.loop_end = 3;
    ins.fadeout = 260;
    return ins;
}

}  // namespace

std::vector<XmInstrument> song_instruments(int bpm) {
    const double tick = 2.5 / bpm;  // seconds: a tick lasts 2.5 / BPM s
    return {kick(tick), snare(tick), hat(), bass(), lead(), arp(), pad()};
}
