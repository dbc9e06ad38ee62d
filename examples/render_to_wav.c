/* Renders an XM module into a 16-bit stereo WAV file at the rate asked,
 * through the library's buffer calls: no sound device is opened.
 *
 *   render_to_wav FILE.xm OUT.wav [SECONDS [RATE]]
 *
 * SECONDS (60 unless given) of the song, or less where its first pass ends
 * earlier; RATE in frames a second, 44,100 unless given. */
#include <stdio.h>
#include <stdlib.h>

#include <quintavell/quintavell.h>

#define CHUNK_FRAMES 4096

/* The 44-byte header of a PCM WAV file, little-endian. */
static void put_le(unsigned char* at, uint32_t value, int bytes) {
  int i;
  for (i = 0; i < bytes; ++i) at[i] = (unsigned char)(value >> (8 * i));
}

static int write_header(FILE* file, uint32_t rate, uint32_t data_bytes) {
  unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16};
  put_le(header + 4, 36 + data_bytes, 4);
  put_le(header + 20, 1, 2);         /* PCM */
  put_le(header + 22, 2, 2);         /* stereo */
  put_le(header + 24, rate, 4);
  put_le(header + 28, rate * 4, 4);  /* bytes a second */
  put_le(header + 32, 4, 2);         /* bytes a frame */
  put_le(header + 34, 16, 2);        /* bits a value */
  header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
  put_le(header + 40, data_bytes, 4);
  return fseek(file, 0, SEEK_SET) == 0 && fwrite(header, 1, sizeof header, file) == sizeof header;
}

int main(int argc, char** argv) {
  static int16_t chunk[CHUNK_FRAMES * 2];
  double seconds = argc > 3 ? atof(argv[3]) : 60;
  long rate = argc > 4 ? atol(argv[4]) : (long)QV_DEFAULT_RATE;
  qv_options options = QV_OPTIONS_INIT;
  qv_status status = QV_OK;
  qv_position position;
  qv_song* song;
  uint32_t frames_left, frames_done = 0;
  FILE* out;
  int ok;

  if (argc < 3 || argc > 5 || !(seconds > 0 && seconds <= 3600) || rate < (long)QV_MIN_RATE || rate > (long)QV_MAX_RATE) {
    fprintf(stderr, "usage: render_to_wav FILE.xm OUT.wav [SECONDS, at most 3600 [RATE, %u to %u]]\n", QV_MIN_RATE,
            QV_MAX_RATE);
    return 2;
  }
  options.rate = (uint32_t)rate;
  song = qv_open_file(argv[1], &options, &status);
  if (song == NULL) {
    fprintf(stderr, "render_to_wav: %s: %s\n", argv[1], qv_status_text(status));
    return 1;
  }
  out = fopen(argv[2], "wb");
  if (out == NULL) {
    fprintf(stderr, "render_to_wav: %s: cannot be created\n", argv[2]);
    qv_close(song);
    return 1;
  }
  frames_left = (uint32_t)(seconds * options.rate + 0.5);
  ok = write_header(out, options.rate, 0); /* rewritten with the sizes at the end */
  while (ok && frames_left > 0) {
    size_t asked = frames_left < CHUNK_FRAMES ? frames_left : CHUNK_FRAMES;
    /* The values are little-endian 16-bit on every system the player builds for. */
    size_t frames = qv_render_s16(song, chunk, asked);
    ok = fwrite(chunk, 4, frames, out) == frames;
    frames_done += (uint32_t)frames;
    frames_left = frames < asked ? 0 : frames_left - (uint32_t)frames; /* fewer: the song has ended */
  }
  ok = ok && write_header(out, options.rate, frames_done * 4);
  ok = fclose(out) == 0 && ok;
  qv_get_position(song, &position);
  printf("\"%s\": %u ms rendered at %u Hz\n", qv_get_info(song)->title, (unsigned)position.ms, (unsigned)options.rate);
  qv_close(song);
  if (!ok) fprintf(stderr, "render_to_wav: %s: could not be written in full\n", argv[2]);
  return ok ? 0 : 1;
}
