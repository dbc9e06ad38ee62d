// Lays a composition into XM patterns: each note becomes its cell, its held
// effect fills the rows it lasts, and a key-off follows it where it ends.
// Then it leaves out what the player already knows: a volume that the
// instrument number sets anyway, and the parameter of an effect that
// repeats the row before it and remembers its parameter.
#include "tools/compose_song/compose.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint8_t kKeyOff = 97;  // the XM note number of a key-off

// Which fields of each cell have been written, to catch two events claiming one.
struct Claims {
    int channels;
    std::vector<uint8_t> bits;  // the fields claimed, of the two below
    bool claim(int row, int channel, uint8_t field) {
        uint8_t& b = bits[size_t(row) * channels + channel];
        if (b & field) {
            std::fprintf(stderr, "compose_song: two events at row %d, channel %d\n", row, channel);
            return false;
        }
        b |= field;
        return true;
    }
};

enum : uint8_t { kNoteField = 1, kEffectField = 2 };

// The row at which the channel's next note after `row` starts, or `rows`.
int next_note_row(const SongPattern& p, int channel, int row) {
    int next = p.rows;
    for (const Note& n : p.notes)
        if (n.channel == channel && n.row > row && n.row < next) next = n.row;
    return next;
}

// Effects whose parameter 0 repeats the last one given: portamento up and
// down, tone portamento, vibrato, volume slide.
bool remembers(uint8_t fx) { return fx == 0x1 || fx == 0x2 || fx == 0x3 || fx == 0x4 || fx == 0xA; }

constexpr uint8_t kLoopStart = 0x60;  // E60: the row a pattern loop returns to

// Leaves out the parameter of a remembering effect that the same channel ran
// with the same parameter on the row before. A pattern loop's first row is
// also played after its last one, so it keeps its parameters. (Our songs
// break no patterns: a break's target row would need the same care.)
void drop_remembered(XmPattern& p) {
    if (p.cells.empty()) return;
    std::vector<uint8_t> in_force;  // each channel's parameter in force on the row before
    for (const XmCell& c : p.cells[0]) in_force.push_back(c.effect_param);
    for (size_t row = 1; row < p.cells.size(); ++row) {
        bool loop_start = false;
        for (const XmCell& c : p.cells[row]) loop_start |= c.effect == 0xE && c.effect_param == kLoopStart;
        for (size_t ch = 0; ch < p.cells[row].size(); ++ch) {
            XmCell& c = p.cells[row][ch];
            const bool repeats = remembers(c.effect) && c.effect == p.cells[row - 1][ch].effect;
            const uint8_t param = repeats && c.effect_param == 0 ? in_force[ch] : c.effect_param;
            if (repeats && param == in_force[ch] && !loop_start) c.effect_param = 0;
            in_force[ch] = param;
        }
    }
}

// The sample whose volume the note's instrument number sets: the one its
// key maps to, or without a key (the channel's note stays) the instrument's
// only sample. Null when that is not known.
const XmSample* reset_sample(const Song& song, const Note& n) {
    if (n.instrument <= 0) return nullptr;
    const XmInstrument& ins = song.instruments[n.instrument - 1];
    const size_t slot = n.key >= 1 && n.key <= 96 ? ins.sample_map[n.key - 1] : 0;
    const bool known = (n.key >= 1 && n.key <= 96) || ins.samples.size() == 1;
    return known && slot < ins.samples.size() ? &ins.samples[slot] : nullptr;
}

bool lay_pattern(const SongPattern& sp, const Song& song, XmPattern& out) {
    const int channels = song.channels;
    out = xm_pattern(static_cast<uint16_t>(sp.rows));
    out.cells.assign(sp.rows, std::vector<XmCell>(channels));
    Claims claims{channels, std::vector<uint8_t>(size_t(sp.rows) * channels)};
    auto cell = [&](int row, int channel) -> XmCell& { return out.cells[row][channel]; };
    auto effect = [&](int row, int channel, uint8_t fx, uint8_t param) {
        if (!fx && !param) return true;
        if (!claims.claim(row, channel, kEffectField)) return false;
        cell(row, channel).effect = fx;
        cell(row, channel).effect_param = param;
        return true;
    };
    for (const Note& n : sp.notes) {
        if (n.row >= sp.rows || n.channel >= channels || n.instrument > int(song.instruments.size())) return false;
        if (!claims.claim(n.row, n.channel, kNoteField)) return false;
        XmCell& c = cell(n.row, n.channel);
        c.note = static_cast<uint8_t>(n.key);
        c.instrument = static_cast<uint8_t>(n.instrument);
        // 0x10..0x50: set volume; an instrument number sets its sample's own
        const XmSample* reset = reset_sample(song, n);
        const bool sets_own = reset && n.volume == reset->volume;
        if (n.volume >= 0 && !sets_own) c.volume = static_cast<uint8_t>(0x10 + n.volume);
        if (!effect(n.row, n.channel, n.fx, n.param)) return false;
        const int next = next_note_row(sp, n.channel, n.row);
        const int end = n.rows > 0 ? std::min(n.row + n.rows, next) : next;
        for (int row = n.row + 1; row < end; ++row)
            if (!effect(row, n.channel, n.hold_fx, n.hold_param)) return false;
        if (n.rows > 0 && end < next) {
            if (!claims.claim(end, n.channel, kNoteField)) return false;
            cell(end, n.channel).note = kKeyOff;
        }
    }
    for (const Control& k : sp.controls)
        if (k.row >= sp.rows || !effect(k.row, k.channel, k.fx, k.param)) return false;
    drop_remembered(out);
    return true;
}

}  // namespace

bool song_to_module(const Song& song, XmModule& out) {
    out = XmModule{};
    out.name = song.name;
    out.tracker_name = "compose_song";
    out.channels = static_cast<uint16_t>(song.channels);
    out.speed = static_cast<uint16_t>(song.speed);
    out.bpm = static_cast<uint16_t>(song.bpm);
    out.restart_position = static_cast<uint16_t>(song.restart);
    out.orders = song.orders;
    out.instruments = song.instruments;
    for (const SongPattern& sp : song.patterns) {
        out.patterns.emplace_back();
        if (!lay_pattern(sp, song, out.patterns.back())) return false;
    }
    return true;
}
