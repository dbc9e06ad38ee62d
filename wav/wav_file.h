// PCM WAV files: the 44-byte header, and a file written front to back whose
// sizes are filled in when it is finished. The command-line player's --wav
// writes the header (its sizes known in advance, so that the file can go to
// a pipe); the stand-in's wav:FILE sound device writes whole files. It needs
// only the seam's WAVEFORMATEX.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/win32.h"

constexpr uint32_t wav_header_bytes = 44;

// "RIFF" and its size, "WAVE", the 16-byte "fmt " chunk of the format, then
// the "data" chunk's name and size.
void wav_file_header(uint8_t (&header)[wav_header_bytes], const WAVEFORMATEX& format, uint32_t data_bytes);
// The most data a WAV file holds: its sizes are 32-bit, the RIFF size
// counting 36 bytes of header besides the data.
constexpr uint32_t wav_most_data_bytes = 0xFFFFFFFFu - (wav_header_bytes - 8);

struct WavFile {
  FILE* file = nullptr;
  WAVEFORMATEX format{};
  uint32_t data_bytes = 0;
  bool failed = false;  // a write went wrong
};

// False when the file cannot be created.
bool wav_file_create(WavFile* wav, const char* path, const WAVEFORMATEX& format);
void wav_file_append(WavFile* wav, const void* bytes, uint32_t count);
// Writes the sizes and closes; false when any write failed.
bool wav_file_finish(WavFile* wav);
