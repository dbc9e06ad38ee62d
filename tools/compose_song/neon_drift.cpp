// "Neon Drift": A minor, 135 BPM, four-on-the-floor drums, octave bass,
// plucked arpeggios, a breathing pad, a lead and its echo.
//
// Channels: 0 kick (and the pattern loop), 1 snare, 2 hi-hat, 3 bass, 4 lead,
// 5 arpeggio, 6 pad (and the speed changes), 7 echo, 8 the pad's detuned
// twin. A bar is 16 rows at speed 6; the drum fill bar is 32 rows at speed 3,
// so it lasts one bar too.
#include "tools/compose_song/compose.h"

#include <cstring>
#include <string>

namespace {

enum Channel { kKickCh, kSnareCh, kHatCh, kBassCh, kLeadCh, kArpCh, kPadCh, kEchoCh, kPadTwinCh, kChannels };

constexpr int kBar = 16;            // rows per bar at speed 6
constexpr int kKeyOff = 97;         // the XM note number of a key-off
constexpr uint8_t kArpeggio = 0x0;  // effect numbers by their tracker letters
constexpr uint8_t kPortaUp = 0x1;
constexpr uint8_t kPortaDown = 0x2;
constexpr uint8_t kTonePorta = 0x3;
constexpr uint8_t kVibrato = 0x4;
constexpr uint8_t kVolumeSlide = 0xA;
constexpr uint8_t kExtended = 0xE;
constexpr uint8_t kSetPanning = 0x8;
constexpr uint8_t kSetSpeed = 0xF;
constexpr uint8_t kPatternLoop = 0x60;  // E6y: y = 0 marks the start, y > 0 repeats
constexpr uint8_t kNoteCut = 0xC0;      // ECy: cut on tick y
constexpr uint8_t kNoteDelay = 0xD0;    // EDy: start on tick y
constexpr uint8_t kFinePortaUp = 0x10;  // E1y: the period 4 y units lower, once
constexpr uint8_t kPadDetune = kFinePortaUp | 2;  // 8 units of 64 a semitone: 12.5 cents
constexpr uint8_t kLeadVibrato = 0x52;  // speed 5, depth 2: a quarter semitone, 3.6 Hz
constexpr int kEchoRows = 3;            // the echo follows 3 rows and 3 ticks later: 3.5 sixteenths
constexpr uint8_t kEchoTicks = 3;

struct Chord {
    int semitone;  // of the root, C = 0
    bool minor;
};
constexpr Chord kAm{9, true}, kF{5, false}, kC{0, false}, kG{7, false}, kEm{4, true};

int key(int semitone, int octave) { return octave * 12 + semitone + 1; }  // C-0 is note 1

// A note name of the melodies: letter, optional '#', octave ("A4", "C#5").
int key(const std::string& name) {
    static const char letters[] = "C D EF G A B";  // semitone of each letter
    const int semitone = int(std::strchr(letters, name[0]) - letters);
    const bool sharp = name[1] == '#';
    return key(semitone + (sharp ? 1 : 0), name[sharp ? 2 : 1] - '0');
}

void note(SongPattern& p, Note n) { p.notes.push_back(n); }

// Drums of one bar from step strings, one character per row: '.' rest, 'x'
// full, '1'..'9' volume 7 x digit; for the hi-hat 'c' closed (cut after one
// tick), 'o' open, 'h' a soft closed sixteenth.
void drum_steps(SongPattern& p, int first_row, Channel channel, int instrument, const char* steps) {
    for (int i = 0; steps[i]; ++i) {
        // drums play at C-4, their samples' own rate
        Note n{.row = first_row + i, .channel = channel, .instrument = instrument, .key = key(0, 4)};
        const char s = steps[i];
        if (s == '.') continue;
        if (s >= '1' && s <= '9') n.volume = 7 * (s - '0');
        if (s == 'c') { n.volume = 24; n.fx = kExtended; n.param = kNoteCut | 1; }
        if (s == 'h') { n.volume = 12; n.fx = kExtended; n.param = kNoteCut | 1; }
        if (s == 'o') n.volume = 34;
        note(p, n);
    }
}

struct Drums {
    const char* kick;
    const char* snare;
    const char* hat;
};
constexpr Drums kFourFloor{"x...x...x...x...", "....x.......x...", "c.o.c.o.c.o.c.o."};
constexpr Drums kDriving{"x...x...x...x...", "....x.......x..3", "chohchohchohchoh"};
constexpr Drums kHatsOnly{"................", "................", "..o...o...o...o."};

// The hi-hat's noise loops without end, so after the first hit of a pattern
// its instrument number alone restarts the envelope: the note is left out.
void hats_ring_on(SongPattern& p) {
    Note* first = nullptr;
    for (Note& n : p.notes)
        if (n.channel == kHatCh && (!first || n.row < first->row)) first = &n;
    for (Note& n : p.notes)
        if (n.channel == kHatCh && &n != first) n.key = 0;
}

void drums(SongPattern& p, int bar, const Drums& d) {
    drum_steps(p, bar * kBar, kKickCh, kKick, d.kick);
    drum_steps(p, bar * kBar, kSnareCh, kSnare, d.snare);
    drum_steps(p, bar * kBar, kHatCh, kHat, d.hat);
}

// Octave bass in eighths: the root on the beat, held, and an octave above
// off the beat, cut short on tick 3. The octave goes on with the root's
// envelope, at its sustain level 40: volume 54 starts it as loud as 34 would
// on a fresh envelope (54 x 40 / 64 = 34).
void bass(SongPattern& p, int bar, Chord c) {
    const int root = key(c.semitone, c.semitone >= 4 ? 2 : 3);  // lowest root from E-2 up
    for (int beat = 0; beat < 4; ++beat) {
        const int row = bar * kBar + 4 * beat;
        note(p, {.row = row, .channel = kBassCh, .instrument = kBass, .key = root, .rows = 2});
        note(p, {.row = row + 2, .channel = kBassCh, .key = root + 12, .volume = 54,
                 .fx = kExtended, .param = kNoteCut | 3});
    }
}

// The chord as an arpeggio (0xy: root, third, fifth within each row), a new
// pluck every `spacing` rows.
void arp(SongPattern& p, int first_row, int rows, int spacing, Chord c, int volume) {
    const uint8_t shape = c.minor ? 0x37 : 0x47;  // minor: +3 and +7 semitones; major: +4 and +7
    for (int row = first_row; row < first_row + rows; row += spacing)
        note(p, {.row = row, .channel = kArpCh, .instrument = kArp, .key = key(c.semitone, 4), .rows = spacing,
                 .volume = volume, .fx = kArpeggio, .param = shape, .hold_fx = kArpeggio, .hold_param = shape});
}

// The chord broken into sixteenths, one note a row: root, fifth, octave and
// the third above it, rising and falling.
void broken_chord(SongPattern& p, int bar, Chord c, int volume) {
    const int third = c.minor ? 3 : 4;
    const int steps[] = {0, 7, 12, 12 + third, 19, 12 + third, 12, 7};  // semitones above the root
    for (int i = 0; i < kBar; ++i)
        note(p, {.row = bar * kBar + i, .channel = kArpCh, .instrument = kArp,
                 .key = key(c.semitone, 3) + steps[i % 8], .volume = volume});
}

constexpr int kPadChannels[] = {kPadCh, kPadTwinCh};

// The pad on its two channels, the twin raised by a fine portamento.
void pad(SongPattern& p, int row, Chord c, int volume = -1) {
    for (int channel : kPadChannels) {
        const bool twin = channel == kPadTwinCh;
        note(p, {.row = row, .channel = channel, .instrument = kPad, .key = key(c.semitone, 3), .volume = volume,
                 .fx = twin ? kExtended : uint8_t(0), .param = twin ? kPadDetune : uint8_t(0)});
    }
}

// A melody on the lead and its echo, one token per eighth (two rows): a note
// name, '.' to hold, '-' to release; a leading '/' glides into the note from
// the one before (tone portamento), a trailing '~' adds vibrato. Bars may be
// split by '|' for reading. The last note rings on unless released.
void melody(SongPattern& p, int first_row, const char* tokens) {
    std::vector<std::string> steps;
    std::string token;
    for (const char* t = tokens;; ++t) {
        if (*t && *t != ' ') { token += *t; continue; }
        if (!token.empty() && token != "|") steps.push_back(token);
        token.clear();
        if (!*t) break;
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        std::string s = steps[i];
        if (s == "." || s == "-") continue;
        size_t end = i + 1;
        while (end < steps.size() && steps[end] == ".") ++end;
        const bool released = end < steps.size() && steps[end] == "-";
        const bool glide = s[0] == '/';
        const bool vibrato = s.back() == '~';
        const std::string name = s.substr(glide ? 1 : 0, s.size() - (glide ? 1 : 0) - (vibrato ? 1 : 0));
        Note lead{.row = first_row + 2 * int(i), .channel = kLeadCh, .instrument = glide ? 0 : kLead,
                  .key = key(name), .rows = released ? 2 * int(end - i) : 0};
        if (glide) { lead.fx = kTonePorta; lead.param = 0x10; lead.hold_fx = kTonePorta; }  // 1 semitone a tick
        if (vibrato) { lead.hold_fx = kVibrato; lead.hold_param = kLeadVibrato; }
        note(p, lead);
        Note echo = lead;
        echo.row += kEchoRows;
        echo.channel = kEchoCh;
        echo.key -= kEchoTranspose;
        if (!glide) { echo.fx = kExtended; echo.param = kNoteDelay | kEchoTicks; }
        if (echo.row < p.rows) note(p, echo);
    }
}

void speed(SongPattern& p, int value) { p.controls.push_back({0, kPadCh, kSetSpeed, uint8_t(value)}); }

enum class ArpStyle { broken, chip };

// Bars of harmony: the pad, the arpeggio channel (the chord broken into
// sixteenths, or a chip-style arpeggio on every eighth) and, with drums, the
// bass.
void band(SongPattern& p, const std::vector<Chord>& chords, const Drums* beat, ArpStyle style) {
    for (size_t bar = 0; bar < chords.size(); ++bar) {
        if (beat) {
            drums(p, int(bar), *beat);
            bass(p, int(bar), chords[bar]);
        }
        if (style == ArpStyle::chip) arp(p, int(bar) * kBar, kBar, 2, chords[bar], 28);
        else broken_chord(p, int(bar), chords[bar], 24);
        pad(p, int(bar) * kBar, chords[bar]);
    }
}

SongPattern intro() {
    SongPattern p;
    for (int bar = 0; bar < 4; ++bar) {
        const Chord c = std::vector<Chord>{kAm, kF, kC, kG}[bar];
        broken_chord(p, bar, c, 12 + 4 * bar);  // fading in over the four bars
        pad(p, bar * kBar, c);
        if (bar >= 2) drum_steps(p, bar * kBar, kHatCh, kHat, kHatsOnly.hat);
    }
    return p;
}

SongPattern intro_drums() {
    SongPattern p{.rows = 3 * kBar};
    band(p, {kAm, kF, kC}, &kFourFloor, ArpStyle::broken);
    return p;
}

// The drum fill: one bar at speed 3 (32 rows), a snare roll rising to every
// row, the bass climbing by portamento, the pad swelling, the lead's held
// note trembling and then diving.
SongPattern fill() {
    SongPattern p{.rows = 32};
    speed(p, 3);
    drum_steps(p, 0, kKickCh, kKick, "x.......x.......x.......x...x.x.");
    drum_steps(p, 0, kSnareCh, kSnare, "........3...4...5.5.6.6.77778899");
    for (int row = 0; row < 24; row += 4)
        note(p, {.row = row, .channel = kBassCh, .instrument = kBass, .key = key(kG.semitone, 2), .rows = 3});
    note(p, {.row = 24, .channel = kBassCh, .instrument = kBass, .key = key(kG.semitone, 2), .rows = 8,
             .hold_fx = kPortaUp, .hold_param = 0x08});  // 32 period units a tick: 8 semitones in the last beat
    arp(p, 0, 32, 4, kG, 30);
    // the pad swells from half its volume to nearly twice it over the first 24
    // rows: +1 a tick on every other row, 2 in two rows
    pad(p, 0, kG, 8);
    for (int row = 1; row < 24; row += 2)
        for (int channel : kPadChannels) p.controls.push_back({row, channel, kVolumeSlide, 0x10});
    for (int channel : {kLeadCh, kEchoCh}) {
        note(p, {.row = 24, .channel = channel, .key = kKeyOff});  // the dive fades out
        for (int row = 0; row < 32; ++row) {
            const bool dive = row >= 24;
            // the dive: 24 period units a tick, six semitones over the last beat
            p.controls.push_back({row, channel, dive ? kPortaDown : kVibrato, dive ? uint8_t(0x06) : kLeadVibrato});
        }
    }
    return p;
}

SongPattern verse_a() {
    SongPattern p;
    speed(p, 6);
    band(p, {kAm, kF, kC, kG}, &kFourFloor, ArpStyle::broken);
    melody(p, 0, "A4 . . C5 . E5 . D5 | C5 . . A4 . F4 . A4 | G4 . . C5 . E5 . G5 | D5~ . . . . . - .");
    return p;
}

SongPattern verse_b() {
    SongPattern p{.rows = 3 * kBar};
    band(p, {kAm, kF, kC}, &kFourFloor, ArpStyle::broken);
    melody(p, 0, "A4 . . C5 . E5 . A5 | G5 . F5 . E5 . C5 . | E5 . . D5 C5 . D5~ .");
    return p;
}

SongPattern chorus_a() {
    SongPattern p;
    speed(p, 6);
    band(p, {kF, kG, kEm, kAm}, &kDriving, ArpStyle::chip);
    melody(p, 0, "A5 . . G5 . F5 . C5 | D5 . . B4 . D5 . G5 | /B5 . . G5 . E5 . G5 | A5~ . . . . . E5 G5");
    return p;
}

SongPattern chorus_b() {
    SongPattern p{.rows = 3 * kBar};
    band(p, {kF, kG, kEm}, &kDriving, ArpStyle::chip);
    melody(p, 0, "A5 . . C6 . A5 . F5 | G5 . . B5 . G5 . D5 | E5 . G5 . B5 . /D6~ .");
    return p;
}

// The breakdown: two bars without beat, played twice by a pattern loop,
// then two bars where the kick returns and the snare builds.
SongPattern breakdown() {
    SongPattern p;
    speed(p, 6);
    p.controls.push_back({0, kKickCh, kExtended, kPatternLoop});
    p.controls.push_back({2 * kBar - 1, kKickCh, kExtended, kPatternLoop | 1});
    band(p, {kAm, kF, kC, kG}, nullptr, ArpStyle::broken);
    for (int bar = 0; bar < 2; ++bar) drum_steps(p, bar * kBar, kHatCh, kHat, kHatsOnly.hat);
    for (int bar = 2; bar < 4; ++bar) {
        drum_steps(p, bar * kBar, kKickCh, kKick, "x...x...x...x...");
        drum_steps(p, bar * kBar, kHatCh, kHat, kFourFloor.hat);
        bass(p, bar, bar == 2 ? kC : kG);
    }
    drum_steps(p, 3 * kBar, kSnareCh, kSnare, "2.2.3.3.4.4.5566");
    for (Note& n : p.notes)  // the rising snare sweeps from left to right
        if (n.channel == kSnareCh) { n.fx = kSetPanning; n.param = uint8_t(0x40 + 8 * (n.row - 3 * kBar)); }
    melody(p, 0, "E5~ . . . . . . . | C5~ . . . . . - . | G4 . C5 . E5 . G5 . | D5 . G5 . B5~ . . -");
    return p;
}

}  // namespace

Song neon_drift() {
    Song s;
    s.name = "Neon Drift";
    s.channels = kChannels;
    s.speed = 6;
    s.bpm = 135;
    s.instruments = song_instruments(s.bpm);
    s.patterns = {intro(), intro_drums(), fill(), verse_a(), verse_b(), chorus_a(), chorus_b(), breakdown()};
    for (SongPattern& p : s.patterns) hats_ring_on(p);
    enum { kIntro, kIntroDrums, kFill, kVerseA, kVerseB, kChorusA, kChorusB, kBreakdown };
    s.orders = {kIntro,   kIntroDrums, kFill,   kVerseA,    kVerseB, kFill,    kChorusA, kChorusB,
                kFill,    kBreakdown,  kVerseA, kVerseB,    kFill,   kChorusA, kChorusB, kFill};
    s.restart = 3;  // back to the first verse, which sets speed 6 again
    return s;
}
