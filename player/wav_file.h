// A PCM WAV file written front to back, its sizes filled in when finished.
// The command-line player's --wav writes through it, and so does the
// stand-in's wav:FILE sound device; it needs only the seam's WAVEFORMATEX.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/win32.h"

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
