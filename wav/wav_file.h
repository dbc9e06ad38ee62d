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

// A file written without a buffer of its own, so that what a write reports
// is what reached the file. After the first write that fails nothing more is
// written, and the finished header counts only the whole frames the file
// holds: a full file system leaves a shorter file that says its true size.
struct WavFile {
  FILE* file = nullptr;
  WAVEFORMATEX format{};
  uint32_t data_bytes = 0;  // appended and not refused
  bool failed = false;      // a write went wrong, or the data outgrew a WAV file
  int error = 0;            // errno of the first failure (EFBIG for data beyond wav_most_data_bytes)
};

// False, with errno set, when the file cannot be created or its header not
// written (then nothing is left open).
bool wav_file_create(WavFile* wav, const char* path, const WAVEFORMATEX& format);
void wav_file_append(WavFile* wav, const void* bytes, uint32_t count);
// Writes the sizes and closes; false when any write failed (wav->error says why).
bool wav_file_finish(WavFile* wav);
