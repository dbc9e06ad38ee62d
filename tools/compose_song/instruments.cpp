// The instruments of "Neon Drift", synthesized: band-limited single-cycle
// waves for bass, lead and arpeggio, a detuned saw cluster for the pad, and
// drums from swept sines and noise. All 8-bit; every looped wave is whole
// cycles long so its loop point joins without a step, and every one-shot
// fades to zero before its end.
#include "tools/compose_song/compose.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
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

// A one-shot sound of `seconds` at `rate` Hz, from a function of time, with
// the last 8 ms faded out so it ends on zero.
std::vector<double> one_shot(double seconds, double rate, const std::function<double(double)>& at) {
    const int frames = static_cast<int>(seconds * rate);
    const int fade = static_cast<int>(0.008 * rate);
    std::vector<double> out(frames);
    for (int i = 0; i < frames; ++i) {
        out[i] = at(i / rate);
        if (i >= frames - fade) out[i] *= double(frames - 1 - i) / fade;
    }
    return out;
}

// White noise from a fixed linear congruential generator: the same every run.
double noise() {
    static uint32_t state = 0x2545F491u;
    state = state * 1664525u + 1013904223u;    // Numerical Recipes LCG constants
    return (state >> 8) / double(1u << 23) - 1.0;  // top 24 bits to -1..1
}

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

XmInstrument instrument(const char* name, XmSample sample, uint8_t volume, uint8_t panning) {
    sample.name = name;
    sample.volume = volume;
    sample.panning = panning;
    XmInstrument ins = xm_instrument(sample);
    ins.name = name;
    return ins;
}

// Kick: a sine swept from 160 Hz down to 45 Hz, decaying over 0.28 s, at
// 8363 Hz (played at C-4 with relative note 0).
XmInstrument kick() {
    double phase = 0;
    const double rate = 8363;
    XmSample s;
    s.data = to_8bit(one_shot(0.28, rate, [&](double t) {
        phase += kTwoPi * (45 + 115 * std::exp(-t / 0.03)) / rate;
        return std::sin(phase) * std::exp(-t / 0.11);
    }), 124);  // the kick's single peak may use nearly the whole range
    return instrument("kick", s, 64, 128);
}

// Snare: a 190 Hz body under high-passed noise, 0.22 s at 16726 Hz.
XmInstrument snare() {
    double previous = 0;
    XmSample s;
    s.data = to_8bit(one_shot(0.22, 16726, [&](double t) {
        const double n = noise();
        const double bright = n - previous;  // first difference: a high-pass
        previous = n;
        return 0.6 * std::sin(kTwoPi * 190 * t) * std::exp(-t / 0.045) + 0.7 * bright * std::exp(-t / 0.08);
    }));
    s.relative_note = 12;
    return instrument("snare", s, 64, 128);
}

// Hi-hat: 1024 frames of high-passed noise, looped, at 33452 Hz; the volume
// envelope gives the length (short and closed, or cut by the pattern).
XmInstrument hat() {
    std::vector<double> wave(1024);
    double previous = 0;
    for (double& v : wave) {
        const double n = noise();
        v = n - previous;
        previous = n;
    }
    XmSample s;
    s.data = to_8bit(wave, 96);  // noise is dense: a lower peak keeps it level with the rest
    s.loop = XmLoop::forward;
    s.loop_length = 1024;
    s.relative_note = 24;
    XmInstrument ins = instrument("hat", s, 30, 168);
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
// 1175 Hz) below 22050 Hz, free of aliasing.
XmInstrument lead(const char* name, uint8_t volume, uint8_t panning) {
    std::vector<double> wave = additive(64, 1, saw(16));
    mix_into(wave, additive(64, 1, pulse(15, 0.5)), 0.5);
    XmInstrument ins = instrument(name, cycle_wave(wave), volume, panning);
    ins.volume_envelope = envelope({{0, 10}, {2, 64}, {10, 46}, {40, 40}}, 3);
    ins.fadeout = 700;
    ins.vibrato_type = 0;     // sine
    ins.vibrato_sweep = 48;   // reaches full depth after 48 ticks
    ins.vibrato_depth = 3;
    ins.vibrato_rate = 10;
    return ins;
}

// Arpeggio: a 25 % pulse, plucked, its panning swinging slowly left and right.
XmInstrument arp() {
    XmInstrument ins = instrument("arp", cycle_wave(additive(64, 1, pulse(18, 0.25))), 30, 128);
    ins.volume_envelope = envelope({{0, 64}, {4, 40}, {12, 28}, {30, 0}});
    ins.panning_envelope = envelope({{0, 14}, {96, 50}, {192, 14}});
    ins.panning_envelope.loop_on = true;
    ins.panning_envelope.loop_start = 0;
    ins.panning_envelope.loop_end = 2;
    ins.fadeout = 1200;
    return ins;
}

// Pad: two saws 13.5 cents apart (128 and 129 cycles in 4096 frames) and a
// softer fifth (192 cycles), so the loop holds whole cycles of all three; at
// relative note 0 a 32-frame cycle makes C-4 8363 / 32 = 261.3 Hz.
XmInstrument pad() {
    std::vector<double> wave = additive(4096, 128, saw(10));
    mix_into(wave, additive(4096, 129, saw(10)), 1.0);
    mix_into(wave, additive(4096, 192, saw(6)), 0.5);
    XmSample s;
    s.data = to_8bit(wave);
    s.loop = XmLoop::forward;
    s.loop_length = 4096;
    s.finetune = 2;
    XmInstrument ins = instrument("pad", s, 34, 128);
    ins.volume_envelope = envelope({{0, 0}, {24, 50}, {48, 40}}, 2);
    ins.panning_envelope = envelope({{0, 32}, {64, 44}, {128, 20}, {192, 32}});
    ins.panning_envelope.loop_on = true;
    ins.panning_envelope.loop_end = 3;
    ins.fadeout = 260;
    return ins;
}

}  // namespace

std::vector<XmInstrument> song_instruments() {
    return {kick(), snare(), hat(), bass(), lead("lead", 40, 104), arp(), pad(), lead("echo", 18, 200)};
}
