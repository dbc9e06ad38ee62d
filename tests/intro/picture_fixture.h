// Helpers shared by the picture tests: a Frame filled with a marker colour
// and small stand-in pictures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "intro/intro.h"

using namespace intro;

// A colour no effect draws: pixels that keep it were not touched.
constexpr uint32_t untouched = 0x00ABCDEF;

inline uint32_t frame_at(int32_t x, int32_t y) { return frame[y * frame_width + x]; }

// Pixels of a Picture owned by the test, restored to the program's own on exit.
class PictureFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fill(std::begin(frame), std::end(frame), untouched);
    saved_logo_ = logo_picture;
    saved_font_ = font_picture;
    saved_caption_ = caption_picture;
  }
  void TearDown() override {
    logo_picture = saved_logo_;
    font_picture = saved_font_;
    caption_picture = saved_caption_;
  }

  // Points `picture` at test pixels of its own size, all `fill`.
  std::vector<uint32_t>& use_pixels(Picture& picture, std::vector<uint32_t>& pixels, uint32_t fill) {
    pixels.assign(static_cast<size_t>(picture.width * picture.height), fill);
    picture.pixels = pixels.data();
    return pixels;
  }

 private:
  Picture saved_logo_{}, saved_font_{}, saved_caption_{};
};
