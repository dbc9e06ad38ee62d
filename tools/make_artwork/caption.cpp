// The caption: a note and NEON DRIFT in a 5 x 7 pixel face, a cyan-to-violet
// gradient with a one-pixel shadow, on black.
#include <string>

#include "artwork.h"

namespace {

struct Letter {
  char name;
  Pattern rows;  // 7 rows
};

const Letter letters[] = {
    {'~', {"..######", "..######", "..#....#", "..#....#", "###..###", "###..###", ".#....#."}},  // a note pair
    {'N', {"#...#", "##..#", "##..#", "#.#.#", "#..##", "#..##", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {' ', {"..", "..", "..", "..", "..", "..", ".."}},
};

const Letter& letter(char name) {
  for (const Letter& l : letters) {
    if (l.name == name) return l;
  }
  return letters[sizeof letters / sizeof letters[0] - 1];
}

int width(const Letter& l) { return static_cast<int>(std::string(l.rows[0]).size()); }

constexpr int top = 2;  // text rows 2 .. 8, shadow down to row 9
constexpr uint32_t shadow = rgb(52, 16, 88);
constexpr uint32_t note = rgb(255, 214, 64);

uint32_t gradient(int row) {  // rows 0 .. 6: cyan at the top to violet at the bottom
  return rgb(60 + 30 * row, 230 - 24 * row, 255 - 4 * row);
}

}  // namespace

Image make_caption() {
  Image image(82, 12, 0);
  const std::string text = "~ NEON DRIFT";
  int total = -1;
  for (char c : text) total += width(letter(c)) + 1;  // one column between letters
  int x = (image.width - total) / 2;
  for (int pass = 0; pass < 2; ++pass) {  // shadow first, then the letters over it
    int left = x;
    for (char c : text) {
      const Letter& l = letter(c);
      for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < width(l); ++col) {
          if (l.rows[static_cast<size_t>(row)][col] != '#') continue;
          const uint32_t colour = pass == 0 ? shadow : c == '~' ? note : gradient(row);
          image.at(left + col + 1 - pass, top + row + 1 - pass) = colour;
        }
      }
      left += width(l) + 1;
    }
  }
  return image;
}
