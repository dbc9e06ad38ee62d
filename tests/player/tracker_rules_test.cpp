// The tracker rules beside the strict ones: each song of rule_cases() played
// under both rule sets, its course (the order and row at the start of every
// row of the first pass) held against what the tracker plays and what the
// strict rules play, and the song's dry run against the rows played: the
// pass it measures ends where the sequencer starts a row it has played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "player/module.h"
#include "player/playback.h"
#include "player/player.h"
#include "player/sequencer.h"
#include "player/song_flow.h"
#include "tools/rule_cases/rule_cases.h"

using namespace player;

namespace {

// Rows as runs: "0:0-8 0:4-15 1:4" is rows 0..8 of order 0, rows 4..15 of
// order 0 again, then row 4 of order 1.
std::string as_runs(const std::vector<std::pair<int, int>>& rows) {
  std::ostringstream out;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1].first == rows[i].first && rows[j + 1].second == rows[j].second + 1) ++j;
    out << (i != 0 ? " " : "") << rows[i].first << ':' << rows[i].second;
    if (j != i) out << '-' << rows[j].second;
    i = j + 1;
  }
  return out.str();
}

struct RowStart {
  int order, row;
  uint64_t frame;
};

struct Course {
  std::string runs;            // the rows of the first pass, as runs
  bool ends_at_a_row = false;  // a row starts exactly where the dry run ends the pass
  bool comes_back = false;     // and that row is one the pass played
};

std::vector<RowStart>* noted;

void note_row(uint64_t frames_before, int32_t tick_before) {
  if (tick_before == 0) noted->push_back({module.order, module.row, frames_before});
}

// Plays the song under the rules a little beyond the first pass that the
// dry run measures.
Course course_of(const XmModule& song, SongRules rules) {
  const std::vector<uint8_t> bytes = xm_write(song);
  song_rules = rules;
  Course course;
  std::vector<RowStart> starts;
  if (player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY) != 0) {
    const SongFlow* flow = song_flow_of_loaded();
    const uint64_t length = flow != nullptr && flow->ends ? flow->first_pass_frames : 0;
    noted = &starts;
    output_tick_hook = note_row;
    std::vector<int16_t> values(2 * 4096);
    for (uint64_t done = 0; done < length + 4096; done += 4096) player_render(values.data(), 4096);
    output_tick_hook = nullptr;
    std::vector<std::pair<int, int>> rows;
    for (const RowStart& r : starts) {
      if (r.frame < length) rows.push_back({r.order, r.row});
      if (r.frame != length) continue;
      course.ends_at_a_row = true;
      course.comes_back = std::find(rows.begin(), rows.end(), std::pair<int, int>{r.order, r.row}) != rows.end();
    }
    course.runs = as_runs(rows);
  }
  player_stop();
  song_rules = SongRules::strict;
  return course;
}

struct RuleRow {
  const char* song;     // a name from rule_cases()
  const char* tracker;  // the course under the tracker rules: what both peers play
  const char* strict;   // the course under the strict rules
};

// Where the two peers disagree (D or B on the loop end's row, an E60 on
// another row after the loop's), the tracker rules play as the strict ones.
const RuleRow rule_rows[] = {
    {"loop_carry_alone", "0:0-8 0:4-8 0:4-15 1:4-15 2:0-15", "0:0-8 0:4-8 0:4-15 1:0-15 2:0-15"},
    {"loop_carry_last_row", "0:0-15 0:4-15 1:4-15 2:0-15", "0:0-15 0:4-15 1:0-15 2:0-15"},
    {"loop_carry_pattern_delay", "0:0-8 0:4-8 0:4-15 1:4-15 2:0-15", "0:0-8 0:4-8 0:4-15 1:0-15 2:0-15"},
    {"loop_carry_other_start_before", "0:0-8 0:4-8 0:4-15 1:4-15 2:0-15", "0:0-8 0:4-8 0:4-15 1:0-15 2:0-15"},
    {"loop_carry_two_channels", "0:0-8 0:4-8 0:4-12 0:10-15 1:10-15 2:0-15",
     "0:0-8 0:4-8 0:4-12 0:10-15 1:0-15 2:0-15"},
    {"loop_carry_same_pattern", "0:0-8 0:4-8 0:4-15 1:4-8 1:4-8 1:4-15 2:4-15",
     "0:0-8 0:4-8 0:4-15 1:0-8 1:4-8 1:4-15 2:0-15"},
    {"loop_carry_short_next", "0:0-10 0:8-15 1:0-3 2:0-15", "0:0-10 0:8-15 1:0-3 2:0-15"},
    {"loop_carry_song_end", "0:0-15 1:0-8 1:4-15", "0:0-15 1:0-8 1:4-15"},
    // Pattern breaks: a D that ends the loop's pattern starts the next order
    // where it says; the carried row may itself hold one.
    {"loop_carry_break_later_row", "0:0-8 0:4-8 0:4-12 1:0-15 2:0-15", "0:0-8 0:4-8 0:4-12 1:0-15 2:0-15"},
    {"loop_carry_break_later_row_7", "0:0-8 0:4-8 0:4-12 1:7-15 2:0-15", "0:0-8 0:4-8 0:4-12 1:7-15 2:0-15"},
    {"loop_carry_break_next_pattern", "0:0-8 0:4-8 0:4-15 1:4-6 2:0-15", "0:0-8 0:4-8 0:4-15 1:0-6 2:0-15"},
    {"loop_carry_break_chain", "0:0-8 0:4-15 1:4 2:0-4 3:0-4 4:0-4", "0:0-8 0:4-15 1:0-4 2:0-4 3:0-4 4:0-4"},
    {"loop_carry_break_same_row_after",
     "0:0-8 1:2-15 2:0-15 0:0-8 1:2-15 2:0-15 0:0-8 1:2-15 2:0-15",
     "0:0-8 1:2-15 2:0-15 0:0-8 1:2-15 2:0-15 0:0-8 1:2-15 2:0-15"},
    {"loop_carry_break_same_row_before",
     "0:0-8 1:4-15 2:0-15 0:0-8 1:4-15 2:0-15 0:0-8 1:2-15 2:0-15",
     "0:0-8 1:4-15 2:0-15 0:0-8 1:4-15 2:0-15 0:0-8 1:2-15 2:0-15"},
    // Position jumps.
    {"loop_carry_jump_later_row", "0:0-8 0:4-8 0:4-12 2:0-15", "0:0-8 0:4-8 0:4-12 2:0-15"},
    {"loop_carry_jump_next_pattern", "0:0-8 0:4-8 0:4-15 1:4-10 3:0-15", "0:0-8 0:4-8 0:4-15 1:0-10 3:0-15"},
    {"loop_carry_jump_same_row_after", "0:0-8 2:0-15 0:0-8 2:0-15 0:0-8 2:0-15",
     "0:0-8 2:0-15 0:0-8 2:0-15 0:0-8 2:0-15"},
    {"loop_carry_jump_same_row_before", "0:0-8 2:4-15 0:0-8 2:4-15 0:0-8 2:0-15",
     "0:0-8 2:4-15 0:0-8 2:4-15 0:0-8 2:0-15"},
    // Further loops and loop starts.
    {"loop_carry_second_loop", "0:0-8 0:4-8 0:4-15 1:4-10 1:6-15 2:6-15", "0:0-8 0:4-8 0:4-15 1:0-10 1:6-15 2:0-15"},
    {"loop_carry_second_loop_other_channel", "0:0-8 0:4-8 0:4-15 1:4-10 1:6-15 2:6-15",
     "0:0-8 0:4-8 0:4-15 1:0-10 1:6-15 2:0-15"},
    {"loop_carry_second_end_only", "0:0-8 0:4-8 0:4-15 1:4-10 1:4-15 2:0-15",
     "0:0-8 0:4-8 0:4-15 1:0-10 1:4-15 2:0-15"},
    {"loop_carry_second_start_only", "0:0-8 0:4-8 0:4-15 1:4-15 2:0-15", "0:0-8 0:4-8 0:4-15 1:0-15 2:0-15"},
    {"loop_start_only", "0:0-15 1:0-15 2:0-15", "0:0-15 1:0-15 2:0-15"},
    {"loop_carry_restart_after", "0:0-8 0:4-8 0:4-15 1:0-15 2:0-15", "0:0-8 0:4-8 0:4-15 1:0-15 2:0-15"},
    {"loop_carry_other_start_after", "0:0-8 0:4-8 0:4-15 1:0-15 2:0-15", "0:0-8 0:4-8 0:4-15 1:0-15 2:0-15"},
    {"loop_carry_other_start_inside", "0:0-8 0:4-8 0:4-15 1:0-15 2:0-15", "0:0-8 0:4-8 0:4-15 1:0-15 2:0-15"},
    {"loop_carry_start_on_other_channel", "0:0-8 0:0-8 0:0-15 1:0-15 2:0-15", "0:0-8 0:0-8 0:0-15 1:0-15 2:0-15"},
};

const RuleCase& named_case(const std::string& name) {
  static const std::vector<RuleCase> cases = rule_cases();
  for (const RuleCase& c : cases)
    if (c.name == name) return c;
  ADD_FAILURE() << "no rule case " << name;
  return cases.front();
}

class TrackerRules : public ::testing::TestWithParam<RuleRow> {};

TEST_P(TrackerRules, EachRuleSetPlaysItsCourseAndTheDryRunMeasuresIt) {
  const RuleRow& r = GetParam();
  const RuleCase& song = named_case(r.song);
  const Course tracker = course_of(song.module, SongRules::tracker);
  const Course strict = course_of(song.module, SongRules::strict);
  EXPECT_EQ(tracker.runs, r.tracker) << song.shows;
  EXPECT_EQ(strict.runs, r.strict) << song.shows;
  EXPECT_TRUE(tracker.ends_at_a_row && tracker.comes_back);
  EXPECT_TRUE(strict.ends_at_a_row && strict.comes_back);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackerRules, ::testing::ValuesIn(rule_rows),
                         [](const ::testing::TestParamInfo<RuleRow>& info) { return std::string(info.param.song); });

}  // namespace
