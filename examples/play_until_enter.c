/* Plays an XM module on the sound device until Enter is pressed.
 *
 *   play_until_enter FILE.xm */
#include <stdio.h>

#include <quintavell/player.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: play_until_enter FILE.xm\n");
    return 2;
  }
  if (player_play(argv[1], 0, PLAYER_FROM_FILE) == 0) {
    fprintf(stderr, "play_until_enter: %s: %s\n", argv[1], player_get_failure());
    return 1;
  }
  printf("Playing \"%s\". Press Enter to stop.\n", player_get_title());
  getchar();
  printf("Stopped after %u ms.\n", (unsigned)player_get_time());
  player_stop();
  return 0;
}
