// Loads XM images into the player's records as playback start does (input
// source chosen, 336-byte header read over the Module, module_load, close),
// each test on a fresh private heap, and checks what every load must give.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "player/module.h"
#include "tests/support/program_song.h"
#include "tools/xm_writer/xm_writer.h"

using namespace player;

// Opens the source of the given kind, reads the header and loads.
inline int load_from(const void* source, int32_t mode, uintptr_t second) {
  SourceReader& r = test_reader;
  input_source_select(r, mode, second);
  r.kind.source_open(r, source);
  r.kind.source_read(r, module_header(), module_header_bytes);
  int result = module_load(program_song, r);
  r.kind.source_close(r);
  return result;
}

inline int load_bytes(const std::vector<uint8_t>& bytes) { return load_from(bytes.data(), 1, bytes.size()); }

// What a loaded module promises the replay engine and the mixer.
inline void expect_sound_module() {
  ASSERT_GE(module.channel_count, 1);
  ASSERT_LE(module.channel_count, 32);
  ASSERT_LE(module.song_length, 256);
  for (int i = 0; i < module.song_length; ++i) EXPECT_LT(module.order_table[i], module.pattern_count);
  uint8_t instrument_top = static_cast<uint8_t>(module.instrument_count);
  for (int p = 0; p < module.pattern_count; ++p) {
    const Pattern& pattern = module.patterns[p];
    ASSERT_GE(pattern.row_count, 1) << "pattern " << p;
    ASSERT_NE(pattern.cells, nullptr) << "pattern " << p;
    for (int c = 0; c < pattern.row_count * module.channel_count; ++c)
      ASSERT_LE(pattern.cells[c].instrument, instrument_top) << "pattern " << p << " cell " << c;
  }
  for (int n = 0; n < instrument_top; ++n) {
    const Instrument& ins = module.instruments[n];
    ASSERT_LE(ins.sample_count, 16u);
    EXPECT_LE(ins.volume_point_count, 12);
    EXPECT_LE(ins.panning_point_count, 12);
    for (int e = 0; e < 12; ++e) {
      EXPECT_LE(ins.volume_envelope[e].value, 64);
      EXPECT_LE(ins.panning_envelope[e].value, 64);
    }
    for (uint32_t k = 0; k < 16; ++k) {
      const Sample* s = ins.samples[k];
      ASSERT_EQ(s != nullptr, k < ins.sample_count) << "instrument " << n << " slot " << k;
      if (s == nullptr) continue;
      EXPECT_LE(uint64_t{s->loop_start} + s->loop_length, s->length) << "instrument " << n << " slot " << k;
      if (s->loop_type != 0) {
        EXPECT_LT(s->loop_start, s->length);
      }
      uint32_t values = s->packing == 0xAD ? (s->length + 1) / 2 * 2 : s->length;
      if (s->length != 0 && s->loop_type == 1) {
        EXPECT_EQ(s->data[values], s->data[s->loop_start]);
      }
      if (s->length != 0 && s->loop_type == 2) {
        EXPECT_EQ(s->data[values], s->data[values - 1]);
      }
    }
  }
}

// What a load gives, as one byte string: the header fields from the song
// length on, the title, every pattern's cells and every sample's header and data.
inline std::vector<uint8_t> loaded_contents() {
  std::vector<uint8_t> out(module_header_bytes - 64 + sizeof title);
  std::memcpy(out.data(), &module.song_length, module_header_bytes - 64);
  std::memcpy(out.data() + module_header_bytes - 64, title, sizeof title);
  for (int p = 0; p < module.pattern_count; ++p) {
    const Pattern& pattern = module.patterns[p];
    const uint8_t* cells = reinterpret_cast<const uint8_t*>(pattern.cells);
    out.insert(out.end(), cells, cells + size_t{pattern.row_count} * module.channel_count * sizeof(Cell));
  }
  for (int n = 0; n < static_cast<uint8_t>(module.instrument_count); ++n)
    for (uint32_t k = 0; k < module.instruments[n].sample_count; ++k) {
      const Sample* s = module.instruments[n].samples[k];
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(s);
      out.insert(out.end(), bytes, bytes + sizeof(Sample) + (size_t{s->length} + 1) * 2);
    }
  return out;
}

class LoadTest : public ::testing::Test {
 protected:
  // A heap that a test before left (the replay tests load through
  // player_prepare and keep theirs) is released first.
  void SetUp() override {
    if (player_heap != nullptr) HeapDestroy(player_heap);
    player_heap = HeapCreate(0, 0, 0);
  }
  void TearDown() override {
    HeapDestroy(player_heap);
    player_heap = nullptr;
  }
};

// A module of one pattern of `rows` rows on `channels` channels and the given instruments.
inline XmModule small_module(uint16_t channels = 4, uint16_t rows = 4) {
  XmModule m;
  m.channels = channels;
  m.patterns.push_back(xm_pattern(rows));
  return m;
}

// An 8-bit sample of the given values, without a loop.
inline XmSample sample_of(std::vector<int16_t> values, XmSampleFormat format = XmSampleFormat::pcm8) {
  XmSample s;
  s.format = format;
  s.data = std::move(values);
  return s;
}
