// pcm_compare A B FRAMES
//
// Holds two recordings of 44,100 Hz 16-bit stereo sound against each other:
// each is a WAV file (its "data" chunk is used) or raw little-endian samples.
// Leading silence is skipped in both, since a device may start late; then the
// first FRAMES frames must be equal and must not be silent. Exit status 0 when
// they match, 1 when they differ or are silent, 2 on bad usage or unreadable input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<int16_t> read_samples(const char* path, bool& ok) {
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ok = static_cast<bool>(file) || file.eof();
  size_t start = 0;
  size_t end = bytes.size();
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
      std::memcmp(bytes.data() + 8, "WAVE", 4) == 0) {
    // Walk the chunks to "data"; a chunk header is an id and a 32-bit size.
    size_t at = 12;
    ok = false;
    while (at + 8 <= bytes.size()) {
      uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | uint32_t(bytes[at + 7]) << 24;
      if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
        start = at + 8;
        end = start + size < bytes.size() ? start + size : bytes.size();
        ok = true;
        break;
      }
      at += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
  }
  std::vector<int16_t> samples((end - start) / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(bytes[start + 2 * i] | bytes[start + 2 * i + 1] << 8);
  return samples;
}

size_t first_sound(const std::vector<int16_t>& samples) {
  size_t frame = 0;
  while (2 * frame + 1 < samples.size() && samples[2 * frame] == 0 && samples[2 * frame + 1] == 0) ++frame;
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pcm_compare A B FRAMES\n");
    return 2;
  }
  bool ok_a = false, ok_b = false;
  std::vector<int16_t> a = read_samples(argv[1], ok_a);
  std::vector<int16_t> b = read_samples(argv[2], ok_b);
  long frames = std::strtol(argv[3], nullptr, 10);
  if (!ok_a || !ok_b || frames <= 0) {
    std::fprintf(stderr, "pcm_compare: cannot read %s\n", !ok_a ? argv[1] : argv[2]);
    return 2;
  }
  size_t start_a = first_sound(a), start_b = first_sound(b);
  int peak = 0;
  for (long f = 0; f < frames; ++f) {
    for (int side = 0; side < 2; ++side) {
      size_t index_a = 2 * (start_a + f) + side, index_b = 2 * (start_b + f) + side;
      if (index_a >= a.size() || index_b >= b.size()) {
        std::printf("pcm_compare: only %ld frames to compare\n", f);
        return 1;
      }
      if (a[index_a] != b[index_b]) {
        std::printf("pcm_compare: frame %ld differs (%d against %d)\n", f, a[index_a], b[index_b]);
        return 1;
      }
      peak = std::abs(a[index_a]) > peak ? std::abs(a[index_a]) : peak;
    }
  }
  std::printf("pcm_compare: %ld frames match after %zu and %zu silent frames, peak %d\n", frames, start_a,
              start_b, peak);
  return peak > 0 ? 0 : 1;
}
