// The 44-byte header of a PCM WAV file: "RIFF" and its size, "WAVE", the
// 16-byte "fmt " chunk, then the "data" chunk's name and size.
#include "player/wav_file.h"

namespace {

constexpr long header_bytes = 44;   // RIFF header 12 + "fmt " chunk 8 + 16 + "data" chunk header 8
constexpr uint32_t riff_tail = 36;  // bytes after the RIFF size field besides the data: 44 - 8

void put_le(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void write_header(WavFile* wav) {
  uint8_t header[header_bytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                  16,  0,   0,   0,   0, 0, 0, 0, 0,   0,   0,   0,   0,   0,   0,   0,
                                  0,   0,   0,   0,   'd', 'a', 't', 'a'};  // 16: the "fmt " chunk's size
  // Fields at their offsets: 4 RIFF size, 20 format tag, 22 channels, 24 frames
  // a second, 28 bytes a second, 32 bytes a frame, 34 bits a value, 40 data size.
  put_le(header + 4, riff_tail + wav->data_bytes, 4);
  put_le(header + 20, wav->format.wFormatTag, 2);
  put_le(header + 22, wav->format.nChannels, 2);
  put_le(header + 24, wav->format.nSamplesPerSec, 4);
  put_le(header + 28, wav->format.nAvgBytesPerSec, 4);
  put_le(header + 32, wav->format.nBlockAlign, 2);
  put_le(header + 34, wav->format.wBitsPerSample, 2);
  put_le(header + 40, wav->data_bytes, 4);
  if (std::fseek(wav->file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, wav->file) != sizeof header)
    wav->failed = true;
}

}  // namespace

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
