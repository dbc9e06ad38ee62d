// The scroll text in the 16 x 16 bitmap font, riding below the logo.
//
// The drawing rule, pixel by pixel: the characters are taken left to right,
// and within a character column by column and row by row. Every lit glyph
// pixel at a drawn column X (2 .. 638) and row r first paints its shadow at
// column X + 1, row y0 + r + 1, then itself at column X, row y0 + r, in the
// colour of its row. Because the shadow of column X lands on column X + 1,
// which is painted later, a lit pixel always ends up above a shadow.
//
// This file draws the same picture a row at a time, on bit sets of the
// Frame's columns: bit X + 64 of lit_rows[r] is set when a lit glyph pixel of
// row r falls on a drawn column X. Row y0 + R of the Frame then holds the
// glyph colour where lit_rows[R] is set, else the shadow where lit_rows[R - 1]
// is set one column to the left, else what was there before. Only the
// characters that reach a drawn column touch the sets; the others would have
// been clipped entirely.
#include <array>
#include <cstddef>
#include <cstring>

#include "intro/intro.h"

namespace intro {

const char scroll_text[scroll_text_length] = {
#include "scroll_text.inc"
};

int32_t scroll_x = frame_width;

namespace {

constexpr int32_t glyph_count = 42;
constexpr int32_t glyph_size = 16;
constexpr int32_t empty_glyph = 41;
constexpr uint32_t shadow_colour = 0x485868;  // red 0x48, green 0x58, blue 0x68
constexpr int32_t first_column = 2;           // drawn glyph columns: 2 .. 638
constexpr int32_t last_column = 638;

// Bit sets of columns X = -64 .. 703: bit X + 64 of word (X + 64) / 64. The
// margin keeps every part of a character that reaches a drawn column
// (left edge -13 .. 638) inside the set.
constexpr int32_t bit_offset = 64;
constexpr int32_t set_words = 12;
using ColumnSet = std::array<uint64_t, set_words>;

// The drawn columns 2 .. 638 as a set.
constexpr ColumnSet drawn_columns = [] {
  ColumnSet set{};
  for (int32_t x = first_column; x <= last_column; ++x) {
    set[static_cast<std::size_t>((x + bit_offset) / 64)] |= uint64_t{1} << ((x + bit_offset) % 64);
  }
  return set;
}();

// Characters to glyphs, indexed by the byte; bytes compare as signed, so
// 128 .. 255 (negative) are no letter, digit or mark.
constexpr std::array<uint8_t, 256> glyph_of_byte = [] {
  std::array<uint8_t, 256> table{};
  for (int32_t b = 0; b < 256; ++b) {
    const int32_t c = b < 128 ? b : b - 256;
    int32_t g = empty_glyph;
    if (c >= 'a' && c <= 'z') g = c - 'a';
    if (c >= '0' && c <= '9') g = c - '0' + 31;
    if (c == ':') g = 26;
    if (c == '-') g = 27;
    if (c == '.') g = 28;
    if (c == '*') g = 29;
    if (c == '!') g = 30;
    table[static_cast<std::size_t>(b)] = static_cast<uint8_t>(g);
  }
  return table;
}();

// A font pixel is lit when red, green and blue are all non-zero: adding 0x7F
// to the low seven bits of each channel sets its top bit unless it is zero.
// The result is bit `bit` when lit, else 0.
inline uint32_t lit(uint32_t p, uint32_t bit) {
  const uint32_t nonzero = ((p & 0x7F7F7F) + 0x7F7F7F) | p;
  return (nonzero & 0x808080) == 0x808080 ? bit : 0;
}

// Per glyph row, bit c set when glyph column c is lit; taken from the font
// for the glyphs this frame shows.
uint16_t glyph_rows[glyph_count][glyph_size];
bool glyph_read[glyph_count];
ColumnSet lit_rows[glyph_size];

const uint16_t* rows_of_glyph(int32_t g) {
  uint16_t* rows = glyph_rows[g];
  if (!glyph_read[g]) {
    glyph_read[g] = true;
    for (int32_t r = 0; r < glyph_size; ++r) {
      const uint32_t* in = font_picture.pixels + r * font_picture.width + glyph_size * g;
      uint32_t bits = 0;
      for (int32_t c = 0; c < glyph_size; ++c) bits |= lit(in[c], 1u << c);
      rows[r] = static_cast<uint16_t>(bits);
    }
  }
  return rows;
}

// lanes[n][j]: all ones where bit j of the nibble n is set, so that four
// columns of a set turn into four pixel masks at once.
constexpr std::array<std::array<uint32_t, 4>, 16> lanes = [] {
  std::array<std::array<uint32_t, 4>, 16> table{};
  for (std::size_t n = 0; n < 16; ++n) {
    for (std::size_t j = 0; j < 4; ++j) table[n][j] = (n >> j & 1) != 0 ? ~0u : 0u;
  }
  return table;
}();

// Row `row` of the Frame takes `colour` where `glyph` is set and the shadow
// where `shadow` is set (the two never overlap), eight columns at a time.
void paint_row(uint32_t* row, const ColumnSet& glyph, const ColumnSet& shadow, uint32_t colour) {
  for (int32_t k = 1; k < set_words - 1; ++k) {  // words 0 and 11 hold only undrawn columns
    const uint64_t g = glyph[static_cast<std::size_t>(k)], s = shadow[static_cast<std::size_t>(k)];
    if ((g | s) == 0) continue;
    for (int32_t q = 0; q < 8; ++q) {
      const uint64_t gb = g >> (8 * q) & 0xFF, sb = s >> (8 * q) & 0xFF;  // eight columns each
      if ((gb | sb) == 0) continue;
      uint32_t* out = row + 64 * k - bit_offset + 8 * q;
      for (std::size_t at = 0; at < 8; at += 4) {
        const std::array<uint32_t, 4>& gm = lanes[gb >> at & 0xF];
        const std::array<uint32_t, 4>& sm = lanes[sb >> at & 0xF];
        std::array<uint32_t, 4> pixels;
        std::memcpy(pixels.data(), out + at, sizeof pixels);
        for (std::size_t j = 0; j < 4; ++j) {
          pixels[j] = (pixels[j] & ~(gm[j] | sm[j])) | (gm[j] & colour) | (sm[j] & shadow_colour);
        }
        std::memcpy(out + at, pixels.data(), sizeof pixels);
      }
    }
  }
}

}  // namespace

int32_t intro_glyph_index(char character) {
  return glyph_of_byte[static_cast<uint8_t>(character)];
}

void intro_draw_scroller(int32_t w) {
  const int32_t y0 = fast_wave[w];  // the row just below the logo
  std::memset(glyph_read, 0, sizeof glyph_read);
  std::memset(lit_rows, 0, sizeof lit_rows);

  // Characters whose columns scroll_x + 16i .. + 15 reach 2 .. 638.
  for (int32_t i = 0; i < scroll_text_length; ++i) {
    const int32_t left = scroll_x + glyph_size * i;
    if (left + glyph_size - 1 < first_column) continue;
    if (left > last_column) break;
    const uint16_t* rows = rows_of_glyph(intro_glyph_index(scroll_text[i]));
    const int32_t bit = left + bit_offset;  // 51 .. 702
    const std::size_t word = static_cast<std::size_t>(bit / 64);
    const int32_t shift = bit % 64;
    for (int32_t r = 0; r < glyph_size; ++r) {
      const uint64_t bits = rows[r];
      lit_rows[r][word] |= bits << shift;
      if (shift > 64 - glyph_size) lit_rows[r][word + 1] |= bits >> (64 - shift);
    }
  }
  for (ColumnSet& set : lit_rows) {
    for (int32_t k = 0; k < set_words; ++k) set[static_cast<std::size_t>(k)] &= drawn_columns[static_cast<std::size_t>(k)];
  }

  // Row y0 + R: glyph pixels of row R, shadows of row R - 1 where no glyph is.
  for (int32_t r = 0; r <= glyph_size; ++r) {
    ColumnSet glyph{}, shadow{};
    if (r < glyph_size) glyph = lit_rows[r];
    if (r > 0) {
      const ColumnSet& above = lit_rows[r - 1];
      for (std::size_t k = 1; k < set_words; ++k) {  // one column to the right
        shadow[k] = ((above[k] << 1) | (above[k - 1] >> 63)) & ~glyph[k];
      }
    }
    // 2 y0 + 8 r: eight colour_cycle entries per glyph row, sliding as the text bobs.
    paint_row(frame + (y0 + r) * frame_width, glyph, shadow, colour_cycle[(2 * y0 + 8 * r) % colour_cycle_length]);
  }
}

void intro_advance_scroll() {
  const int32_t old = scroll_x;
  scroll_x -= 2;
  if (old + glyph_size * scroll_text_length < 0) scroll_x = frame_width;  // the text has left the screen
}

}  // namespace intro
