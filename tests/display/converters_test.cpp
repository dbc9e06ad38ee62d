// The line converters: every form of every converter against the pixel
// formulas of the format table, the formulas themselves on telling pixels,
// and the choice of converter by pixel format.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/converter_forms.h"

namespace {

uint32_t red(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t green(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t blue(uint32_t p) { return p & 0xFF; }

// One destination format: its bytes per pixel and, written from the format
// table, the value stored for a source pixel (low byte first).
struct Format {
  const char* name;
  ConverterFormat index;
  LineConverter published;
  int bytes;
  uint32_t (*value)(uint32_t);
};

const Format formats[] = {
    {"copy32", ConverterFormat::copy32, display_convert_copy32, 4, [](uint32_t p) { return p; }},
    {"swap32", ConverterFormat::swap32, display_convert_swap32, 4,
     [](uint32_t p) { return blue(p) * 65536 + green(p) * 256 + red(p); }},
    {"rgb24", ConverterFormat::rgb24, display_convert_rgb24, 3,
     [](uint32_t p) { return blue(p) | green(p) << 8 | red(p) << 16; }},
    {"bgr24", ConverterFormat::bgr24, display_convert_bgr24, 3,
     [](uint32_t p) { return red(p) | green(p) << 8 | blue(p) << 16; }},
    {"rgb565", ConverterFormat::rgb565, display_convert_rgb565, 2,
     [](uint32_t p) { return (red(p) >> 3) << 11 | (green(p) >> 2) << 5 | (blue(p) >> 3); }},
    {"bgr565", ConverterFormat::bgr565, display_convert_bgr565, 2,
     [](uint32_t p) { return (blue(p) >> 3) << 11 | (green(p) >> 2) << 5 | (red(p) >> 3); }},
    {"rgb555", ConverterFormat::rgb555, display_convert_rgb555, 2,
     [](uint32_t p) { return (red(p) >> 3) << 10 | (green(p) >> 3) << 5 | (blue(p) >> 3); }},
    {"bgr555", ConverterFormat::bgr555, display_convert_bgr555, 2,
     [](uint32_t p) { return (blue(p) >> 3) << 10 | (green(p) >> 3) << 5 | (red(p) >> 3); }},
};

constexpr int widest_line = 640;  // the intro's line
constexpr uint8_t guard = 0xA5;   // fills the destination around the line

// Source pixels that end where an unreadable page begins, so that a form
// reading past its count faults.
class GuardedSource {
 public:
  GuardedSource() {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    readable_ = (widest_line * 4 + page_ - 1) / page_ * page_;
    base_ = static_cast<uint8_t*>(
        mmap(nullptr, readable_ + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(base_, MAP_FAILED);
    mprotect(base_ + readable_, page_, PROT_NONE);
    // Every bit random, 24-31 included.
    std::mt19937 random(20261222);
    auto* pixels = reinterpret_cast<uint32_t*>(base_);
    for (size_t i = 0; i < readable_ / 4; ++i) pixels[i] = static_cast<uint32_t>(random());
  }
  ~GuardedSource() { munmap(base_, readable_ + page_); }
  // `count` pixels that end `slack` pixels before the unreadable page.
  const uint32_t* line(int count, int slack) const {
    return reinterpret_cast<const uint32_t*>(base_ + readable_) - slack - (count > 0 ? count : 0);
  }

 private:
  size_t page_ = 0, readable_ = 0;
  uint8_t* base_ = nullptr;
};

// Index of the first byte where the destination differs from the formula
// (guard bytes before and after the line included), or -1.
int first_wrong_byte(const Format& format, LineConverter convert, const uint32_t* source, int count, int offset) {
  std::vector<uint8_t> out(widest_line * 4 + 64, guard), expected(out);
  convert(source, out.data() + offset, count);
  for (int i = 0; i < count; ++i) {
    for (int b = 0; b < format.bytes; ++b) {
      expected[offset + i * format.bytes + b] = static_cast<uint8_t>(format.value(source[i]) >> (8 * b));
    }
  }
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != expected[i]) return static_cast<int>(i);
  }
  return -1;
}

// Every form this processor runs (and the published name), every count from
// -1 to 70 and the full line, the source at four alignments against the
// vector width, the destination at byte offsets that break every alignment.
TEST(LineConverters, EveryFormMatchesTheFormulaForEveryCountAndAlignment) {
  const GuardedSource source;
  std::vector<int> counts{-1};
  for (int count = 0; count <= 70; ++count) counts.push_back(count);
  counts.push_back(widest_line);
  for (const Format& format : formats) {
    std::vector<std::pair<std::string, LineConverter>> forms{{"published", format.published}};
    for (const ConverterFormSet* set : converter_form_sets()) forms.emplace_back(set->name, form_of(set->forms, format.index));
    for (const auto& [form, convert] : forms) {
      for (int count : counts) {
        for (int slack : {0, 1, 2, 3}) {
          for (int offset : {0, 1, 2, 3, 7, 17, 33}) {
            ASSERT_EQ(first_wrong_byte(format, convert, source.line(count, slack), count, offset), -1)
                << format.name << " " << form << " count " << count << " slack " << slack << " offset " << offset;
          }
        }
      }
    }
  }
}

// Telling pixels, with the bytes each format stores for them.
struct TellingPixel {
  ConverterFormat format;
  uint32_t pixel;
  std::vector<uint8_t> bytes;
};

const TellingPixel telling_pixels[] = {
    {ConverterFormat::copy32, 0xAB123456, {0x56, 0x34, 0x12, 0xAB}},  // the plain copy keeps bits 24-31
    {ConverterFormat::swap32, 0xAB123456, {0x12, 0x34, 0x56, 0x00}},  // red and blue exchanged, top byte zero
    {ConverterFormat::rgb24, 0xAB123456, {0x56, 0x34, 0x12}},         // B, G, R
    {ConverterFormat::bgr24, 0xAB123456, {0x12, 0x34, 0x56}},         // R, G, B
    {ConverterFormat::rgb565, 0xFFFFFFFF, {0xFF, 0xFF}},
    {ConverterFormat::bgr565, 0x00FFFFFF, {0xFF, 0xFF}},
    {ConverterFormat::rgb555, 0xFFFFFFFF, {0xFF, 0x7F}},  // bit 15 zero
    {ConverterFormat::bgr555, 0x00FFFFFF, {0xFF, 0x7F}},
    {ConverterFormat::rgb565, 0x00FF0000, {0x00, 0xF8}},  // red high
    {ConverterFormat::rgb565, 0x000000FF, {0x1F, 0x00}},
    {ConverterFormat::rgb565, 0x0000FF00, {0xE0, 0x07}},
    {ConverterFormat::bgr565, 0x00FF0000, {0x1F, 0x00}},  // red low
    {ConverterFormat::bgr565, 0x000000FF, {0x00, 0xF8}},
    {ConverterFormat::rgb555, 0x00FF0000, {0x00, 0x7C}},
    {ConverterFormat::rgb555, 0x000000FF, {0x1F, 0x00}},
    {ConverterFormat::rgb555, 0x0000FF00, {0xE0, 0x03}},
    {ConverterFormat::bgr555, 0x00FF0000, {0x1F, 0x00}},  // red in bits 0-4
    {ConverterFormat::bgr555, 0x000000FF, {0x00, 0x7C}},  // blue in bits 10-14
    // The lowest bit that survives of each channel: 565 keeps G bit 2, 555 drops it.
    {ConverterFormat::rgb565, 0xFF080408, {0x21, 0x08}},
    {ConverterFormat::bgr565, 0xFF080408, {0x21, 0x08}},
    {ConverterFormat::rgb555, 0xFF080408, {0x01, 0x04}},
    {ConverterFormat::bgr555, 0xFF080408, {0x01, 0x04}},
    {ConverterFormat::rgb565, 0x00070307, {0x00, 0x00}},
};

TEST(LineConverters, TellingPixelsGiveTheBytesOfTheFormatTable) {
  for (const TellingPixel& telling : telling_pixels) {
    for (const ConverterFormSet* set : converter_form_sets()) {
      // Within a full line too, so that the packed steps see the pixel.
      const std::vector<uint32_t> line(widest_line, telling.pixel);
      std::vector<uint8_t> out(widest_line * telling.bytes.size());
      form_of(set->forms, telling.format)(line.data(), out.data(), widest_line);
      for (size_t i = 0; i < out.size(); i += telling.bytes.size()) {
        ASSERT_EQ(std::vector<uint8_t>(out.begin() + i, out.begin() + i + telling.bytes.size()), telling.bytes)
            << formats[static_cast<int>(telling.format)].name << " " << set->name << " pixel " << std::hex << telling.pixel
            << std::dec << " at byte " << i;
      }
    }
  }
}

// A surface format offered to the choice, and whether a converter must be
// given for it. What an accepted converter stores is derived from the masks
// alone, so a row that hands the wrong converter to a format is caught.
struct Choice {
  uint32_t bits, red_mask, green_mask, blue_mask;
  bool accepted;
};

const Choice choices[] = {
    {32, 0x00FF0000, 0x0000FF00, 0x000000FF, true},
    {32, 0x000000FF, 0x0000FF00, 0x00FF0000, true},
    {24, 0x00FF0000, 0x0000FF00, 0x000000FF, true},
    {24, 0x000000FF, 0x0000FF00, 0x00FF0000, true},
    {16, 0xF800, 0x07E0, 0x001F, true},
    {16, 0x001F, 0x07E0, 0xF800, true},
    {16, 0x7C00, 0x03E0, 0x001F, true},
    {16, 0x001F, 0x03E0, 0x7C00, true},
    {8, 0, 0, 0, false},                                  // palette
    {8, 0xE0, 0x1C, 0x03, false},                         // 3-3-2
    {16, 0x0F00, 0x00F0, 0x000F, false},                  // 4-4-4
    {16, 0xF800, 0x03E0, 0x001F, false},                  // mixed 565 and 555
    {16, 0x7C00, 0x07E0, 0x001F, false},
    {15, 0x7C00, 0x03E0, 0x001F, false},                  // 555 reported as 15 bits
    {32, 0xFF000000, 0x00FF0000, 0x0000FF00, false},      // channels in the top three bytes
    {32, 0x3FF00000, 0x000FFC00, 0x000003FF, false},      // 10-10-10
    {32, 0x0000FF00, 0x00FF0000, 0x000000FF, false},      // red and green exchanged
    {24, 0xF800, 0x07E0, 0x001F, false},                  // 16-bit masks at 24 bits
    {16, 0x00FF0000, 0x0000FF00, 0x000000FF, false},      // 32-bit masks at 16 bits
    {0, 0, 0, 0, false},
};

// The top bits of an 8-bit channel, placed where its mask says.
uint32_t place(uint32_t channel, uint32_t mask) {
  return (channel >> (8 - std::popcount(mask))) << std::countr_zero(mask);
}

TEST(LineConverters, ChoiceNeedsExactlyATableRowAndItsConverterFillsTheMasks) {
  const uint32_t pixels[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456, 0x00FEDCBA, 0x00808080};
  for (const Choice& c : choices) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits " << std::hex << c.red_mask << " " << c.green_mask
                                    << " " << c.blue_mask);
    LineConverter chosen = display_choose_converter(c.bits, c.red_mask, c.green_mask, c.blue_mask);
    ASSERT_EQ(chosen != nullptr, c.accepted);
    if (chosen == nullptr) continue;
    const size_t bytes = c.bits / 8;
    std::vector<uint8_t> out(std::size(pixels) * bytes);
    chosen(pixels, out.data(), static_cast<int32_t>(std::size(pixels)));
    for (size_t i = 0; i < std::size(pixels); ++i) {
      const uint32_t p = pixels[i];
      const uint32_t value = place(red(p), c.red_mask) | place(green(p), c.green_mask) | place(blue(p), c.blue_mask);
      for (size_t b = 0; b < bytes; ++b) {
        EXPECT_EQ(out[i * bytes + b], static_cast<uint8_t>(value >> (8 * b)))
            << "pixel " << std::hex << p << " byte " << std::dec << b;
      }
    }
  }
}

}  // namespace
