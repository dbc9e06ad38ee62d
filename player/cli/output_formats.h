// The sound files quintavell-play writes: one table of formats (WAV, FLAC,
// Ogg Vorbis, AIFF, AU, MP3, raw PCM), each with the sample encodings it
// takes, and the encoder that turns rendered frames into one of them.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <string>

// How each value is stored.
enum class SampleEncoding { s16, s24, f32, lossy };

struct OutputFormat {
  const char* name;        // what --format takes
  const char* extensions;  // the file name endings that choose it, space-separated, first the one written
  int sndfile_format;      // libsndfile's major format (0: written by our own writer, as a stream)
  bool takes_s16, takes_s24, takes_f32;  // the encodings it holds; none for a lossy format
  SampleEncoding default_encoding;
  const uint32_t* rates = nullptr;  // the only rates it holds, ending in 0; null: any --rate takes
};

// Whether the format holds sound at that rate.
bool output_format_takes_rate(const OutputFormat& format, uint32_t rate);
// "8000, 11025, ..." of a format that holds only some rates.
std::string output_format_rates(const OutputFormat& format);

// The format named by --format, or null.
const OutputFormat* output_format_named(const char* name);
// The format a file name's extension (case ignored) chooses, or null.
const OutputFormat* output_format_of_path(const char* path);
// "wav, flac, ogg, ..." for messages and the help.
std::string output_format_names();

// What is written, once the command line is read.
struct OutputShape {
  const OutputFormat* format = nullptr;
  SampleEncoding encoding = SampleEncoding::s16;
  int channels = 2;  // 1 for --mono
  uint32_t rate = 44100;
};

// The bytes of one frame in a streamed format (WAV, raw): 0 for the others.
uint32_t output_frame_bytes(const OutputShape& shape);

// Writes frames in the shape to a file already open for writing. Raw PCM
// goes straight to the file, which may be a pipe; a WAV file too when the
// file can seek back to its header for the sizes at the end; the other
// formats go through libsndfile, on the file itself when it can seek. On a
// file that cannot seek (a pipe), a WAV or libsndfile file is made on a
// scratch file and copied to it at the end, so that a WAV header holds its
// final sizes.
struct Encoder {
  OutputShape shape;
  FILE* file = nullptr;     // the target, owned by the caller
  FILE* sink = nullptr;     // where the values go: the file or the scratch file
  FILE* scratch = nullptr;  // for a format that must seek, on a target that cannot
  SNDFILE* sound = nullptr;
  uint64_t data_bytes = 0;  // of a WAV or raw stream
  bool failed = false;
  std::string error;  // what failed, for the message
};

// Opens the encoder. False, with the reason in error, when it cannot start.
bool encoder_open(Encoder* encoder, const OutputShape& shape, FILE* file, bool seekable);
// `frames` interleaved frames in the shape's channel count: floats at full
// scale 1.0, or, for 16-bit outputs, the 16-bit values as the device plays
// them (then `floats` is null).
void encoder_write(Encoder* encoder, const float* floats, const int16_t* values, uint32_t frames);
// Completes the file; false (error set) when any write failed.
bool encoder_finish(Encoder* encoder);
// Gives up: releases what it holds without completing the file.
void encoder_abandon(Encoder* encoder);
