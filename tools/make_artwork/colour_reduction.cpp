// Median cut: split the box of colours with the widest channel range at its
// median until there are enough boxes; each box becomes its mean colour.
#include <algorithm>
#include <array>
#include <map>

#include "artwork.h"

namespace {

int channel(uint32_t c, int k) { return static_cast<int>(c >> (16 - 8 * k) & 0xFF); }

struct Box {
  std::vector<uint32_t> colours;  // distinct colours, each once per pixel using it
  int widest = 0;
  int range = 0;

  void measure() {
    range = -1;
    for (int k = 0; k < 3; ++k) {
      int lo = 255, hi = 0;
      for (uint32_t c : colours) {
        lo = std::min(lo, channel(c, k));
        hi = std::max(hi, channel(c, k));
      }
      if (hi - lo > range) {
        range = hi - lo;
        widest = k;
      }
    }
  }
};

}  // namespace

void reduce_colours(Image& image, int colours, uint32_t keep) {
  std::vector<Box> boxes(1);
  for (uint32_t p : image.pixels) {
    if (p != keep) boxes[0].colours.push_back(p);
  }
  if (boxes[0].colours.empty()) return;
  boxes[0].measure();
  while (static_cast<int>(boxes.size()) < colours) {
    auto widest = std::max_element(boxes.begin(), boxes.end(),
                                   [](const Box& a, const Box& b) { return a.range < b.range; });
    if (widest->range <= 0) break;
    Box& box = *widest;
    const int k = box.widest;
    std::sort(box.colours.begin(), box.colours.end(),
              [k](uint32_t a, uint32_t b) { return channel(a, k) < channel(b, k); });
    Box upper;
    const auto middle = box.colours.begin() + static_cast<std::ptrdiff_t>(box.colours.size() / 2);
    upper.colours.assign(middle, box.colours.end());
    box.colours.erase(middle, box.colours.end());
    box.measure();
    upper.measure();
    boxes.push_back(std::move(upper));
  }

  std::map<uint32_t, uint32_t> replacement;
  for (const Box& box : boxes) {
    std::array<uint64_t, 3> sum{};
    for (uint32_t c : box.colours) {
      for (int k = 0; k < 3; ++k) sum[static_cast<size_t>(k)] += static_cast<uint64_t>(channel(c, k));
    }
    const uint64_t n = box.colours.size();
    const uint32_t mean = rgb(static_cast<int>((sum[0] + n / 2) / n), static_cast<int>((sum[1] + n / 2) / n),
                              static_cast<int>((sum[2] + n / 2) / n));
    for (uint32_t c : box.colours) replacement[c] = mean;
  }
  for (uint32_t& p : image.pixels) {
    if (p != keep) p = replacement[p];
  }
}
