/* Renders the first seconds of an XM module into a 44,100 Hz 16-bit stereo
 * WAV file through the player's buffer calls: no sound device is opened.
 *
 *   render_to_wav FILE.xm OUT.wav [SECONDS]   (60 unless given) */
#include <stdio.h>
#include <stdlib.h>

#include <quintavell/player.h>

#define CHUNK_FRAMES 4096

/* The 44-byte header of a PCM WAV file, little-endian. */
static void put_le(unsigned char* at, uint32_t value, int bytes) {
  int i;
  for (i = 0; i < bytes; ++i) at[i] = (unsigned char)(value >> (8 * i));
}

static int write_header(FILE* file, uint32_t data_bytes) {
  unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16};
  put_le(header + 4, 36 + data_bytes, 4);
  put_le(header + 20, 1, 2);                     /* PCM */
  put_le(header + 22, 2, 2);                     /* stereo */
  put_le(header + 24, PLAYER_FRAME_RATE, 4);
  put_le(header + 28, PLAYER_FRAME_RATE * 4, 4); /* bytes a second */
  put_le(header + 32, 4, 2);                     /* bytes a frame */
  put_le(header + 34, 16, 2);                    /* bits a value */
  header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
  put_le(header + 40, data_bytes, 4);
  return fseek(file, 0, SEEK_SET) == 0 && fwrite(header, 1, sizeof header, file) == sizeof header;
}

int main(int argc, char** argv) {
  static int16_t chunk[CHUNK_FRAMES * 2];
  double seconds = argc > 3 ? atof(argv[3]) : 60;
  uint32_t frames_left, data_bytes;
  FILE* out;
  int ok;

  if (argc < 3 || argc > 4 || !(seconds > 0 && seconds <= 3600)) {
    fprintf(stderr, "usage: render_to_wav FILE.xm OUT.wav [SECONDS, at most 3600]\n");
    return 2;
  }
  if (player_load(argv[1], 0, PLAYER_FROM_FILE) == 0) {
    fprintf(stderr, "render_to_wav: %s: %s\n", argv[1], player_get_failure());
    return 1;
  }
  out = fopen(argv[2], "wb");
  if (out == NULL) {
    fprintf(stderr, "render_to_wav: %s: cannot be created\n", argv[2]);
    return 1;
  }
  frames_left = (uint32_t)(seconds * PLAYER_FRAME_RATE + 0.5);
  data_bytes = frames_left * 4;
  ok = write_header(out, data_bytes);
  while (ok && frames_left > 0) {
    uint32_t frames = frames_left < CHUNK_FRAMES ? frames_left : CHUNK_FRAMES;
    /* The values are little-endian 16-bit on every system the player builds for. */
    ok = player_render(chunk, frames) == frames && fwrite(chunk, 4, frames, out) == frames;
    frames_left -= frames;
  }
  ok = fclose(out) == 0 && ok;
  printf("\"%s\": %u ms rendered\n", player_get_title(), (unsigned)player_get_time());
  player_stop();
  if (!ok) fprintf(stderr, "render_to_wav: %s: could not be written in full\n", argv[2]);
  return ok ? 0 : 1;
}
