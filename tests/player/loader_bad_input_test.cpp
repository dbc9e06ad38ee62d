// Damaged and hostile files: refused with a reason, or loaded into records
// that stay inside their data.
#include <algorithm>
#include <cstring>

#include "tests/player/load_fixture.h"
#include "tests/support/costly_modules.h"

namespace {

XmModule module_with_sample(std::vector<int16_t> values) {
  XmModule m = small_module();
  m.instruments.push_back(xm_instrument(sample_of(std::move(values))));
  return m;
}

TEST_F(LoadTest, RefusedFilesNameTheirReason) {
  struct Case {
    const char* what;
    void (*damage)(XmModule&);
    LoadFailure failure;
  };
  const Case cases[] = {
      {"not XM", [](XmModule& m) { m.id_text = "Extra Module:    "; }, LoadFailure::not_xm},
      {"version 1.01", [](XmModule& m) { m.version = 0x0101; }, LoadFailure::old_version},
      {"no channels", [](XmModule& m) { m.channels = 0; }, LoadFailure::no_channels},
      {"256 channels", [](XmModule& m) { m.channels = 256; }, LoadFailure::too_many_channels},
      {"header size wraps the position", [](XmModule& m) { m.stored_header_size = 0xFFFFFFF0u; },
       LoadFailure::bad_header_size},
      {"header size far past the end", [](XmModule& m) { m.stored_header_size = 0x00100000u; },
       LoadFailure::bad_header_size},
      {"instrument header size before its start",
       [](XmModule& m) { m.instruments[0].stored_header_size = 0xFFFFFF8Fu; }, LoadFailure::bad_header_size},
      {"instrument header size far past the end",
       [](XmModule& m) { m.instruments[0].stored_header_size = 0x7FFFFFF0u; }, LoadFailure::bad_header_size},
      {"shorter than its header", [](XmModule& m) { m.truncate_to = 335; }, LoadFailure::short_header},
  };
  for (const Case& c : cases) {
    XmModule m = module_with_sample({1, 2, 3});
    c.damage(m);
    EXPECT_EQ(load_bytes(xm_write(m)), 0) << c.what;
    EXPECT_EQ(module_load_failure, c.failure) << c.what;
    EXPECT_NE(std::strlen(load_failure_text(c.failure)), 0u);
  }
}

TEST_F(LoadTest, FailedLoadOnFullHeapReportsMemory) {
  HeapDestroy(player_heap);
  player_heap = HeapCreate(0, 0, 4096);  // a fixed heap too small for the sample
  XmModule m = module_with_sample(std::vector<int16_t>(8000, 1));
  EXPECT_EQ(load_bytes(xm_write(m)), 0);
  EXPECT_EQ(module_load_failure, LoadFailure::out_of_memory);
}

TEST_F(LoadTest, MemoryReaderNeverPassesTheEndOfItsBlock) {
  const uint8_t block[6] = {1, 2, 3, 4, 5, 6};
  SourceReader& r = test_reader;
  input_source_select(r, 1, 4);  // only the first four bytes belong to the source
  r.kind.source_open(r, block);
  uint8_t got[8];
  std::memset(got, 0xEE, sizeof got);
  r.kind.source_read(r, got, 3);
  r.kind.source_read(r, got + 3, 5);  // one byte left: the rest reads as zeros
  EXPECT_EQ(std::vector<uint8_t>(got, got + 8), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
  EXPECT_EQ(r.memory.position, 4u);
  r.kind.source_read(r, got, 2);
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(r.kind.source_reach(r, 100), 4u);
  r.kind.source_seek(r, 100);
  EXPECT_EQ(r.memory.position, 4u);
  r.kind.source_seek(r, 3);
  EXPECT_EQ(r.memory.position, 3u);
}

TEST_F(LoadTest, FileCutInsideTheLastInstrumentsLoads) {
  XmModule m = small_module();
  for (int16_t v : {10, 20, 30}) m.instruments.push_back(xm_instrument(sample_of({v, v, v, v})));
  std::vector<uint8_t> whole = xm_write(m);
  // Cut inside the second instrument's header, then inside its sample data.
  size_t instrument_bytes = 263 + 40 + 4;
  size_t second = whole.size() - 2 * instrument_bytes;
  for (size_t cut : {second + 100, second + 263 + 40 + 2}) {
    std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
    ASSERT_EQ(load_bytes(bytes), 1) << cut;
    expect_sound_module();
    EXPECT_EQ(module.instruments[0].samples[0]->data[3], 10 * 256);
    EXPECT_EQ(module.instruments[2].sample_count, 0u);  // read as zeros
  }
  // Cut inside the data: the sample keeps only the frames the file holds.
  EXPECT_EQ(module.instruments[1].samples[0]->length, 2u);
  EXPECT_EQ(module.instruments[1].samples[0]->data[1], 20 * 256);
}

TEST_F(LoadTest, HugeSampleLengthInShortFileIsCutToTheData) {
  XmSample s = sample_of({1, 2, 3});
  s.stored_length_bytes = 0xFFFFFFF0u;
  s.loop = XmLoop::forward;
  s.stored_loop_start_bytes = 1;
  s.stored_loop_length_bytes = 0x7FFFFFFFu;
  XmModule m = small_module();
  m.instruments.push_back(xm_instrument(s));
  ASSERT_EQ(load_bytes(xm_write(m)), 1);
  expect_sound_module();
  const Sample* loaded = module.instruments[0].samples[0];
  EXPECT_EQ(loaded->length, 3u);
  EXPECT_EQ(loaded->loop_start, 1u);
  EXPECT_EQ(loaded->loop_length, 2u);
  EXPECT_EQ(loaded->data[3], 2 * 256);  // guard from inside the data
}

TEST_F(LoadTest, SongLengthAbove256StaysInTheOrderTable) {
  XmModule m = small_module();
  m.orders.assign(256, 0);
  m.stored_song_length = 0xFFFF;
  ASSERT_EQ(load_bytes(xm_write(m)), 1);
  EXPECT_EQ(module.song_length, 256);
  EXPECT_EQ(module.pattern_count, 1);
  expect_sound_module();
}

TEST_F(LoadTest, ChannelsBeyondThirtyTwoAreSkipped) {
  XmModule m = small_module(40, 2);
  for (int row = 0; row < 2; ++row)
    for (int ch = 0; ch < 40; ++ch) m.patterns[0].set(row, ch, xm_cell("C-4", 0, 0x10 + ch));
  m.patterns.push_back(xm_pattern(1));
  m.patterns[1].set(0, 31, xm_cell("E-4"));
  m.orders = {0, 1};
  ASSERT_EQ(load_bytes(xm_write(m)), 1);
  expect_sound_module();
  EXPECT_EQ(module.channel_count, 32);
  const Cell* cells = module.patterns[0].cells;
  EXPECT_EQ(cells[31].volume, 0x10 + 31);
  EXPECT_EQ(cells[32].volume, 0x10);  // row 1, channel 0: channels 32..39 of row 0 were dropped
  EXPECT_EQ(module.patterns[1].cells[31].note, xm_note("E-4"));
}

TEST_F(LoadTest, PatternOfNoRowsBecomesOneEmptyRow) {
  XmModule m = small_module(2, 0);
  m.patterns[0].raw_data = std::vector<uint8_t>{};
  m.patterns[0].stored_packed_size = 5;  // claims data, yet no row can hold it
  m.patterns.push_back(xm_pattern(1));
  m.patterns[1].set(0, 1, xm_cell("G-4"));
  m.orders = {0, 1};
  ASSERT_EQ(load_bytes(xm_write(m)), 1);
  expect_sound_module();
  EXPECT_EQ(module.patterns[0].row_count, 1);
  EXPECT_EQ(module.patterns[0].cells[1].note, 0);
  EXPECT_EQ(module.patterns[1].cells[1].note, xm_note("G-4"));
}

}  // namespace

// What a load costs: reads from the source and heap memory. The source's
// reads are counted through its table; the heap is given a fixed size.
int source_reads;
void (*counted_read)(SourceReader&, void*, uint32_t);
void counting_read(SourceReader& reader, void* destination, uint32_t count) {
  ++source_reads;
  counted_read(reader, destination, count);
}

int load_counting_reads(const std::vector<uint8_t>& bytes) {
  SourceReader& r = test_reader;
  input_source_select(r, 1, bytes.size());
  counted_read = r.kind.source_read;
  r.kind.source_read = counting_read;
  source_reads = 0;
  r.kind.source_open(r, bytes.data());
  r.kind.source_read(r, module_header(), module_header_bytes);
  return module_load(program_song, r);
}

XmModule older_layout(XmModule m) {
  m.version = 0x0103;
  return m;
}

// Files that claim millions of cells or thousands of patterns they do not
// hold load on a heap of 64 MB, with at most one source read per byte of the
// file; patterns without data share one block of empty cells.
TEST_F(LoadTest, CostIsBoundedByWhatTheFileHolds) {
  constexpr size_t heap_limit = size_t{64} << 20;
  struct Case {
    const char* what;
    XmModule module;
    size_t file_bytes;   // the size of the fixture, as a check on the writer
    uint16_t later_rows;  // of the patterns after the first: headers after the cut read as zeros, one row
  };
  const Case cases[] = {
      {"long pattern cut short", costly_long_pattern_cut_short(), 346, 0},
      {"65535 empty patterns", costly_empty_patterns(65535), 336 + 65535 * 9, 65535},
      {"65535 empty patterns, instruments first", older_layout(costly_empty_patterns(65535)), 336 + 65535 * 9, 65535},
      {"cut inside a huge pattern", costly_cut_inside_a_huge_pattern(4000), 336 + 9 + 12, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = xm_write(c.module);
    EXPECT_EQ(bytes.size(), c.file_bytes);
    HeapDestroy(player_heap);
    player_heap = HeapCreate(0, 0, heap_limit);
    ASSERT_EQ(load_counting_reads(bytes), 1) << load_failure_text(module_load_failure);
    EXPECT_LE(static_cast<size_t>(source_reads), bytes.size());
    const Cell* shared = nullptr;
    size_t shared_rows = 0;
    for (int p = 0; p < module.pattern_count; ++p) {
      const Pattern& pattern = module.patterns[p];
      ASSERT_EQ(pattern.row_count, p == 0 ? 65535 : c.later_rows) << "pattern " << p;
      if (p == 0 && c.module.patterns[0].packing != XmPacking::empty) continue;
      if (shared == nullptr) shared = pattern.cells;
      ASSERT_EQ(pattern.cells, shared) << "pattern " << p << " has a block of its own";
      shared_rows = std::max<size_t>(shared_rows, pattern.row_count);
    }
    const Cell empty{};
    for (size_t i = 0; i < shared_rows * module.channel_count; ++i) ASSERT_EQ(std::memcmp(&shared[i], &empty, 5), 0);
  }
  // The cut pattern keeps the cells that the file holds; the instruments
  // after the cut read as zeros.
  EXPECT_EQ(module.patterns[0].cells[3].note, xm_note("C-4"));
  EXPECT_EQ(module.patterns[0].cells[4].note, 0);
  EXPECT_EQ(module.instruments[0].sample_count, 0u);
}
