// The loader's normalisations on well-formed files.
#include <cstring>

#include "tests/player/load_fixture.h"
#include "tests/support/layout_song.h"

namespace {

// Takes the pointer straight from the slot, which is null when the instrument has no sample, so
// call it only after a load that kept one. The record lives on the player's heap and dies with it.
const Sample* first_sample(const Song& song) { return song.instruments[0].samples[0]; }

// The table must hold the larger of the stored pattern count and the highest ordered number plus
// one, because replay indexes it by order entry. Patterns named by an order but not stored are
// created with 64 empty rows.
TEST_F(LoadTest, PatternTableCoversEveryOrderedPattern) {
  struct Case {
    std::vector<uint8_t> orders;
    int stored;
    uint16_t expected_count;
  };
  // Orders 0 and 20 with 20 stored patterns give 21 entries, pattern 20 being created; order 3
  // with one stored pattern gives 4, with 1 to 3 created. Five stored patterns stay five although
  // the orders stop at 1, so nothing is created there.
  for (const Case& c : {Case{{0, 20}, 20, 21}, Case{{0, 1}, 5, 5}, Case{{3}, 1, 4}}) {
    XmModule m = small_module(3, 8);
    m.patterns.assign(c.stored, xm_pattern(8));
    m.patterns.back().set(7, 2, xm_cell("C-4"));  // the last stored pattern is read to its end
    m.orders = c.orders;
    ASSERT_EQ(load_bytes(xm_write(m)), 1);
    expect_sound_module();
    EXPECT_EQ(module.pattern_count, c.expected_count);
    // Row 7, channel 2 of three channels is index 23, the last of the pattern's 24 cells.
    EXPECT_EQ(module.patterns[c.stored - 1].cells[7 * 3 + 2].note, xm_note("C-4"));
    for (int p = c.stored; p < c.expected_count; ++p) {
      const Pattern& created = module.patterns[p];
      EXPECT_EQ(created.row_count, 64);
      EXPECT_EQ(created.packed_size, 0);
      for (int i = 0; i < 64 * 3; ++i) EXPECT_EQ(created.cells[i].note, 0);
    }
  }
}

// A first byte with its high bit set is a mask whose low five bits tell which of the five fields
// follow; absent fields become 0. A first byte without that bit is itself the note, as 61 is here.
// The 15 raw bytes fill exactly two rows of two channels.
TEST_F(LoadTest, PackedAndUnpackedCells) {
  XmModule m = small_module(2, 2);
  // Two instruments set the limit that cell instrument numbers are checked against: 2 passes, 3
  // does not.
  m.instruments.assign(2, xm_instrument(sample_of({1})));
  // 0x80: all absent; 0x9F: all five; 0x83: note and instrument; then a plain
  // five-byte cell; instrument 3 of 2 is stored as 0, instrument 2 is kept.
  m.patterns[0].raw_data = std::vector<uint8_t>{0x80, 0x9F, 49, 2, 0x40, 10, 0x35, 0x83, 50, 3, 61, 1, 0x20, 4, 5};
  ASSERT_EQ(load_bytes(xm_write(m)), 1);
  expect_sound_module();
  const Cell* cells = module.patterns[0].cells;
  // Widening the fields to int compares a whole cell at once and prints plain numbers on failure.
  auto bytes = [](const Cell& c) { return std::vector<int>{c.note, c.instrument, c.volume, c.effect, c.effect_param}; };
  EXPECT_EQ(bytes(cells[0]), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(bytes(cells[1]), (std::vector<int>{49, 2, 0x40, 10, 0x35}));
  EXPECT_EQ(bytes(cells[2]), (std::vector<int>{50, 0, 0, 0, 0}));
  EXPECT_EQ(bytes(cells[3]), (std::vector<int>{61, 1, 0x20, 4, 5}));
}

// An empty pattern has a header but no data, so the next header follows at once. The note in the
// last cell of the second pattern, index 7, comes out right only if the loader's position did not
// slip.
TEST_F(LoadTest, EmptyPatternKeepsItsRows) {
  XmModule m = small_module(4, 64);
  m.patterns[0].packing = XmPacking::empty;
  m.patterns.push_back(xm_pattern(2));
  m.patterns[1].set(1, 3, xm_cell("D-5"));
  m.orders = {0, 1};
  ASSERT_EQ(load_bytes(xm_write(m)), 1);
  EXPECT_EQ(module.patterns[0].row_count, 64);
  EXPECT_EQ(module.patterns[0].packed_size, 0);
  EXPECT_EQ(module.patterns[1].cells[1 * 4 + 3].note, xm_note("D-5"));
}

TEST_F(LoadTest, TitleKeepsPrintableBytesUntilNul) {
  struct Case {
    std::string name;
    const char* expected;
  };
  // The first literal is split because "\x01CD" would be read as one long hex escape. It fills 20
  // characters, of which the control byte and the 0xFF bytes are dropped. The second needs its
  // explicit length, or the string would end at the NUL. The third has 20 printable characters and
  // must still end in a terminator.
  for (const Case& c : {Case{"AB\x01" "CD" + std::string(15, '\xFF'), "ABCD"}, Case{std::string("AB\0CD", 5), "AB"},
                        Case{"twenty characters ok", "twenty characters ok"}}) {
    XmModule m = small_module();
    m.name = c.name;
    ASSERT_EQ(load_bytes(xm_write(m)), 1);
    EXPECT_STREQ(title, c.expected);
  }
}

TEST_F(LoadTest, ChannelCountComesFromTheHeaderEvenWithoutStoredPatterns) {
  XmModule m = small_module(6);
  m.patterns.clear();  // the orders name pattern 0, which the file does not hold
  ASSERT_EQ(load_bytes(xm_write(m)), 1);
  EXPECT_EQ(module.channel_count, 6);
  EXPECT_EQ(module.pattern_count, 1);
  // The check also demands at least one row and a cell block, so the pattern added for order 0
  // must be a real one.
  expect_sound_module();
}

TEST_F(LoadTest, SampleLengthsAndLoops) {
  struct Case {
    const char* what;
    XmSampleFormat format;
    uint32_t length, loop_start, loop_length;  // stored, in bytes
    uint8_t type;
    uint32_t expected_length, expected_start, expected_loop_length;
    uint8_t expected_type;
  };
  // Byte values are halved for 16-bit samples, rounding down: 1001, 201 and 601 become 500, 100
  // and 300. A loop that runs past the end is clipped, so start 90 with length 50 keeps 10. A loop
  // without frames or starting at or after the end is dropped: type 0, start 0, length of the
  // whole sample. In the last case start plus length wraps to 0x10 in 32 bits, so comparing that
  // sum alone would accept it.
  const Case cases[] = {
      {"16-bit halved", XmSampleFormat::pcm16, 1000, 200, 600, 0x11, 500, 100, 300, 1},
      {"16-bit odd bytes dropped", XmSampleFormat::pcm16, 1001, 201, 601, 0x12, 500, 100, 300, 2},
      {"loop of no frames", XmSampleFormat::pcm8, 100, 10, 0, 1, 100, 0, 100, 0},
      {"no loop bits", XmSampleFormat::pcm8, 100, 10, 20, 0, 100, 0, 100, 0},
      {"type 3 passes", XmSampleFormat::pcm8, 100, 10, 20, 3, 100, 10, 20, 3},
      {"loop end clipped", XmSampleFormat::pcm8, 100, 90, 50, 1, 100, 90, 10, 1},
      {"loop start at the end", XmSampleFormat::pcm8, 100, 100, 5, 2, 100, 0, 100, 0},
      {"loop start far out", XmSampleFormat::pcm8, 100, 0xFFFFFFF0, 0x20, 1, 100, 0, 100, 0},
  };
  for (const Case& c : cases) {
    // The 501 frames are 1002 bytes, enough for the 1001 claimed, so the length is never cut for
    // lack of data.
    XmSample s = sample_of(std::vector<int16_t>(c.format == XmSampleFormat::pcm16 ? 501 : 100, 0), c.format);
    s.stored_length_bytes = c.length;
    s.stored_loop_start_bytes = c.loop_start;
    s.stored_loop_length_bytes = c.loop_length;
    s.stored_type = c.type;
    XmModule m = small_module();
    m.instruments.push_back(xm_instrument(s));
    ASSERT_EQ(load_bytes(xm_write(m)), 1) << c.what;
    expect_sound_module();
    const Sample* loaded = first_sample(module);
    EXPECT_EQ(loaded->length, c.expected_length) << c.what;
    EXPECT_EQ(loaded->loop_start, c.expected_start) << c.what;
    EXPECT_EQ(loaded->loop_length, c.expected_loop_length) << c.what;
    EXPECT_EQ(loaded->loop_type, c.expected_type) << c.what;
    EXPECT_EQ(loaded->is_16bit, c.format == XmSampleFormat::pcm16) << c.what;
    // Each case gets a new heap. The pointer in loaded dies here and must not be used afterwards.
    HeapDestroy(player_heap);
    player_heap = HeapCreate(0, 0, 0);
  }
}

// Each stored value is the difference from the one before, summed in the sample's own width. In 8
// bits 0x7F + 0x01 gives 0x80, stored as -0x8000 because the sum goes into the high byte, and
// adding 0xFF brings it back to 0x7F. The 16-bit case reads low byte first: 0x7FFF + 1 wraps to
// -0x8000.
TEST_F(LoadTest, DeltaDecodingWraps) {
  struct Case {
    XmSampleFormat format;
    std::vector<uint8_t> raw;
    std::vector<int16_t> expected;
  };
  const Case cases[] = {
      {XmSampleFormat::pcm8, {0x10, 0x10, 0xE0}, {0x1000, 0x2000, 0x0000}},
      {XmSampleFormat::pcm8, {0x7F, 0x01, 0xFF}, {0x7F00, -0x8000, 0x7F00}},
      {XmSampleFormat::pcm16, {0xFF, 0x7F, 0x01, 0x00}, {0x7FFF, -0x8000}},
  };
  for (const Case& c : cases) {
    XmSample s = sample_of({}, c.format);
    // Raw bytes go in as they stand, and since the sample has no values of its own, its length is
    // stated by hand.
    s.raw_data = c.raw;
    s.stored_length_bytes = static_cast<uint32_t>(c.raw.size());
    XmModule m = small_module();
    m.instruments.push_back(xm_instrument(s));
    ASSERT_EQ(load_bytes(xm_write(m)), 1);
    const Sample* loaded = first_sample(module);
    ASSERT_EQ(loaded->length, c.expected.size());
    EXPECT_EQ(std::vector<int16_t>(loaded->data, loaded->data + loaded->length), c.expected);
    EXPECT_EQ(loaded->data[loaded->length], 0);  // no loop: guard 0
  }
}

TEST_F(LoadTest, AdpcmOfOddLengthGivesOneMoreValue) {
  XmSample s = sample_of({}, XmSampleFormat::adpcm);
  // Table: index 1 = +16, index 2 = -3; bytes 0x21 (+16, then -3), 0x11 (+16, +16).
  std::vector<uint8_t> raw(16, 0);
  raw[1] = 16;
  raw[2] = static_cast<uint8_t>(-3);
  raw.push_back(0x21);
  raw.push_back(0x11);
  s.raw_data = raw;
  // The length counts decoded values, not bytes: 18 raw bytes follow, 16 of table and 2 of packed
  // indexes.
  s.stored_length_bytes = 3;
  s.stored_type = 2;  // ping-pong over all three: the guard follows the fourth value
  s.stored_loop_length_bytes = 3;
  XmModule m = small_module();
  m.instruments.push_back(xm_instrument(s));
  ASSERT_EQ(load_bytes(xm_write(m)), 1);
  expect_sound_module();
  const Sample* loaded = first_sample(module);
  EXPECT_EQ(loaded->length, 3u);
  // The low half of each byte comes first, and the table entries add up: 16, 16 - 3 = 13, 29, 45.
  // Two bytes always yield four values, one beyond the length of 3, so the guard sits at index 4
  // and repeats 45.
  EXPECT_EQ(std::vector<int16_t>(loaded->data, loaded->data + 5),
            (std::vector<int16_t>{16 << 8, 13 << 8, 29 << 8, 45 << 8, 45 << 8}));
}

// The guard is the value just past the data, for a mixer that reads one ahead. A forward loop
// repeats its first value, here index 1 with 20; a ping-pong loop repeats the last, 40; without a
// loop it is 0.
TEST_F(LoadTest, GuardValueByLoopType) {
  struct Case {
    XmLoop loop;
    int16_t guard;
  };
  for (const Case& c : {Case{XmLoop::none, 0}, Case{XmLoop::forward, 20}, Case{XmLoop::pingpong, 40}}) {
    for (XmSampleFormat format : {XmSampleFormat::pcm8, XmSampleFormat::pcm16}) {
      XmSample s = sample_of({10, 20, 30, 40}, format);
      s.loop = c.loop;
      s.loop_start = c.loop == XmLoop::none ? 0 : 1;
      s.loop_length = c.loop == XmLoop::none ? 0 : 3;
      XmModule m = small_module();
      m.instruments.push_back(xm_instrument(s));
      ASSERT_EQ(load_bytes(xm_write(m)), 1);
      const Sample* loaded = first_sample(module);
      int scale = format == XmSampleFormat::pcm8 ? 256 : 1;  // 8-bit values sit in the high byte
      EXPECT_EQ(loaded->data[1], 20 * scale);
      EXPECT_EQ(loaded->data[4], c.guard * scale);
      // Two more values after the guard must be zero as well, whatever the loop type.
      EXPECT_EQ(loaded->data[5], 0);
      EXPECT_EQ(loaded->data[6], 0);
    }
  }
}

TEST_F(LoadTest, InstrumentFieldsAndEnvelopes) {
  struct Case {
    uint16_t fadeout, expected;
  };
  // The loaded fadeout is the stored one doubled in 16 bits: 0x0FFF gives 0x1FFE, while 0x8001
  // loses its top bit and gives 2.
  for (const Case& c : {Case{0x0FFF, 0x1FFE}, Case{0x8001, 0x0002}}) {
    XmInstrument ins = xm_instrument(sample_of({1, 2}));
    ins.fadeout = c.fadeout;
    ins.vibrato_depth = 7;
    ins.volume_envelope.points = {{0, 64}, {10, 200}, {20, 0}};  // 200 is beyond the scale
    ins.volume_envelope.on = true;
    ins.panning_envelope.points = {{0, 32}};  // one point: switched off
    ins.panning_envelope.on = true;
    XmModule m = small_module();
    m.instruments.push_back(ins);
    ASSERT_EQ(load_bytes(xm_write(m)), 1);
    const Instrument& loaded = module.instruments[0];
    EXPECT_EQ(loaded.fadeout, c.expected);
    EXPECT_EQ(loaded.vibrato_depth, 7);
    EXPECT_EQ(loaded.volume_point_count, 3);
    EXPECT_EQ(loaded.volume_type, 1);
    EXPECT_EQ(loaded.volume_envelope[1].tick, 10);
    // The value is clamped to 64, but its point keeps its tick and the envelope stays on.
    EXPECT_EQ(loaded.volume_envelope[1].value, 64);
    EXPECT_EQ(loaded.panning_type, 0);
  }
}

// An envelope has room for 12 points, so a larger count would lead its reader past the array; 13
// tests the first value over the limit.
TEST_F(LoadTest, EnvelopePointCountsAboveTwelveAreCapped) {
  XmInstrument ins = xm_instrument(sample_of({1}));
  ins.volume_envelope.stored_point_count = 200;
  ins.panning_envelope.stored_point_count = 13;
  XmModule m = small_module();
  m.instruments.push_back(ins);
  ASSERT_EQ(load_bytes(xm_write(m)), 1);
  EXPECT_EQ(module.instruments[0].volume_point_count, 12);
  EXPECT_EQ(module.instruments[0].panning_point_count, 12);
}

// The loader must advance by the size each header states. With 29, 33 or 263 bytes for the empty
// instrument, the second one loads correctly only if reading resumes exactly at its start.
TEST_F(LoadTest, InstrumentsWithoutSamplesAndShortHeaders) {
  for (uint32_t header_size : {29u, 33u, 263u}) {
    XmInstrument empty;
    empty.header_size = header_size;
    XmModule m = small_module();
    m.instruments = {empty, xm_instrument(sample_of({5, 6, 7}))};
    ASSERT_EQ(load_bytes(xm_write(m)), 1) << header_size;
    expect_sound_module();
    EXPECT_EQ(module.instruments[0].sample_count, 0u);
    ASSERT_EQ(module.instruments[1].sample_count, 1u);
    EXPECT_EQ(module.instruments[1].samples[0]->length, 3u);
    EXPECT_EQ(module.instruments[1].samples[0]->data[2], 7 * 256);
  }
}

TEST_F(LoadTest, SampleCountAndPackingLimits) {
  struct Case {
    const char* what;
    int samples;
    bool adpcm_16bit;
    int result;
    LoadFailure failure;
  };
  const Case cases[] = {
      {"16 samples", 16, false, 1, LoadFailure::ok},
      {"17 samples", 17, false, 0, LoadFailure::too_many_samples},
      {"16-bit ADPCM", 1, true, 0, LoadFailure::adpcm_16bit},
  };
  for (const Case& c : cases) {
    XmInstrument ins;
    // Each sample starts with its own number, so finding 15 in slot 15 shows that the order was
    // kept.
    for (int k = 0; k < c.samples; ++k) ins.samples.push_back(sample_of({static_cast<int16_t>(k), 1}));
    if (c.adpcm_16bit) {
      ins.samples[0].format = XmSampleFormat::adpcm;
      // The stored type forces the 16-bit flag onto a packed sample, a pairing the loader refuses.
      ins.samples[0].stored_type = 0x10;
    }
    XmModule m = small_module();
    m.instruments.push_back(ins);
    EXPECT_EQ(load_bytes(xm_write(m)), c.result) << c.what;
    EXPECT_EQ(module_load_failure, c.failure) << c.what;
    if (c.result) {
      EXPECT_EQ(module.instruments[0].samples[15]->data[0], 15 * 256);
    }
  }
}

}  // namespace

// Versions 0x0102 and 0x0103 keep the instruments first and the sample data
// last (0x0102 with 8-byte pattern headers): the same song loads into the
// same records from every layout. Earlier versions are refused.
TEST_F(LoadTest, OlderLayoutsLoadAsTheCurrentOne) {
  ASSERT_EQ(load_bytes(xm_write(layout_song(0x0104))), 1);
  // This is a copy, so later loads may overwrite the module. It begins at the song length and
  // leaves out the 64 header bytes before it, version included, which lets different versions
  // compare equal.
  const std::vector<uint8_t> expected = loaded_contents();
  struct Case {
    uint16_t version;
    LoadFailure failure;
  };
  for (const Case& c : {Case{0x0102, LoadFailure::ok}, Case{0x0103, LoadFailure::ok}, Case{0x0105, LoadFailure::ok},
                        Case{0x0101, LoadFailure::old_version}, Case{0x0100, LoadFailure::old_version},
                        Case{0x0000, LoadFailure::old_version}}) {
    SCOPED_TRACE(c.version);
    const std::vector<uint8_t> bytes = xm_write(layout_song(c.version));
    EXPECT_EQ(load_bytes(bytes), c.failure == LoadFailure::ok ? 1 : 0);
    EXPECT_EQ(module_load_failure, c.failure);
    if (c.failure != LoadFailure::ok) continue;
    expect_sound_module();
    EXPECT_TRUE(loaded_contents() == expected) << "the loads differ";
  }
}

// An older-layout file cut anywhere loads into sound records or is refused:
// samples whose data the file lacks keep no frames, those before the cut
// keep theirs.
TEST_F(LoadTest, OlderLayoutCutAnywhereStaysInsideItsData) {
  for (uint16_t version : {uint16_t{0x0102}, uint16_t{0x0103}}) {
    SCOPED_TRACE(version);
    const std::vector<uint8_t> whole = xm_write(layout_song(version));
    // Cuts begin at the full header, since anything shorter is refused for that alone. The last
    // instruments or samples are lost first as the cut moves forward.
    for (size_t cut = module_header_bytes; cut <= whole.size(); cut += 7) {
      HeapDestroy(player_heap);
      player_heap = HeapCreate(0, 0, 0);
      const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
      if (load_bytes(bytes) == 0) {
        EXPECT_NE(module_load_failure, LoadFailure::ok) << cut;
        continue;
      }
      expect_sound_module();
    }
    // Cut 10 bytes into the sample data: the first sample keeps 10 frames,
    // every later one none.
    const size_t data = whole.size() - (64 + 96 + 16 + 17 + 20);  // the data of the four samples, in order
    // The sample data ends the file in these layouts, so its start is found by counting back 213
    // bytes from the end.
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(data + 10));
    ASSERT_EQ(load_bytes(cut), 1);
    EXPECT_EQ(module.instruments[0].samples[0]->length, 10u);
    // The sample headers lie before the cut, so these records still exist, with length 0.
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(module.instruments[2].samples[k]->length, 0u) << k;
  }
}
