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

  std::vector<uint32_t> palette;
  for (const Box& box : boxes) {
    std::array<uint64_t, 3> sum{};
    for (uint32_t c : box.colours) {
      for (int k = 0; k < 3; ++k) sum[static_cast<size_t>(k)] += static_cast<uint64_t>(channel(c, k));
    }
    const uint64_t n = box.colours.size();
    palette.push_back(rgb(static_cast<int>((sum[0] + n / 2) / n), static_cast<int>((sum[1] + n / 2) / n),
                          static_cast<int>((sum[2] + n / 2) / n)));
  }
  // A few rounds of moving each palette colour to the mean of the pixels
  // nearest to it: median cut's boxes are a good start, not the best fit.
  const auto nearest = [&palette](const std::array<int, 3>& want) {
    size_t best = 0;
    int best_distance = 1 << 30;
    for (size_t i = 0; i < palette.size(); ++i) {
      int distance = 0;
      for (int k = 0; k < 3; ++k) {
        const int d = channel(palette[i], k) - want[static_cast<size_t>(k)];
        distance += d * d;
      }
      if (distance < best_distance) {
        best_distance = distance;
        best = i;
      }
    }
    return best;
  };
  for (int round = 0; round < 12; ++round) {
    std::vector<std::array<uint64_t, 4>> sums(palette.size(), std::array<uint64_t, 4>{});
    for (uint32_t p : image.pixels) {
      if (p == keep) continue;
      const std::array<int, 3> c{channel(p, 0), channel(p, 1), channel(p, 2)};
      std::array<uint64_t, 4>& sum = sums[nearest(c)];
      for (int k = 0; k < 3; ++k) sum[static_cast<size_t>(k)] += static_cast<uint64_t>(c[static_cast<size_t>(k)]);
      ++sum[3];
    }
    for (size_t i = 0; i < palette.size(); ++i) {
      const uint64_t n = sums[i][3];
      if (n == 0) continue;
      palette[i] = rgb(static_cast<int>((sums[i][0] + n / 2) / n), static_cast<int>((sums[i][1] + n / 2) / n),
                       static_cast<int>((sums[i][2] + n / 2) / n));
    }
  }
  // Each pixel becomes its nearest palette colour, its error spread to the
  // neighbours still to come (7/16 right, 3/16 down-left, 5/16 down, 1/16
  // down-right), so that few colours still show smooth gradients. Pixels of
  // the kept colour neither take nor pass on error.
  const int w = image.width, h = image.height;
  std::vector<std::array<int, 3>> error(static_cast<size_t>(w * h), std::array<int, 3>{});
  const auto spread = [&](int x, int y, const std::array<int, 3>& e, int weight) {
    if (x < 0 || x >= w || y >= h || image.pixels[static_cast<size_t>(y * w + x)] == keep) return;
    for (int k = 0; k < 3; ++k) error[static_cast<size_t>(y * w + x)][static_cast<size_t>(k)] += e[static_cast<size_t>(k)] * weight;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t& p = image.pixels[static_cast<size_t>(y * w + x)];
      if (p == keep) continue;
      std::array<int, 3> want{};
      for (int k = 0; k < 3; ++k)
        want[static_cast<size_t>(k)] = std::clamp(channel(p, k) + error[static_cast<size_t>(y * w + x)][static_cast<size_t>(k)] / 16, 0, 255);
      const uint32_t best = palette[nearest(want)];
      std::array<int, 3> e{};
      for (int k = 0; k < 3; ++k) e[static_cast<size_t>(k)] = want[static_cast<size_t>(k)] - channel(best, k);
      p = best;
      spread(x + 1, y, e, 7);
      spread(x - 1, y + 1, e, 3);
      spread(x, y + 1, e, 5);
      spread(x + 1, y + 1, e, 1);
    }
  }
}
