// The 44-byte header: the RIFF header 12 bytes, the "fmt " chunk 8 + 16,
// the "data" chunk's header 8.
#include "wav/wav_file.h"

namespace {

constexpr uint32_t riff_tail = wav_header_bytes - 8;  // bytes after the RIFF size field besides the data

void put_le(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void write_header(WavFile* wav) {
  uint8_t header[wav_header_bytes];
  wav_file_header(header, wav->format, wav->data_bytes);
  if (std::fseek(wav->file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, wav->file) != sizeof header)
    wav->failed = true;
}

}  // namespace

void wav_file_header(uint8_t (&header)[wav_header_bytes], const WAVEFORMATEX& format, uint32_t data_bytes) {
  static constexpr uint8_t fixed[wav_header_bytes] = {
      'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,  // 16: the "fmt " chunk's size
      0,   0,   0,   0,   0, 0, 0, 0, 0,   0,   0,   0,   0,   0,   0,   0,   'd', 'a', 't', 'a'};
  for (uint32_t i = 0; i < wav_header_bytes; ++i) header[i] = fixed[i];
  // Fields at their offsets: 4 RIFF size, 20 format tag, 22 channels, 24 frames
  // a second, 28 bytes a second, 32 bytes a frame, 34 bits a value, 40 data size.
  put_le(header + 4, riff_tail + data_bytes, 4);
  put_le(header + 20, format.wFormatTag, 2);
  put_le(header + 22, format.nChannels, 2);
  put_le(header + 24, format.nSamplesPerSec, 4);
  put_le(header + 28, format.nAvgBytesPerSec, 4);
  put_le(header + 32, format.nBlockAlign, 2);
  put_le(header + 34, format.wBitsPerSample, 2);
  put_le(header + 40, data_bytes, 4);
}

bool wav_file_create(WavFile* wav, const char* path, const WAVEFORMATEX& format) {
  *wav = WavFile{};
  wav->file = std::fopen(path, "wb");
  if (wav->file == nullptr) return false;
  wav->format = format;
  write_header(wav);
  return true;
}

void wav_file_append(WavFile* wav, const void* bytes, uint32_t count) {
  if (std::fwrite(bytes, 1, count, wav->file) != count) wav->failed = true;
  wav->data_bytes += count;
}

bool wav_file_finish(WavFile* wav) {
  write_header(wav);
  if (std::fclose(wav->file) != 0) wav->failed = true;
  wav->file = nullptr;
  return !wav->failed;
}
