/* A program with functions of its own named as the player's internals are
 * (player_get_level, mixer_mix, sequencer_tick): linked against the library,
 * shared or static, its own functions are the ones called, and the library
 * still plays. It prints what it rendered, so that the two links can be
 * compared.
 *
 *   own_names FILE.xm */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <quintavell/quintavell.h>
#include <quintavell/version.h>

#define FRAMES 22050

int player_get_level(int channel) { return 1000 + channel; }

void mixer_mix(int16_t* out, size_t frames) {
  size_t i;
  for (i = 0; i < 2 * frames; ++i) out[i] = 7;
}

int sequencer_tick(void) {
  static int ticks;
  return ++ticks;
}

static int fail(const char* what) {
  fprintf(stderr, "own_names: %s\n", what);
  return 1;
}

int main(int argc, char** argv) {
  static int16_t frames[FRAMES * 2];
  static unsigned char data[1 << 20];
  FILE* file;
  size_t size, rendered, i;
  qv_status status = QV_OK;
  qv_song* song;
  uint32_t sum = 0;
  int16_t own[4];

  if (argc != 2) return fail("usage: own_names FILE.xm");
  if (strcmp(qv_version(), QUINTAVELL_VERSION) != 0) return fail("qv_version differs from <quintavell/version.h>");
  file = fopen(argv[1], "rb");
  if (file == NULL) return fail("the song cannot be opened");
  size = fread(data, 1, sizeof data, file);
  fclose(file);

  song = qv_open_memory(data, size, NULL, &status);
  if (song == NULL) return fail(qv_status_text(status));
  rendered = qv_render_s16(song, frames, FRAMES);
  qv_close(song);
  if (rendered != FRAMES) return fail("fewer frames than asked");
  for (i = 0; i < 2 * rendered; ++i) sum = sum * 31u + (uint16_t)frames[i];
  if (sum == 0) return fail("silence");

  mixer_mix(own, 2);
  if (player_get_level(2) != 1002 || own[3] != 7 || sequencer_tick() != 1 || sequencer_tick() != 2)
    return fail("a function of the program's own was not the one called");
  printf("%s: %u frames, sum %08x\n", qv_version(), (unsigned)rendered, (unsigned)sum);
  return 0;
}
