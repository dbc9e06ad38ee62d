// A listening preview of our own patterns: reads the cells with only the
// effects our songs use (arpeggio, portamento, fine portamento, tone
// portamento, vibrato, volume slide, pattern loop, note cut and delay,
// speed), plays each channel's sample with its envelopes and fade-out, and
// mixes in floats with the player's gain law and a 128-frame gain ramp. Not
// an XM player: parameter memories only for the effects compose_song
// repeats, no Amiga periods, only what compose_song writes.
#include "tools/compose_song/compose.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr int kRate = 44100;
constexpr int kRampFrames = 128;  // gain changes spread over 128 frames, as in the player

struct Voice {
    const XmSample* sample = nullptr;
    double position = 0;
    int direction = 1;
    double step = 0;
    double gain[2] = {0, 0};
    double target[2] = {0, 0};
    double ramp[2] = {0, 0};
    int ramp_left = 0;
};

struct Chan {
    const XmInstrument* instrument = nullptr;
    const XmSample* sample = nullptr;
    Voice voices[2];
    int current = 0;
    int note = 0;  // the channel's latched note, 1..96, 0 before the first
    int real_note = 0;
    double period = 0, target_period = 0, offset = 0;
    int volume = 0, panning = 128;
    int env_tick = 0, pan_tick = 0;
    bool released = false;
    double fade = 0;
    int vib_pos = 0, vib_speed = 0, vib_depth = 0, porta_speed = 0;
    int porta_up = 0, porta_down = 0, slide = 0;  // the last parameters of effects 1, 2 and A
    int autovib_ticks = 0, autovib_pos = 0;
    XmCell pending{};  // a delayed note's cell
};

// Linear periods: 64 units a semitone, 768 an octave, smaller is higher.
double period_of(int real_note, const XmSample& s) { return 7680 - 64 * real_note - s.finetune / 2; }

// The envelope's value at `tick` (0..64), holding at the sustain point until
// release and wrapping at the loop end.
int envelope_at(const XmEnvelope& e, int& tick, bool released, bool advance) {
    const auto& p = e.points;
    if (e.loop_on && tick >= p[e.loop_end].tick) tick = p[e.loop_start].tick;
    const bool hold = e.sustain_on && !released && tick >= p[e.sustain].tick;
    if (hold) tick = p[e.sustain].tick;
    int value = p.back().value;
    for (size_t k = 0; k + 1 < p.size(); ++k)
        if (tick < p[k + 1].tick) {
            value = p[k].value + (p[k + 1].value - p[k].value) * (tick - p[k].tick) / (p[k + 1].tick - p[k].tick);
            break;
        }
    if (advance && !hold && tick < p.back().tick) ++tick;
    return value;
}

void start_note(Chan& c, const XmCell& cell, const XmModule& m) {
    const bool glide = cell.effect == 3;  // tone portamento: the note and instrument stay, nothing starts
    const bool has_note = cell.note >= 1 && cell.note <= 96;
    if (!glide && cell.instrument && cell.instrument <= m.instruments.size()) c.instrument = &m.instruments[cell.instrument - 1];
    if (!glide && has_note) c.note = cell.note;
    if (!c.instrument || !c.note) return;
    const size_t slot = c.instrument->sample_map[c.note - 1];  // the instrument's sample for the channel's note
    c.sample = slot < c.instrument->samples.size() ? &c.instrument->samples[slot] : nullptr;
    if (!c.sample) return;
    if (cell.instrument) {
        c.volume = c.sample->volume;
        c.panning = c.sample->panning;
        c.env_tick = c.pan_tick = 0;
        c.released = false;
        c.fade = 1;
        c.autovib_ticks = c.autovib_pos = 0;
    }
    if (!has_note) return;
    c.real_note = cell.note + c.sample->relative_note - 1;
    c.target_period = period_of(c.real_note, *c.sample);
    if (glide) return;
    c.period = c.target_period;
    Voice& old = c.voices[c.current];
    if (old.sample) {
        old.target[0] = old.target[1] = 0;  // the old note fades out while the new one fades in
        old.ramp_left = kRampFrames;
        c.current ^= 1;
    }
    Voice& v = c.voices[c.current];
    v = Voice{};
    v.sample = c.sample;
}

void volume_column(Chan& c, uint8_t vb) {
    if (vb >= 0x10 && vb <= 0x50) c.volume = vb - 0x10;  // 0x10..0x50 set volume 0..64
}

// The voice's step and gains for this tick, from the channel.
void hand_over(Chan& c) {
    Voice& v = c.voices[c.current];
    if (!c.instrument || !v.sample) return;
    const XmInstrument& ins = *c.instrument;
    double autovib = 0;
    if (ins.vibrato_depth) {
        // a sine of 256 positions, 64 high, scaled by depth / 64 into period units
        const double d = ins.vibrato_depth * 64 * std::sin(c.autovib_pos * 2 * std::numbers::pi / 256);
        autovib = (ins.vibrato_sweep ? d * c.autovib_ticks / ins.vibrato_sweep : d) / 64;
        c.autovib_ticks = std::min<int>(c.autovib_ticks + 1, ins.vibrato_sweep);
        c.autovib_pos = (c.autovib_pos + ins.vibrato_rate) % 256;
    }
    // period 4608 (C-4, relative note 0) plays at 8363 Hz; 768 units an octave
    const double frequency = 8363.0 * std::pow(2.0, (4608 - c.period + c.offset + autovib) / 768);
    v.step = std::max(frequency, 100.0) / kRate;
    const bool env = ins.volume_envelope.on && ins.volume_envelope.points.size() >= 2;
    const int ev = env ? envelope_at(ins.volume_envelope, c.env_tick, c.released, true) : (c.released ? 0 : 64);
    if (c.released) c.fade = std::max(0.0, c.fade - 2.0 * ins.fadeout / 65536);  // the player doubles the file value
    const bool penv = ins.panning_envelope.on && ins.panning_envelope.points.size() >= 2;
    const int pv = penv ? envelope_at(ins.panning_envelope, c.pan_tick, c.released, true) : 32;
    c.volume = std::clamp(c.volume, 0, 64);
    const int p = c.panning;
    // the envelope (32 = centre) swings the panning less the nearer it is to a side
    const int pan = std::clamp(p + (pv - 32) * ((128 - std::abs(p - 128)) >> 5), 0, 255);
    const double level = c.volume / 64.0 * ev / 64.0 * c.fade * 128.0 / 255.0;  // final volume 128 passes 128/255
    const double target[2] = {level * (255 - pan) / 255, level * pan / 255};
    for (int side = 0; side < 2; ++side)
        if (target[side] != v.target[side]) {
            v.target[side] = target[side];
            v.ramp_left = kRampFrames;
        }
}

// Adds `frames` frames of the voice into `out` (interleaved stereo).
void mix(Voice& v, float* out, int frames) {
    if (!v.sample || v.sample->data.empty()) return;
    const XmSample& s = *v.sample;
    const double scale = s.format == XmSampleFormat::pcm16 ? 1 : 256;  // 8-bit values sit in the high byte
    const int length = int(s.data.size());
    const bool loops = s.loop != XmLoop::none && s.loop_length > 0;
    const double loop_end = s.loop_start + s.loop_length;
    for (int side = 0; side < 2 && v.ramp_left == kRampFrames; ++side) v.ramp[side] = (v.target[side] - v.gain[side]) / kRampFrames;
    for (int i = 0; i < frames; ++i) {
        const int at = int(v.position);
        const double t = v.position - at;
        const double next = at + 1 < length ? s.data[at + 1] : (loops ? s.data[s.loop_start] : 0);
        const double x = (s.data[at] + (next - s.data[at]) * t) * scale;
        if (v.ramp_left > 0) {
            v.gain[0] += v.ramp[0];
            v.gain[1] += v.ramp[1];
            if (--v.ramp_left == 0) { v.gain[0] = v.target[0]; v.gain[1] = v.target[1]; }
        }
        out[2 * i] += float(x * v.gain[0]);
        out[2 * i + 1] += float(x * v.gain[1]);
        v.position += v.step * v.direction;
        if (!loops && v.position >= length) { v.sample = nullptr; return; }
        if (loops && s.loop == XmLoop::forward)
            while (v.position >= loop_end) v.position -= s.loop_length;
        if (loops && s.loop == XmLoop::pingpong) {
            if (v.position >= loop_end) { v.position = 2 * loop_end - v.position - 1e-9; v.direction = -1; }
            if (v.position < s.loop_start) { v.position = 2.0 * s.loop_start - v.position; v.direction = 1; }
        }
    }
}

// An effect's parameter, or with parameter 0 the one it remembers.
int remembered(int& memory, uint8_t param) { return memory = param ? param : memory; }

void tick_effect(Chan& c, const XmCell& cell, int tick) {
    const int x = cell.effect_param >> 4, y = cell.effect_param & 15;
    c.offset = 0;
    switch (cell.effect) {
    case 0x0:
        if (cell.effect_param) c.offset = 64 * (tick % 3 == 1 ? x : tick % 3 == 2 ? y : 0);
        break;
    case 0x1: {
        const int p = remembered(c.porta_up, cell.effect_param);
        if (tick) c.period = std::max(56.0, c.period - 4 * p);
        break;
    }
    case 0x2: {
        const int p = remembered(c.porta_down, cell.effect_param);
        if (tick) c.period += 4 * p;
        break;
    }
    case 0x3:
        if (cell.effect_param) c.porta_speed = cell.effect_param;
        if (tick) {
            const double d = 4.0 * c.porta_speed;
            c.period = c.period < c.target_period ? std::min(c.period + d, c.target_period)
                                                  : std::max(c.period - d, c.target_period);
        }
        break;
    case 0x4:
        if (x) c.vib_speed = x;
        if (y) c.vib_depth = y;
        {
            const int pos = c.vib_pos;
            // 64 positions a cycle, magnitude 0..256; depth x magnitude / 32 in
            // period units, kept to multiples of 4
            const int magnitude = int(std::lround(std::abs(std::sin(pos * std::numbers::pi / 32)) * 256));
            const int o = (c.vib_depth * magnitude >> 5) & ~3;
            c.offset = pos >= 0 ? -o : o;
            if (tick) { c.vib_pos += c.vib_speed; if (c.vib_pos > 31) c.vib_pos -= 64; }  // positions -32..31
        }
        break;
    case 0xA: {
        const int p = remembered(c.slide, cell.effect_param);
        if (tick) c.volume += p >> 4 ? p >> 4 : -(p & 15);
        break;
    }
    case 0xE:
        if (x == 0xC && tick == y && tick) c.volume = 0;
        if (x == 0x1 && tick == 0) c.period -= 4 * y;  // fine portamento: once, on the first tick
        if (x == 0x2 && tick == 0) c.period += 4 * y;
        break;
    default: break;
    }
}

void put_wav_header(std::FILE* f, uint32_t frames) {
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f); u32(36 + frames * 4);
    std::fwrite("WAVEfmt ", 1, 8, f); u32(16); u16(1); u16(2);  // PCM, two channels
    u32(kRate); u32(kRate * 4); u16(4); u16(16);                // 4 bytes a frame, 16 bits
    std::fwrite("data", 1, 4, f); u32(frames * 4);
}

}  // namespace

bool preview_render(const XmModule& m, const std::string& wav_path, PreviewStats& stats) {
    std::FILE* f = std::fopen(wav_path.c_str(), "wb");
    if (!f) return false;
    put_wav_header(f, 0);
    std::vector<Chan> chans(m.channels);
    std::vector<float> buffer;
    std::vector<int16_t> pcm;
    int speed = m.speed;
    const int frames_per_tick = 110250 / m.bpm;  // 110250 = 2.5 x 44100: a tick lasts 2.5 / BPM s
    uint32_t total = 0;
    stats = {};
    std::vector<int> order_list;
    for (size_t i = 0; i < m.orders.size(); ++i) order_list.push_back(int(i));
    for (size_t i = m.restart_position; i < m.orders.size(); ++i) order_list.push_back(int(i));
    for (size_t pass = 0; pass < order_list.size(); ++pass) {
        const XmPattern& p = m.patterns[m.orders[order_list[pass]]];
        int loop_row = 0, loop_count = 0;
        for (int row = 0; row < p.rows;) {
            int next_row = row + 1;
            for (int ch = 0; ch < m.channels; ++ch) {
                const XmCell cell = p.get(row, ch);
                Chan& c = chans[ch];
                if (cell.effect == 0xF && cell.effect_param < 32) speed = cell.effect_param;
                if (cell.effect == 0xE && cell.effect_param >> 4 == 6) {
                    const int y = cell.effect_param & 15;
                    if (!y) loop_row = row;
                    else if ((loop_count = loop_count ? loop_count - 1 : y)) next_row = loop_row;
                }
                const bool delayed = cell.effect == 0xE && cell.effect_param >> 4 == 0xD;
                if (delayed) c.pending = cell;
                else {
                    start_note(c, cell, m);
                    volume_column(c, cell.volume);
                    if (cell.note == 97) c.released = true;  // 97: key off
                }
            }
            for (int tick = 0; tick < speed; ++tick) {
                for (int ch = 0; ch < m.channels; ++ch) {
                    const XmCell cell = p.get(row, ch);
                    Chan& c = chans[ch];
                    if (c.pending.note && tick == (c.pending.effect_param & 15)) {
                        start_note(c, c.pending, m);
                        volume_column(c, c.pending.volume);
                        c.pending = {};
                    }
                    tick_effect(c, cell, tick);
                    hand_over(c);
                }
                buffer.assign(2 * size_t(frames_per_tick), 0.0f);
                for (Chan& c : chans)
                    for (Voice& v : c.voices) mix(v, buffer.data(), frames_per_tick);
                pcm.clear();
                for (float s : buffer) {
                    const long v = std::lround(s);
                    stats.peak = std::max<int>(stats.peak, int(std::min(std::labs(v), 100000L)));
                    if (v > 32767 || v < -32768) ++stats.clipped;
                    pcm.push_back(int16_t(std::clamp(v, -32768L, 32767L)));
                }
                std::fwrite(pcm.data(), 2, pcm.size(), f);
                total += frames_per_tick;
                if (pass >= m.orders.size()) stats.loop_seconds += double(frames_per_tick) / kRate;
            }
            row = next_row;
        }
    }
    stats.seconds = double(total) / kRate;
    std::fseek(f, 0, SEEK_SET);
    put_wav_header(f, total);
    return std::fclose(f) == 0;
}
