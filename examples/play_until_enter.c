/* Plays an XM module on the sound device until Enter is pressed.
 *
 *   play_until_enter FILE.xm */
#include <stdio.h>

#include <quintavell/quintavell.h>

int main(int argc, char** argv) {
  qv_status status = QV_OK;
  qv_position position;
  qv_device* device;
  qv_song* song;

  if (argc != 2) {
    fprintf(stderr, "usage: play_until_enter FILE.xm\n");
    return 2;
  }
  song = qv_open_file(argv[1], NULL, &status);
  if (song == NULL) {
    fprintf(stderr, "play_until_enter: %s: %s\n", argv[1], qv_status_text(status));
    return 1;
  }
  /* The device plays the song on a thread of its own, until closed. */
  device = qv_device_open(song, &status);
  if (device == NULL) {
    fprintf(stderr, "play_until_enter: %s\n", qv_status_text(status));
    qv_close(song);
    return 1;
  }
  printf("Playing \"%s\". Press Enter to stop.\n", qv_get_info(song)->title);
  getchar();
  qv_device_get_position(device, &position);
  qv_device_close(device);
  printf("Stopped after %u ms.\n", (unsigned)position.ms);
  qv_close(song);
  return 0;
}
