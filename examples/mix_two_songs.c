/* Mixes two songs into one buffer, as a game mixes its music and a jingle:
 * the music plays on, the jingle starts at a given time over it, and the
 * music is turned down to half its volume while the jingle sounds. Both
 * render as floats, which add without clipping; the sum is rounded and
 * clipped once, to 16 bits, into a 44,100 Hz WAV file. Until the jingle
 * starts, the file holds what render_to_wav writes for the music alone.
 *
 *   mix_two_songs MUSIC.xm JINGLE.xm OUT.wav [SECONDS [AT]]
 *
 * SECONDS of output (20 unless given), the jingle from AT seconds (5 unless
 * given) until its end. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <quintavell/quintavell.h>

#define CHUNK_FRAMES 1024

static void put_le(unsigned char* at, uint32_t value, int bytes) {
  int i;
  for (i = 0; i < bytes; ++i) at[i] = (unsigned char)(value >> (8 * i));
}

static int write_header(FILE* file, uint32_t rate, uint32_t data_bytes) {
  unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16};
  put_le(header + 4, 36 + data_bytes, 4);
  put_le(header + 20, 1, 2);
  put_le(header + 22, 2, 2);
  put_le(header + 24, rate, 4);
  put_le(header + 28, rate * 4, 4);
  put_le(header + 32, 4, 2);
  put_le(header + 34, 16, 2);
  header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
  put_le(header + 40, data_bytes, 4);
  return fseek(file, 0, SEEK_SET) == 0 && fwrite(header, 1, sizeof header, file) == sizeof header;
}

static qv_song* open_song(const char* path, int32_t passes) {
  qv_options options = QV_OPTIONS_INIT;
  qv_status status = QV_OK;
  qv_song* song;
  options.passes = passes;
  song = qv_open_file(path, &options, &status);
  if (song == NULL) fprintf(stderr, "mix_two_songs: %s: %s\n", path, qv_status_text(status));
  return song;
}

int main(int argc, char** argv) {
  static float music_chunk[CHUNK_FRAMES * 2], jingle_chunk[CHUNK_FRAMES * 2];
  static int16_t out_chunk[CHUNK_FRAMES * 2];
  double seconds = argc > 4 ? atof(argv[4]) : 20;
  double at = argc > 5 ? atof(argv[5]) : 5;
  uint32_t frame = 0, frames_total, jingle_start;
  int jingle_sounds = 0, ok;
  qv_song *music, *jingle;
  FILE* out;

  if (argc < 4 || argc > 6 || !(seconds > 0 && seconds <= 3600) || !(at >= 0)) {
    fprintf(stderr, "usage: mix_two_songs MUSIC.xm JINGLE.xm OUT.wav [SECONDS, at most 3600 [AT]]\n");
    return 2;
  }
  music = open_song(argv[1], -1); /* the music repeats for as long as the output lasts */
  if (music == NULL) return 1;
  jingle = open_song(argv[2], 0); /* the jingle plays once */
  if (jingle == NULL) {
    qv_close(music);
    return 1;
  }
  out = fopen(argv[3], "wb");
  if (out == NULL) {
    fprintf(stderr, "mix_two_songs: %s: cannot be created\n", argv[3]);
    qv_close(jingle);
    qv_close(music);
    return 1;
  }
  frames_total = (uint32_t)(seconds * QV_DEFAULT_RATE + 0.5);
  jingle_start = (uint32_t)(at * QV_DEFAULT_RATE + 0.5);
  ok = write_header(out, QV_DEFAULT_RATE, frames_total * 4);
  while (ok && frame < frames_total) {
    uint32_t frames = frames_total - frame < CHUNK_FRAMES ? frames_total - frame : CHUNK_FRAMES;
    size_t jingle_frames = 0, i;
    if (frame < jingle_start && frame + frames > jingle_start) frames = jingle_start - frame; /* cut at the start */
    if (frame == jingle_start) {
      jingle_sounds = 1;
      qv_set_volume(music, 32);
    }
    qv_render_float(music, music_chunk, frames);
    if (jingle_sounds) {
      jingle_frames = qv_render_float(jingle, jingle_chunk, frames);
      if (jingle_frames < frames) { /* its end: the music comes back up */
        jingle_sounds = 0;
        qv_set_volume(music, 64);
      }
    }
    for (i = 0; i < 2 * (size_t)frames; ++i) {
      float sum = music_chunk[i] + (i < 2 * jingle_frames ? jingle_chunk[i] : 0.0f);
      /* As the library makes its 16-bit values: to the nearest integer, ties
       * to even (the default rounding of lrintf), then clipped. */
      long value = lrintf(sum * 32768.0f);
      out_chunk[i] = (int16_t)(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
    }
    ok = fwrite(out_chunk, 4, frames, out) == frames;
    frame += frames;
  }
  ok = fclose(out) == 0 && ok;
  printf("\"%s\" with \"%s\" from %.2f s: %.2f s mixed\n", qv_get_info(music)->title, qv_get_info(jingle)->title, at,
         seconds);
  qv_close(jingle);
  qv_close(music);
  if (!ok) fprintf(stderr, "mix_two_songs: %s: could not be written in full\n", argv[3]);
  return ok ? 0 : 1;
}
