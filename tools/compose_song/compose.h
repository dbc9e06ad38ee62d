// compose_song: our song "Neon Drift" and the 32-channel stress module, as
// notes laid into XM patterns, plus a preview renderer for checking by ear.
#pragma once

#include "tools/xm_writer/xm_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// One note of the composition: a key on a channel, held for `rows` rows and
// then keyed off (0: it rings until the channel's next note). `fx` acts on the
// first row, `hold_fx` on every further row of the note (arpeggio, vibrato...).
struct Note {
    int row = 0;
    int channel = 0;
    int instrument = 0;   // 1-based
    int key = 0;          // XM note number, 1..96
    int rows = 0;
    int volume = -1;      // volume-column volume 0..64, -1 for the sample's own
    uint8_t fx = 0, param = 0;
    uint8_t hold_fx = 0, hold_param = 0;
};

// An effect without a note (speed, pattern loop, a slide on a ringing note).
struct Control {
    int row = 0;
    int channel = 0;
    uint8_t fx = 0, param = 0;
};

struct SongPattern {
    int rows = 64;
    std::vector<Note> notes{};
    std::vector<Control> controls{};
};

struct Song {
    std::string name;
    int channels = 8;
    int speed = 6;
    int bpm = 125;
    int restart = 0;
    std::vector<uint8_t> orders;
    std::vector<SongPattern> patterns;
    std::vector<XmInstrument> instruments;
};

// Lays the notes and controls into cells: the note cell, the held effect on
// the following rows, a key-off after `rows` rows. Fails (false) when two
// events claim the same cell field.
bool song_to_module(const Song& song, XmModule& out);

// The instruments of "Neon Drift", numbered as the composition uses them; the
// drums' envelopes are timed for a song at `bpm`.
enum SongInstrument { kKick = 1, kSnare, kHat, kBass, kLead, kArp, kPad, kInstrumentCount = kPad };
// The lead's echo is written kEchoTranspose semitones lower, below the note
// kEchoSplit (C-4), where the lead instrument keeps the echo's sample.
constexpr int kEchoTranspose = 36;
constexpr int kEchoSplit = 49;
std::vector<XmInstrument> song_instruments(int bpm);

Song neon_drift();
// The 32-channel stress module, laid out.
bool stress_module(XmModule& out);

// Renders our own patterns for listening: a deliberately small reading of
// the cells (only the effects that our songs use) and a plain float mixer,
// into a 44100 Hz stereo 16-bit WAV, once through the orders and on through
// the restart position to the end again.
struct PreviewStats {
    double seconds = 0;
    int peak = 0;          // largest |value| before clipping
    long clipped = 0;      // output values beyond 16 bits
    double loop_seconds = 0;  // length of one pass from the restart position
};
bool preview_render(const XmModule& module, const std::string& wav_path, PreviewStats& stats);
