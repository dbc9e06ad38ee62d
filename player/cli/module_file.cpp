// What a module file says about itself beyond what the player keeps: its
// format version, the names of its samples, and how many
// bytes its own sizes promise against how many it has. The file's blocks are
// stepped over by their stored sizes, as the loader steps over them.
#include "player/cli/module_file.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr uint16_t version_104 = 0x0104;  // patterns, then each instrument with its samples' data
constexpr uint16_t version_102 = 0x0102;  // instruments, patterns, then all sample data; 8-byte pattern headers
constexpr uint32_t sample_header_bytes = 40;
constexpr uint8_t adpcm_packing = 0xAD;
constexpr uint32_t adpcm_table_bytes = 16;

struct Bytes {
  std::vector<uint8_t> data;
  uint32_t at(uint64_t offset, int count) const {  // little-endian; 0 past the end
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | (offset + i < data.size() ? data[offset + i] : 0);
    return value;
  }
  std::string text(uint64_t offset, size_t length) const {
    std::string s;
    for (size_t i = 0; i < length && offset + i < data.size() && data[offset + i] != 0; ++i) {
      const uint8_t c = data[offset + i];
      s += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

// One instrument's header and its sample headers from `at`; moves `at` past
// them and adds its samples' data bytes to `data_bytes`.
void read_instrument(const Bytes& b, uint64_t& at, ModuleFileFacts* facts, uint64_t& data_bytes) {
  const uint32_t size = b.at(at, 4);
  const uint32_t samples = b.at(at + 27, 1);  // the loader reads the low byte, whatever the size
  at += size;
  uint64_t header = at;
  for (uint32_t k = 0; k < samples; ++k, header += sample_header_bytes) {
    const uint32_t length = b.at(header, 4);
    facts->sample_names.push_back(b.text(header + 18, 22));
    data_bytes += b.at(header + 17, 1) == adpcm_packing ? adpcm_table_bytes + (uint64_t{length} + 1) / 2 : length;
  }
  at = header;
}

}  // namespace

bool module_file_facts(const char* path, ModuleFileFacts* facts) {
  *facts = ModuleFileFacts{};
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  Bytes b;
  char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) b.data.insert(b.data.end(), chunk, chunk + n);
  std::fclose(file);
  facts->file_bytes = b.data.size();
  facts->version = static_cast<uint16_t>(b.at(58, 2));
  const uint32_t patterns = b.at(70, 2);
  const uint32_t instruments = b.at(72, 2) & 0xFF;  // the loader reads the low byte
  uint64_t at = 60 + uint64_t{b.at(60, 4)};
  uint64_t data_bytes = 0;

  auto step_over_patterns = [&]() {
    for (uint32_t p = 0; p < patterns; ++p) {
      // The loader takes the fixed header (8 bytes in 1.02, else 9) and the
      // packed data; the stored header length is not used.
      const bool short_header = facts->version == version_102;
      at += (short_header ? 8 : 9) + uint64_t{b.at(at + (short_header ? 6 : 7), 2)};
    }
  };
  if (facts->version >= version_104) {
    step_over_patterns();
    for (uint32_t i = 0; i < instruments; ++i) {
      uint64_t data = 0;
      read_instrument(b, at, facts, data);
      at += data;  // each instrument's sample data follows its headers
    }
  } else {
    for (uint32_t i = 0; i < instruments; ++i) read_instrument(b, at, facts, data_bytes);
    step_over_patterns();
    at += data_bytes;
  }
  facts->expected_bytes = at;
  return true;
}
