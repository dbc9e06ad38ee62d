// Byte layout of what the XM writer produces: the loader's tests trust it.
#include "tools/xm_writer/xm_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Little-endian reads without a bounds check: the bytes up to at + 1, or at + 3 for le32, must lie
// inside b.
uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

constexpr size_t first_pattern = 336;  // 60 + the standard header size 276

TEST(XmWriter, ModuleHeaderLayout) {
    XmModule m;
    m.name = "Neon";
    m.channels = 6;
    m.speed = 5;
    m.bpm = 140;
    m.restart_position = 1;
    m.orders = {2, 0, 1};
    m.patterns.resize(3, xm_pattern(1));
    const std::vector<uint8_t> b = xm_write(m);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "Extended Module: ");
    EXPECT_EQ(std::string(b.begin() + 17, b.begin() + 21), "Neon");
    EXPECT_EQ(b[21], 0);
    EXPECT_EQ(b[37], 0x1A);
    EXPECT_EQ(le16(b, 58), 0x0104u);
    EXPECT_EQ(le32(b, 60), 276u);
    // Eight 16-bit fields in file order: song length, restart position, channels, patterns,
    // instruments, flags, speed and BPM.
    const uint32_t expected[] = {3, 1, 6, 3, 0, 1, 5, 140};  // offsets 64..78
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(le16(b, 64 + 2 * i), expected[i]) << i;
    // The order list starts at 80 with one byte an entry; the byte after its third entry is zero.
    EXPECT_EQ(b[80], 2);
    EXPECT_EQ(b[82], 1);
    EXPECT_EQ(b[83], 0);
}

struct CellCase {
    const char* what;
    XmCell cell;
    XmPacking packing;
    std::vector<uint8_t> bytes;
};

TEST(XmWriter, CellEncodings) {
    // A packed cell opens with a mask: 0x80 plus 1 for the note, 2 instrument, 4 volume, 8 effect
    // and 16 parameter. Note, effect and parameter give 0x80 + 1 + 8 + 16 = 0x99. An unpacked cell
    // has no mask and stores its five bytes, zeros included.
    const CellCase cases[] = {
        {"empty packed", {}, XmPacking::packed, {0x80}},
        {"note and effect", xm_cell("C-4", 0, 0, xm_fx('A'), 0x0F), XmPacking::packed, {0x99, 49, 10, 0x0F}},
        {"all fields", {97, 2, 0x40, 3, 4}, XmPacking::packed, {0x9F, 97, 2, 0x40, 3, 4}},
        {"unpacked", xm_cell("B-7", 1), XmPacking::unpacked, {96, 1, 0, 0, 0}},
    };
    for (const CellCase& c : cases) {
        XmModule m;
        m.channels = 1;
        m.patterns.push_back(xm_pattern(1));
        m.patterns[0].packing = c.packing;
        m.patterns[0].set(0, 0, c.cell);
        const std::vector<uint8_t> b = xm_write(m);
        // Asserted first because the checks below read inside this size. The 9 is the pattern
        // header, so the note and effect case makes 336 + 9 + 4 = 349 bytes.
        ASSERT_EQ(b.size(), first_pattern + 9 + c.bytes.size()) << c.what;
        EXPECT_EQ(le32(b, first_pattern), 9u) << c.what;
        EXPECT_EQ(le16(b, first_pattern + 5), 1u) << c.what;
        EXPECT_EQ(le16(b, first_pattern + 7), c.bytes.size()) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + first_pattern + 9, b.end()), c.bytes) << c.what;
    }
}

TEST(XmWriter, EmptyPatternHasNoData) {
    XmModule m;
    m.patterns.push_back(xm_pattern(64));
    m.patterns[0].packing = XmPacking::empty;
    // This cell would need bytes if packed or unpacked, so the zero size below shows that empty
    // packing drops it.
    m.patterns[0].set(3, 1, xm_cell("C-4", 1));
    const std::vector<uint8_t> b = xm_write(m);
    ASSERT_EQ(b.size(), first_pattern + 9);
    EXPECT_EQ(le16(b, first_pattern + 5), 64u);
    EXPECT_EQ(le16(b, first_pattern + 7), 0u);
}

// Sums the stored deltas back as the loader does, into 16-bit values.
std::vector<int16_t> undelta(const std::vector<uint8_t>& b, size_t at, size_t frames, bool sixteen) {
    std::vector<int16_t> out;
    uint16_t s = 0;
    for (size_t i = 0; i < frames; ++i) {
        // An 8-bit delta is added in the high byte, so its carry falls off the 16-bit sum: from
        // -128 to 127 the delta is 0xFF, and 0x8000 + 0xFF00 wraps to 0x7F00.
        s = static_cast<uint16_t>(s + (sixteen ? le16(b, at + 2 * i) : b[at + i] << 8));
        out.push_back(static_cast<int16_t>(s));
    }
    return out;
}

TEST(XmWriter, InstrumentAndDeltaCodedSamples) {
    XmSample s8;
    s8.data = {0x10, 0x20, 0, -128, 127};
    s8.loop = XmLoop::pingpong;
    s8.loop_start = 1;
    s8.loop_length = 3;
    s8.relative_note = -12;
    XmSample s16;
    s16.format = XmSampleFormat::pcm16;
    s16.data = {0x7FFF, -32768, 5};
    XmInstrument ins = xm_instrument(s8);
    ins.samples.push_back(s16);
    ins.fadeout = 0x0FFF;
    ins.volume_envelope.points = {{0, 64}, {10, 32}};
    ins.volume_envelope.on = ins.volume_envelope.sustain_on = true;
    ins.volume_envelope.sustain = 1;
    XmModule m;
    m.orders.clear();
    m.instruments.push_back(ins);
    const std::vector<uint8_t> b = xm_write(m);
    // No pattern is stored, so the instrument starts where the first pattern would.
    const size_t i = first_pattern;
    EXPECT_EQ(le32(b, i), 263u);
    EXPECT_EQ(le16(b, i + 27), 2u);
    EXPECT_EQ(le32(b, i + 29), 40u);
    EXPECT_EQ(le16(b, i + 129 + 4), 10u);     // second volume point: tick
    EXPECT_EQ(le16(b, i + 129 + 6), 32u);     // and value
    EXPECT_EQ(b[i + 225], 2);                 // volume points
    EXPECT_EQ(b[i + 227], 1);                 // sustain point
    EXPECT_EQ(b[i + 233], 3);                 // on + sustain
    EXPECT_EQ(le16(b, i + 239), 0x0FFFu);
    // Both 40-byte sample headers come before the sample data, which therefore starts at h + 80.
    const size_t h = i + 263;
    EXPECT_EQ(le32(b, h), 5u);
    EXPECT_EQ(le32(b, h + 4), 1u);
    EXPECT_EQ(le32(b, h + 8), 3u);
    EXPECT_EQ(b[h + 14], 2);                  // ping-pong, 8-bit
    EXPECT_EQ(static_cast<int8_t>(b[h + 16]), -12);
    EXPECT_EQ(le32(b, h + 40), 6u);           // 16-bit: lengths in bytes
    EXPECT_EQ(b[h + 40 + 14], 0x10);
    const size_t d = h + 80;
    ASSERT_EQ(b.size(), d + 5 + 6);
    EXPECT_EQ(undelta(b, d, 5, false), (std::vector<int16_t>{0x1000, 0x2000, 0, -32768, 0x7F00}));
    // 16-bit deltas wrap as well: the step from 0x7FFF to -32768 is stored as 1.
    EXPECT_EQ(undelta(b, d + 5, 3, true), s16.data);
}

TEST(XmWriter, AdpcmDecodesToItsValues) {
    XmSample s;
    s.format = XmSampleFormat::adpcm;
    s.data = {1, 3, 7, 71, 7, -57, -25};  // reachable exactly by the default table; odd length
    XmModule m;
    m.orders.clear();
    m.instruments.push_back(xm_instrument(s));
    const std::vector<uint8_t> b = xm_write(m);
    const size_t h = first_pattern + 263;
    EXPECT_EQ(b[h + 17], 0xAD);
    const size_t t = h + 40;
    // Sixteen table bytes, then two values a byte: seven values round up to four bytes.
    ASSERT_EQ(b.size(), t + 16 + 4);
    int8_t v = 0;
    std::vector<int16_t> decoded;
    for (size_t k = 0; k < 4; ++k)
        for (int nibble : {b[t + 16 + k] & 0x0F, b[t + 16 + k] >> 4}) {
            // The low nibble comes first. Each nibble picks a step from the table in the file and
            // the steps add up: 1, 2, 4 and 64 give 1, 3, 7 and 71.
            v = static_cast<int8_t>(v + static_cast<int8_t>(b[t + nibble]));
            decoded.push_back(v);
        }
    decoded.pop_back();  // the padding nibble of the odd length
    EXPECT_EQ(decoded, s.data);
}

TEST(XmWriter, SizesAndOverridesShapeTheFile) {
    XmModule m;
    m.header_size = 280;         // four padding bytes before the first pattern
    // Overrides the count in the header only: one pattern is still written.
    m.stored_pattern_count = 7;
    m.patterns.push_back(xm_pattern(1));
    XmInstrument empty;
    // 29 bytes end the instrument right after its sample count at offset 27, before the sample
    // header size would begin.
    empty.header_size = 29;
    empty.stored_sample_count = 17;
    m.instruments.push_back(empty);
    m.instruments.push_back(empty);
    std::vector<uint8_t> b = xm_write(m);
    EXPECT_EQ(le16(b, 70), 7u);
    const size_t p = 60 + 280;
    EXPECT_EQ(le32(b, p), 9u);
    const size_t i = p + 9 + 4;  // four empty packed cells
    EXPECT_EQ(le32(b, i), 29u);
    EXPECT_EQ(le16(b, i + 27), 17u);
    EXPECT_EQ(le32(b, i + 29), 29u);  // the next instrument follows at 29 bytes
    EXPECT_EQ(b.size(), i + 58);
    m.truncate_to = 100;
    EXPECT_EQ(xm_write(m).size(), 100u);
}

TEST(XmWriter, OversizedPatternDataIsNotStoredAsEmpty) {
    XmModule m;
    m.channels = 64;
    m.patterns.push_back(xm_pattern(256));
    m.patterns[0].packing = XmPacking::unpacked;  // 64 x 256 x 5 bytes: beyond 16 bits
    const std::vector<uint8_t> b = xm_write(m);
    // The real size is 81920. Cut to 16 bits it would read 16384, so the field holds its largest
    // value instead, while all the data is still written.
    EXPECT_EQ(le16(b, first_pattern + 7), 0xFFFFu);
    EXPECT_EQ(b.size(), first_pattern + 9 + 64 * 256 * 5);
}

TEST(XmWriter, NoteNames) {
    // A note is 12 * octave + semitone + 1: C#4 is 48 + 1 + 1 = 50. 97 is key off, and other names
    // that are not notes from C-0 to B-7 give 0.
    const std::pair<const char*, int> cases[] = {
        {"C-0", 1}, {"C-4", 49}, {"C#4", 50}, {"A-4", 58}, {"B-7", 96},
        {"===", 97}, {"---", 0}, {"H-4", 0}, {"C-8", 0}, {"C4", 0},
    };
    for (auto [name, note] : cases) EXPECT_EQ(xm_note(name), note) << name;
}

}  // namespace
