// The table of output formats and the encoder over it. WAV and raw PCM are
// streams of values after at most a 44-byte header, written here so that
// they can go to a pipe with the final sizes known in advance; every other
// format is libsndfile's.
#include "player/cli/output_formats.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "wav/wav_file.h"

namespace {

constexpr int stream_format = 0;  // no libsndfile format: our own writer

// The rates an MPEG layer III stream has.
constexpr uint32_t mpeg_rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 0};

const OutputFormat formats[] = {
    {"wav", ".wav .wave", stream_format, true, true, true, SampleEncoding::s16},
    {"flac", ".flac", SF_FORMAT_FLAC, true, true, false, SampleEncoding::s16},
    {"ogg", ".ogg .oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false, false, false, SampleEncoding::lossy},
    {"aiff", ".aiff .aif .aifc", SF_FORMAT_AIFF, true, true, true, SampleEncoding::s16},
    {"au", ".au .snd", SF_FORMAT_AU, true, true, true, SampleEncoding::s16},
    {"mp3", ".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false, false, false, SampleEncoding::lossy, mpeg_rates},
    {"raw", ".raw .pcm", stream_format, true, true, true, SampleEncoding::s16},
};

}  // namespace

bool output_format_takes_rate(const OutputFormat& format, uint32_t rate) {
  if (format.rates == nullptr) return true;
  for (const uint32_t* r = format.rates; *r != 0; ++r)
    if (*r == rate) return true;
  return false;
}

std::string output_format_rates(const OutputFormat& format) {
  std::string text;
  for (const uint32_t* r = format.rates; r != nullptr && *r != 0; ++r) text += (text.empty() ? "" : ", ") + std::to_string(*r);
  return text;
}

namespace {

constexpr uint16_t wave_format_float = 3;  // the WAV format tag of IEEE floats
constexpr double s16_scale = 32768;
constexpr double s24_scale = 8388608;
constexpr uint32_t chunk_values = 4096;  // values converted and written at a time

bool is_wav(const OutputFormat* format) { return std::strcmp(format->name, "wav") == 0; }

uint32_t value_bytes(SampleEncoding encoding) {
  return encoding == SampleEncoding::s16 ? 2 : encoding == SampleEncoding::s24 ? 3 : 4;
}

int sndfile_subtype(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::s16: return SF_FORMAT_PCM_16;
    case SampleEncoding::s24: return SF_FORMAT_PCM_24;
    case SampleEncoding::f32: return SF_FORMAT_FLOAT;
    case SampleEncoding::lossy: return 0;
  }
  return 0;
}

// Rounded to the nearest integer, ties to even (as the 16-bit render
// rounds its sums), and clipped to the encoding's range.
int32_t quantised(float value, double scale) {
  const double scaled = std::nearbyint(static_cast<double>(value) * scale);
  return static_cast<int32_t>(std::clamp(scaled, -scale, scale - 1));
}

void put_le(uint8_t* at, uint32_t value, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void write_to(Encoder* encoder, FILE* file, const void* bytes, size_t count) {
  if (!encoder->failed && std::fwrite(bytes, 1, count, file) != count) {
    encoder->failed = true;
    encoder->error = std::strerror(errno);
  }
}

// Values of a stream format, with the check of what a WAV file holds.
void write_bytes(Encoder* encoder, const void* bytes, size_t count) {
  encoder->data_bytes += count;
  if (is_wav(encoder->shape.format) && encoder->data_bytes > wav_most_data_bytes && !encoder->failed) {
    encoder->failed = true;
    encoder->error = "is longer than a WAV file holds; give --seconds";
    return;
  }
  write_to(encoder, encoder->sink, bytes, count);
}

// The WAV header at the start of the sink, with the sizes of what came.
void write_wav_header(Encoder* encoder) {
  const OutputShape& shape = encoder->shape;
  const uint32_t frame_bytes = output_frame_bytes(shape);
  WAVEFORMATEX wave{};
  wave.wFormatTag = shape.encoding == SampleEncoding::f32 ? wave_format_float : WAVE_FORMAT_PCM;
  wave.nChannels = static_cast<WORD>(shape.channels);
  wave.nSamplesPerSec = shape.rate;
  wave.nAvgBytesPerSec = shape.rate * frame_bytes;
  wave.nBlockAlign = static_cast<WORD>(frame_bytes);
  wave.wBitsPerSample = static_cast<WORD>(8 * value_bytes(shape.encoding));
  uint8_t header[wav_header_bytes];
  wav_file_header(header, wave, static_cast<uint32_t>(std::min<uint64_t>(encoder->data_bytes, wav_most_data_bytes)));
  if (std::fseek(encoder->sink, 0, SEEK_SET) != 0 && !encoder->failed) {
    encoder->failed = true;
    encoder->error = std::strerror(errno);
  }
  write_to(encoder, encoder->sink, header, sizeof header);
}

void write_stream(Encoder* encoder, const float* floats, const int16_t* values, size_t count) {
  const SampleEncoding encoding = encoder->shape.encoding;
  if (floats == nullptr) {  // 16-bit values already: little-endian as they are on this machine
    write_bytes(encoder, values, count * sizeof(int16_t));
    return;
  }
  uint8_t bytes[chunk_values * 4];
  const uint32_t size = value_bytes(encoding);
  for (size_t i = 0; i < count; ++i) {
    uint32_t bits;
    if (encoding == SampleEncoding::f32) {
      std::memcpy(&bits, &floats[i], sizeof bits);
    } else {
      bits = static_cast<uint32_t>(quantised(floats[i], encoding == SampleEncoding::s16 ? s16_scale : s24_scale));
    }
    put_le(bytes + i * size, bits, size);
  }
  write_bytes(encoder, bytes, count * size);
}

void write_sound(Encoder* encoder, const float* floats, const int16_t* values, size_t count) {
  const sf_count_t frames = static_cast<sf_count_t>(count / static_cast<size_t>(encoder->shape.channels));
  sf_count_t written;
  if (floats == nullptr) {
    written = sf_writef_short(encoder->sound, values, frames);
  } else if (encoder->shape.encoding == SampleEncoding::s16) {
    int16_t shorts[chunk_values];
    for (size_t i = 0; i < count; ++i) shorts[i] = static_cast<int16_t>(quantised(floats[i], s16_scale));
    written = sf_writef_short(encoder->sound, shorts, frames);
  } else if (encoder->shape.encoding == SampleEncoding::s24) {
    int32_t ints[chunk_values];  // libsndfile's ints are 32-bit full scale: 24 bits in the high ones
    for (size_t i = 0; i < count; ++i) ints[i] = static_cast<int32_t>(static_cast<uint32_t>(quantised(floats[i], s24_scale)) << 8);
    written = sf_writef_int(encoder->sound, ints, frames);
  } else {
    written = sf_writef_float(encoder->sound, floats, frames);
  }
  if (written != frames && !encoder->failed) {
    encoder->failed = true;
    encoder->error = sf_strerror(encoder->sound);
  }
}

// Copies the scratch file to the target, from its start.
bool copy_scratch(Encoder* encoder) {
  std::rewind(encoder->scratch);
  char block[65536];
  for (size_t n; (n = std::fread(block, 1, sizeof block, encoder->scratch)) > 0;) write_to(encoder, encoder->file, block, n);
  if (std::ferror(encoder->scratch) && !encoder->failed) {
    encoder->failed = true;
    encoder->error = std::strerror(errno);
  }
  return !encoder->failed;
}

}  // namespace

const OutputFormat* output_format_named(const char* name) {
  for (const OutputFormat& format : formats)
    if (strcasecmp(format.name, name) == 0) return &format;
  return nullptr;
}

const OutputFormat* output_format_of_path(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(slash != nullptr ? slash : path, '.');
  if (dot == nullptr) return nullptr;
  for (const OutputFormat& format : formats) {
    for (const char* at = format.extensions; *at != '\0';) {
      const size_t length = std::strcspn(at, " ");
      if (std::strlen(dot) == length && strncasecmp(dot, at, length) == 0) return &format;
      at += length + (at[length] == ' ' ? 1 : 0);
    }
  }
  return nullptr;
}

std::string output_format_names() {
  std::string names;
  for (const OutputFormat& format : formats) names += (names.empty() ? "" : ", ") + std::string(format.name);
  return names;
}

uint32_t output_frame_bytes(const OutputShape& shape) {
  if (shape.format->sndfile_format != stream_format) return 0;
  return value_bytes(shape.encoding) * static_cast<uint32_t>(shape.channels);
}

bool encoder_open(Encoder* encoder, const OutputShape& shape, FILE* file, bool seekable) {
  *encoder = Encoder{};
  encoder->shape = shape;
  encoder->file = file;
  encoder->sink = file;
  const bool stream = shape.format->sndfile_format == stream_format;
  if (stream && !is_wav(shape.format)) return true;  // raw: values only, any file
  if (!seekable) {
    encoder->scratch = std::tmpfile();
    if (encoder->scratch == nullptr) {
      encoder->error = std::strerror(errno);
      return false;
    }
    encoder->sink = encoder->scratch;
  }
  if (stream) {  // WAV: the header's place, its sizes written at the end
    const uint8_t header[wav_header_bytes] = {};
    write_to(encoder, encoder->sink, header, sizeof header);
    return !encoder->failed;
  }
  std::fflush(encoder->sink);
  SF_INFO info{};
  info.samplerate = static_cast<int>(shape.rate);
  info.channels = shape.channels;
  info.format = shape.format->sndfile_format | sndfile_subtype(shape.encoding);
  encoder->sound = sf_open_fd(fileno(encoder->sink), SFM_WRITE, &info, SF_FALSE);
  if (encoder->sound == nullptr) {
    encoder->error = sf_strerror(nullptr);
    if (encoder->scratch != nullptr) std::fclose(encoder->scratch);
    encoder->scratch = nullptr;
    return false;
  }
  return true;
}

void encoder_write(Encoder* encoder, const float* floats, const int16_t* values, uint32_t frames) {
  size_t count = size_t{frames} * static_cast<size_t>(encoder->shape.channels);
  // In pieces of a whole number of frames that fit the conversion buffers.
  const size_t piece = chunk_values / 2 * 2;
  for (size_t at = 0; at < count && !encoder->failed; at += piece) {
    const size_t n = std::min(piece, count - at);
    const float* f = floats != nullptr ? floats + at : nullptr;
    const int16_t* v = values != nullptr ? values + at : nullptr;
    if (encoder->sound != nullptr) {
      write_sound(encoder, f, v, n);
    } else {
      write_stream(encoder, f, v, n);
    }
  }
}

bool encoder_finish(Encoder* encoder) {
  if (encoder->sound != nullptr) {
    if (sf_close(encoder->sound) != 0 && !encoder->failed) {
      encoder->failed = true;
      encoder->error = "the encoder could not complete the file";
    }
    encoder->sound = nullptr;
    // libsndfile wrote through the descriptor: the stream's own position is
    // stale, so it is moved to the end before anything else.
    std::fseek(encoder->sink, 0, SEEK_END);
  } else if (is_wav(encoder->shape.format)) {
    write_wav_header(encoder);
  }
  if (encoder->scratch != nullptr) {
    std::fflush(encoder->scratch);
    copy_scratch(encoder);
    std::fclose(encoder->scratch);
    encoder->scratch = nullptr;
  }
  return !encoder->failed;
}

void encoder_abandon(Encoder* encoder) {
  if (encoder->sound != nullptr) sf_close(encoder->sound);
  encoder->sound = nullptr;
  if (encoder->scratch != nullptr) std::fclose(encoder->scratch);
  encoder->scratch = nullptr;
}
