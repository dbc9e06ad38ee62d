// The stress module for speed benchmarks: 32 channels, every one busy, notes
// every one to four rows with a wide spread of effects and volume-column
// commands, about a minute long. Made from a fixed pseudo-random sequence,
// so every run writes the same file.
#include "tools/compose_song/compose.h"

namespace {

constexpr int kChannels = 32;
constexpr int kPatterns = 8;  // 8 x 64 rows at speed 6 and 125 BPM: 61 s

uint32_t next_random() {
    static uint32_t state = 0x1234567u;
    state = state * 1664525u + 1013904223u;  // Numerical Recipes LCG constants
    return state >> 8;                       // the better-mixed upper 24 bits
}
int pick(int n) { return int(next_random() % uint32_t(n)); }

// Effects that keep the song's position flowing (no jumps, breaks, loops or
// speed changes), each with a parameter of its usual range.
struct Effect {
    uint8_t fx;
    uint8_t param_base;
    uint8_t param_range;
};
constexpr Effect kEffects[] = {
    {0x0, 0x37, 0x11},  // arpeggio
    {0x1, 0x02, 0x06},  // portamento up
    {0x2, 0x02, 0x06},  // portamento down
    {0x3, 0x08, 0x18},  // tone portamento
    {0x4, 0x42, 0x33},  // vibrato
    {0x5, 0x01, 0x0E},  // tone portamento + volume slide
    {0x6, 0x10, 0x20},  // vibrato + volume slide
    {0x7, 0x44, 0x22},  // tremolo
    {0x8, 0x20, 0xC0},  // set panning
    {0x9, 0x00, 0x04},  // sample offset
    {0xA, 0x01, 0x0E},  // volume slide
    {0xC, 0x10, 0x30},  // set volume
    {0xE, 0x91, 0x03},  // retrigger
    {0xE, 0xC2, 0x03},  // note cut
    {0xE, 0xD1, 0x03},  // note delay
    {0xE, 0xA1, 0x03},  // fine volume slide up
    {0x11, 0x10, 0x20}, // global volume slide, upwards (a downward one would silence the song)
    {0x19, 0x02, 0x0E}, // panning slide
    {0x1B, 0x31, 0x14}, // multi retrigger
    {0x1D, 0x21, 0x12}, // tremor
    {0x21, 0x11, 0x03}, // extra fine portamento up
};
constexpr uint8_t kVolumeCommands[] = {0x30, 0x40, 0x50, 0x62, 0x71, 0x82, 0x91, 0xA4, 0xB3, 0xC8, 0xD2, 0xE2, 0xF4};

SongPattern busy_pattern(int index) {
    SongPattern p;
    for (int ch = 0; ch < kChannels; ++ch) {
        const int instrument = 1 + (ch + index) % kInstrumentCount;
        const int base = instrument <= kHat ? 49 : 25 + 12 * (ch % 4);  // drums at C-4, tones over four octaves
        for (int row = pick(2); row < p.rows; row += 1 + pick(4)) {
            const Effect& e = kEffects[pick(int(std::size(kEffects)))];
            Note n{.row = row, .channel = ch, .instrument = instrument, .key = base + pick(24),
                   .rows = pick(3) ? 0 : 2 + pick(3), .fx = e.fx, .param = uint8_t(e.param_base + pick(e.param_range))};
            if (pick(3) == 0) n.volume = 16 + pick(48);
            p.notes.push_back(n);
        }
    }
    return p;
}

// Volume-column commands on a third of the notes without a volume, and the
// global volume set back to 48 at each pattern start (the slides raise it).
void season(XmModule& m) {
    for (XmPattern& p : m.patterns) {
        for (auto& row : p.cells)
            for (XmCell& c : row)
                if (c.note && !c.volume && pick(3) == 0) c.volume = kVolumeCommands[pick(int(std::size(kVolumeCommands)))];
        p.cells[0][0].effect = 0x10;  // G: set global volume
        p.cells[0][0].effect_param = 0x30;
    }
}

}  // namespace

bool stress_module(XmModule& out) {
    Song s;
    s.name = "stress32";
    s.channels = kChannels;
    s.instruments = song_instruments(s.bpm);
    for (int i = 0; i < kPatterns; ++i) {
        s.patterns.push_back(busy_pattern(i));
        s.orders.push_back(uint8_t(i));
    }
    if (!song_to_module(s, out)) return false;
    season(out);
    return true;
}
