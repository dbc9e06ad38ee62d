// make_artwork <folder>: writes logo.bmp, font.bmp and caption.bmp there.
#include <cstdio>

#include "artwork.h"

// Draws and saves the three pictures in turn, exiting with 2 on a wrong argument count and 1 when
// a picture fails.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_artwork <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  // The first failure skips the remaining pictures but leaves earlier files; 4 bits allow 16
  // colours, 1 bit 2.
  const bool written = write_palette_bmp(folder + "/logo.bmp", make_logo(), 4) &&
                       write_palette_bmp(folder + "/font.bmp", make_font(), 1) &&
                       write_palette_bmp(folder + "/caption.bmp", make_caption(), 4);
  if (!written) std::fprintf(stderr, "make_artwork: could not write the pictures\n");
  return written ? 0 : 1;
}
