// The logo: QUINTAVELL in round-ended strokes of our own skeleton letters,
// leaning forward, filled with a sunset gradient shaded as a lit tube, with a
// dark outline and a drop shadow; everything else is the key (green 255).
#include <algorithm>
#include <cmath>

#include "artwork.h"

namespace {

struct Point {
  double x, y;
};

struct Segment {
  Point a, b;
};

constexpr double cap = 29;         // skeleton height: stroke centres from the top to the bottom line
constexpr double half_stroke = 3.7;  // the fill reaches this far from the skeleton
constexpr double outline = 1.5;    // dark rim around the fill
constexpr double slant = 0.16;     // columns of forward lean per row
constexpr double top = 6.0;        // row of the skeleton's top line
constexpr double shadow_dx = 2.5, shadow_dy = 2.5;
constexpr uint32_t key = rgb(0, 255, 0);
constexpr double pi = 3.14159265358979;

std::vector<Segment> skeleton;

void line(double x0, double y0, double x1, double y1) { skeleton.push_back({{x0, y0}, {x1, y1}}); }

// A quarter-to-full arc around (cx, cy), angles in degrees, y pointing down.
void arc(double cx, double cy, double rx, double ry, double from, double to) {
  const int steps = 12;
  for (int i = 0; i < steps; ++i) {
    const double a0 = (from + (to - from) * i / steps) * pi / 180;
    const double a1 = (from + (to - from) * (i + 1) / steps) * pi / 180;
    line(cx + rx * std::cos(a0), cy + ry * std::sin(a0), cx + rx * std::cos(a1), cy + ry * std::sin(a1));
  }
}

// A rounded box from (x0, 0) to (x1, cap) with corner radius r.
void rounded_box(double x0, double x1, double r) {
  line(x0 + r, 0, x1 - r, 0);
  line(x1, r, x1, cap - r);
  line(x1 - r, cap, x0 + r, cap);
  line(x0, cap - r, x0, r);
  arc(x1 - r, r, r, r, -90, 0);
  arc(x1 - r, cap - r, r, r, 0, 90);
  arc(x0 + r, cap - r, r, r, 90, 180);
  arc(x0 + r, r, r, r, 180, 270);
}

// Each letter draws its skeleton from column x and returns its width.
double letter(char c, double x) {
  const double h = cap, m = cap / 2;
  switch (c) {
    case 'Q':
      rounded_box(x, x + 17, 7);
      line(x + 12, h - 3, x + 19.5, h + 3);
      return 17;
    case 'U':
      line(x, 0, x, h - 7);
      arc(x + 7, h - 7, 7, 7, 180, 90);
      line(x + 7, h, x + 8, h);
      arc(x + 8, h - 7, 7, 7, 90, 0);
      line(x + 15, h - 7, x + 15, 0);
      return 15;
    case 'I':
      line(x, 0, x, h);
      return 0;
    case 'N':
      line(x, h, x, 0);
      line(x, 0, x + 14, h);
      line(x + 14, h, x + 14, 0);
      return 14;
    case 'T':
      line(x, 0, x + 15, 0);
      line(x + 7.5, 0, x + 7.5, h);
      return 15;
    case 'A':
      line(x, h, x, 8);
      arc(x + 7.5, 8, 7.5, 8, 180, 360);
      line(x + 15, 8, x + 15, h);
      line(x, m + 2, x + 15, m + 2);
      return 15;
    case 'V':
      line(x, 0, x + 7.5, h);
      line(x + 7.5, h, x + 15, 0);
      return 15;
    case 'E':
      line(x + 13, 0, x, 0);
      line(x, 0, x, h);
      line(x, h, x + 13, h);
      line(x, m, x + 10, m);
      return 13;
    case 'L':
      line(x, 0, x, h);
      line(x, h, x + 12, h);
      return 12;
  }
  return 0;
}

double distance(Point p, const Segment& s, Point& nearest) {
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  nearest = {s.a.x + t * dx, s.a.y + t * dy};
  return std::hypot(p.x - nearest.x, p.y - nearest.y);
}

// Distance from a point of the picture to the skeleton, and the direction
// from the skeleton to the point (for the tube's shading).
double field(Point p, Point& direction) {
  const Point upright{p.x + (p.y - top - cap) * slant, p.y - top};  // undo the lean
  double best = 1e9;
  for (const Segment& s : skeleton) {
    Point q;
    const double d = distance(upright, s, q);
    if (d < best) {
      best = d;
      direction = d > 0 ? Point{(upright.x - q.x) / d, (upright.y - q.y) / d} : Point{0, 0};
    }
  }
  return best;
}

struct Colour {
  double r, g, b;
};

Colour mix(Colour a, Colour b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Sunset from the top of the letters to their bottom: pale gold, orange,
// hot pink, violet.
Colour gradient(double y) {
  const Colour stops[] = {{255, 244, 170}, {255, 150, 40}, {240, 40, 130}, {120, 30, 200}};
  const double t = std::clamp((y - top + half_stroke) / (cap + 2 * half_stroke), 0.0, 1.0) * 3;
  const int i = std::min(2, static_cast<int>(t));
  return mix(stops[i], stops[i + 1], t - i);
}

// One sample: the fill, the rim, the shadow, or nothing (false).
bool sample(Point p, Colour& colour) {
  Point n;
  const double d = field(p, n);
  if (d < half_stroke) {
    const double e = d / half_stroke;  // 0 on the skeleton, 1 at the rim
    const double nx = n.x * e, ny = n.y * e, nz = std::sqrt(std::max(0.0, 1 - e * e));
    const double lx = -0.45, ly = -0.6, lz = 0.66;  // light from the upper left, towards the viewer
    const double lit = std::max(0.0, nx * lx + ny * ly + nz * lz);
    const double shine = std::pow(lit, 24) * 0.8;
    const Colour base = gradient(p.y);
    const double k = 0.35 + 0.75 * lit;
    colour = {std::min(255.0, base.r * k + 255 * shine), std::min(255.0, base.g * k + 255 * shine),
              std::min(255.0, base.b * k + 255 * shine)};
    return true;
  }
  if (d < half_stroke + outline) {
    colour = {24, 6, 44};
    return true;
  }
  if (field({p.x - shadow_dx, p.y - shadow_dy}, n) < half_stroke + outline) {
    colour = {60, 10, 90};
    return true;
  }
  return false;
}

}  // namespace

Image make_logo() {
  const char name[] = "QUINTAVELL";
  const double gap = 2 * half_stroke + 2 * outline + 1.2;  // between the skeletons of two letters
  double x = 0;
  for (const char* c = name; *c; ++c) x += letter(*c, x) + gap;
  // Centred: the strokes reach half_stroke + outline beyond the skeleton,
  // the lean moves the top by cap * slant, the shadow adds shadow_dx.
  const double reach = half_stroke + outline;
  const double left = (252 - (x - gap + 2 * reach + cap * slant + shadow_dx)) / 2 + reach;
  for (Segment& s : skeleton) {
    s.a.x += left;
    s.b.x += left;
  }

  Image image(252, 48, key);
  const int n = 4;  // 4 x 4 samples per pixel
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 252; ++x) {
      Colour sum{0, 0, 0};
      int covered = 0;
      for (int s = 0; s < n * n; ++s) {
        Colour c;
        if (!sample({x + (s % n + 0.5) / n, y + (s / n + 0.5) / n}, c)) continue;
        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        ++covered;
      }
      if (covered * 3 < n * n) continue;  // under a third covered: left to the key
      const auto channel = [covered](double v) { return static_cast<int>(std::lround(v / covered)); };
      image.at(x, y) = rgb(channel(sum.r), std::min(254, channel(sum.g)), channel(sum.b));  // never the key's green 255
    }
  }
  reduce_colours(image, 15, key);
  return image;
}
