// compare_positions: where our player and the two peers part on a song.
//
// For each song, the (order, row) at the start of every row of the first
// pass and the pass's length, from our player under the tracker and the
// strict rules, from libxmp and from libopenmpt; then where each course
// parts from the others. A row that directly follows itself (a loop of one
// row) counts once in every course, since one of the peers cannot show it.
//
// Usage: compare_positions [--table] [--rows] [--passes=N] SONG.xm...
//   --table  one Markdown table row per song: the four lengths in seconds
//            and the verdicts, under a header
//   --rows   also print every course in full
//   --passes=N  N passes of each song instead of the first alone (each
//            player ends a pass where it sees the song come back, so that
//            where a song goes after the first pass shows too)
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "tools/compare_positions/course.h"

namespace {

struct Named {
  const char* name;
  Course course;
  std::vector<RowStart> folded;  // consecutive repeats of one position counted once
};

std::vector<RowStart> fold_repeats(const std::vector<RowStart>& rows) {
  std::vector<RowStart> folded;
  for (const RowStart& r : rows)
    if (folded.empty() || folded.back().order != r.order || folded.back().row != r.row) folded.push_back(r);
  return folded;
}

// The first index at which the two folded courses differ, or -1 when they are the same.
long parting(const std::vector<RowStart>& a, const std::vector<RowStart>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i].order != b[i].order || a[i].row != b[i].row) return static_cast<long>(i);
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

std::string time_text(uint64_t frames) {
  const uint64_t ms = frames * 1000 / course_rate;
  char text[32];
  std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ".%03" PRIu64, ms / 60000, ms / 1000 % 60, ms % 1000);
  return text;
}

std::string length_text(const Course& c) {
  if (!c.loaded) return "refused";
  return c.cut ? "no end" : time_text(c.frames);
}

// Lengths agree when they lie within a tick (at the end's tempo) of each other,
// and within the frames to which either knows its rows.
bool lengths_agree(const Course& a, const Course& b) {
  if (!a.loaded || !b.loaded) return a.loaded == b.loaded;
  if (a.cut || b.cut) return a.cut == b.cut;
  const uint64_t gap = a.frames > b.frames ? a.frames - b.frames : b.frames - a.frames;
  return gap <= std::max(a.last_tick_frames, b.last_tick_frames) + std::max(a.resolution, b.resolution);
}

bool same(const Named& a, const Named& b) {
  return a.course.loaded == b.course.loaded && parting(a.folded, b.folded) < 0 && lengths_agree(a.course, b.course);
}

std::string position_text(const std::vector<RowStart>& rows, long at) {
  if (at >= static_cast<long>(rows.size())) return "(end)";
  char text[24];
  std::snprintf(text, sizeof text, "%d:%d", rows[at].order, rows[at].row);
  return text;
}

// Names where `ours` parts from the peers, with a few positions of each from there.
void print_parting(const Named& ours, std::initializer_list<const Named*> others) {
  for (const Named* peer : others) {
    if (same(ours, *peer)) {
      std::printf("  %s = %s\n", ours.name, peer->name);
      continue;
    }
    if (!ours.course.loaded || !peer->course.loaded) {
      std::printf("  %s: %s, %s: %s\n", ours.name, length_text(ours.course).c_str(), peer->name,
                  length_text(peer->course).c_str());
      continue;
    }
    const long at = parting(ours.folded, peer->folded);
    if (at < 0) {
      std::printf("  %s: same rows as %s, lengths %s and %s\n", ours.name, peer->name,
                  length_text(ours.course).c_str(), length_text(peer->course).c_str());
      continue;
    }
    const uint64_t when = at < static_cast<long>(peer->folded.size()) ? peer->folded[at].frame : peer->course.frames;
    std::printf("  %s parts from %s at row start %ld (%s):", ours.name, peer->name, at, time_text(when).c_str());
    for (const Named* c : {&ours, peer}) {
      std::printf(" %s", c->name);
      for (long i = at > 0 ? at - 1 : 0; i < at + 4; ++i) std::printf(" %s", position_text(c->folded, i).c_str());
      std::printf(c == &ours ? " |" : "\n");
    }
  }
}

void print_rows(const Named& n) {
  std::printf("  %s:", n.name);
  for (const RowStart& r : n.course.rows) std::printf(" %d:%d", r.order, r.row);
  std::printf("\n");
}

std::vector<uint8_t> read_file(const std::string& path, bool* ok) {
  std::ifstream file(path, std::ios::binary);
  *ok = static_cast<bool>(file);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const char* verdict(const Named& ours, const Named& xmp, const Named& openmpt) {
  const bool peers_agree = same(xmp, openmpt);
  if (!peers_agree) return same(ours, xmp) ? "= libxmp" : same(ours, openmpt) ? "= libopenmpt" : "all differ";
  return same(ours, xmp) ? "= both" : "DIFFERS";
}

}  // namespace

int main(int argc, char** argv) {
  bool table = false;
  bool rows = false;
  int passes = 1;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table") == 0) {
      table = true;
    } else if (std::strcmp(argv[i], "--rows") == 0) {
      rows = true;
    } else if (std::strncmp(argv[i], "--passes=", 9) == 0 && std::atoi(argv[i] + 9) >= 1) {
      passes = std::atoi(argv[i] + 9);
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: compare_positions [--table] [--rows] [--passes=N] SONG.xm...\n");
      return 2;
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "usage: compare_positions [--table] [--rows] [--passes=N] SONG.xm...\n");
    return 2;
  }
  if (table) {
    std::printf("| song | tracker | strict | libxmp | libopenmpt | peers | tracker | strict |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
  }
  int status = 0;
  for (const std::string& path : paths) {
    bool ok;
    const std::vector<uint8_t> bytes = read_file(path, &ok);
    const std::string name = std::filesystem::path(path).stem().string();
    if (!ok) {
      std::fprintf(stderr, "compare_positions: %s cannot be read\n", path.c_str());
      status = 1;
      continue;
    }
    Named tracker{"tracker", ours_course(bytes, OurRules::tracker, passes), {}};
    Named strict{"strict", ours_course(bytes, OurRules::strict, passes), {}};
    Named xmp{"libxmp", xmp_course(bytes, passes), {}};
    Named openmpt{"libopenmpt", openmpt_course(bytes, passes), {}};
    for (Named* n : {&tracker, &strict, &xmp, &openmpt}) n->folded = fold_repeats(n->course.rows);
    const bool peers_agree = same(xmp, openmpt);
    if (table) {
      std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", name.c_str(), length_text(tracker.course).c_str(),
                  length_text(strict.course).c_str(), length_text(xmp.course).c_str(),
                  length_text(openmpt.course).c_str(), peers_agree ? "agree" : "differ",
                  verdict(tracker, xmp, openmpt), verdict(strict, xmp, openmpt));
      continue;
    }
    std::printf("== %s: tracker %s, strict %s, libxmp %s, libopenmpt %s; rows %zu %zu %zu %zu\n", name.c_str(),
                length_text(tracker.course).c_str(), length_text(strict.course).c_str(),
                length_text(xmp.course).c_str(), length_text(openmpt.course).c_str(), tracker.folded.size(),
                strict.folded.size(), xmp.folded.size(), openmpt.folded.size());
    print_parting(xmp, {&openmpt});
    print_parting(tracker, {&xmp, &openmpt});
    print_parting(strict, {&xmp, &openmpt});
    if (rows)
      for (const Named* n : {&tracker, &strict, &xmp, &openmpt}) print_rows(*n);
  }
  return status;
}
