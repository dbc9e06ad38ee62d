// The 44-byte header: the RIFF header 12 bytes, the "fmt " chunk 8 + 16,
// the "data" chunk's header 8.
#include "wav/wav_file.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr uint32_t riff_tail = wav_header_bytes - 8;  // bytes after the RIFF size field besides the data

void put_le(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void fail(WavFile* wav, int error) {
  if (!wav->failed) wav->error = error;
  wav->failed = true;
}

void write_header(WavFile* wav) {
  uint8_t header[wav_header_bytes];
  wav_file_header(header, wav->format, wav->data_bytes);
  if (std::fseek(wav->file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, wav->file) != sizeof header)
    fail(wav, errno);
}

// The data bytes the file really holds, in whole frames: after a failed write
// fewer than were appended may have reached it.
uint32_t data_bytes_held(WavFile* wav) {
  if (std::fseek(wav->file, 0, SEEK_END) != 0) return 0;
  const long end = std::ftell(wav->file);
  if (end < static_cast<long>(wav_header_bytes)) return 0;
  const uint64_t held = std::min<uint64_t>(static_cast<uint64_t>(end) - wav_header_bytes, wav->data_bytes);
  const uint32_t frame_bytes = std::max<uint32_t>(wav->format.nBlockAlign, 1);
  return static_cast<uint32_t>(held / frame_bytes * frame_bytes);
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
  std::setvbuf(wav->file, nullptr, _IONBF, 0);
  wav->format = format;
  write_header(wav);
  if (!wav->failed) return true;
  std::fclose(wav->file);
  wav->file = nullptr;
  errno = wav->error;
  return false;
}

void wav_file_append(WavFile* wav, const void* bytes, uint32_t count) {
  if (wav->failed) return;
  const uint32_t room = wav_most_data_bytes - wav->data_bytes;
  const uint32_t taken = std::min(count, room);
  const size_t written = std::fwrite(bytes, 1, taken, wav->file);
  wav->data_bytes += static_cast<uint32_t>(written);
  if (written != taken) fail(wav, errno);
  else if (taken < count) fail(wav, EFBIG);
}

bool wav_file_finish(WavFile* wav) {
  if (wav->failed) wav->data_bytes = data_bytes_held(wav);
  write_header(wav);
  if (std::fclose(wav->file) != 0) fail(wav, errno);
  wav->file = nullptr;
  return !wav->failed;
}
