// Built from the format's limits: 16-bit row and pattern counts, 255
// channels, 16-bit tempos and 32-bit sample lengths.
#include "tests/support/costly_modules.h"

namespace {

constexpr uint16_t most_rows = 65535;

}  // namespace

XmModule costly_long_pattern_cut_short() {
  XmModule m;
  m.name = "long pattern, no data";
  m.channels = 255;
  XmPattern p = xm_pattern(most_rows);
  p.raw_data = std::vector<uint8_t>{0x80};  // one empty packed cell, then the file ends
  p.stored_packed_size = 1;
  m.patterns.push_back(p);
  return m;
}

XmModule costly_empty_patterns(int patterns) {
  XmModule m;
  m.name = "empty patterns";
  m.channels = 32;
  XmPattern p = xm_pattern(most_rows);
  p.packing = XmPacking::empty;
  m.patterns.assign(static_cast<size_t>(patterns), p);
  m.orders = {0, 1, 0};
  return m;
}

XmModule costly_fast_tempo() {
  XmModule m;
  m.name = "fast tempo";
  m.channels = 32;
  m.speed = 1;
  m.bpm = 65535;
  XmSample s = xm_square_sample(16, 100);
  m.instruments.push_back(xm_instrument(s));
  XmPattern p = xm_pattern(4);
  for (int row = 0; row < p.rows; ++row)
    for (int channel = 0; channel < m.channels; ++channel) p.set(row, channel, xm_cell(row % 2 ? "C-5" : "C-4", 1));
  m.patterns.push_back(p);
  return m;
}

XmModule costly_cut_inside_a_huge_pattern(int patterns_after) {
  XmModule m;
  m.name = "cut inside a pattern";
  m.channels = 32;
  XmPattern p = xm_pattern(most_rows);
  for (int channel = 0; channel < 4; ++channel) p.set(0, channel, xm_cell("C-4", 1));
  m.patterns.push_back(p);
  XmPattern after = xm_pattern(most_rows);
  after.packing = XmPacking::empty;  // only its header: the file is cut before it anyway
  m.patterns.resize(1 + static_cast<size_t>(patterns_after), after);
  XmSample s = xm_sine_sample(32, 100);
  s.stored_length_bytes = 0xFFFFFFFFu;
  m.instruments.assign(3, xm_instrument(s));
  m.truncate_to = 336 + 9 + 4 * 3;  // the header, the first pattern's header and four cells
  return m;
}
