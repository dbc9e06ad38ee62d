// The tracker rules beside the strict ones: each song of rule_cases() played
// under both rule sets, its course (the order and row at the start of every
// row of the first pass) held against what the tracker plays and what the
// strict rules play, and the song's length against the rows played: the
// pass it measures ends where the second pass starts with a row the first
// one played. Songs are opened and played through the qv_ calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "player/song.h"
#include "quintavell/quintavell.h"
#include "tests/player/load_fixture.h"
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
  uint64_t frames = 0;         // the first pass's length
  bool length_in_ms = false;   // qv_length_ms says as much
  bool ends_at_a_row = false;  // the second pass starts with a row where the first ends
  bool comes_back = false;     // and that row is one the first pass played
};

void note_row(void* user, const qv_tick* tick) {
  if (tick->tick == 0) static_cast<std::vector<RowStart>*>(user)->push_back({tick->order, tick->row, tick->frame});
}

// The song opened under the rules for `passes` passes and rendered to its
// end, as a program does; the rows it started and the frames it rendered.
uint64_t play_through(const std::vector<uint8_t>& bytes, uint32_t rules, int32_t passes, std::vector<RowStart>* starts,
                      uint64_t* length_ms) {
  qv_options options = QV_OPTIONS_INIT;
  options.rules = rules;
  options.passes = passes;
  qv_song* song = qv_open_memory(bytes.data(), bytes.size(), &options, nullptr);
  if (song == nullptr) return 0;
  *length_ms = qv_length_ms(song);
  qv_set_tick_hook(song, note_row, starts);
  std::vector<int16_t> values(2 * 4096);
  uint64_t frames = 0;
  for (size_t got = 1; got != 0; frames += got) got = qv_render_s16(song, values.data(), 4096);
  qv_close(song);
  return frames;
}

// The first pass under the rules, and what the second one starts with.
Course course_of(const XmModule& song, uint32_t rules) {
  const std::vector<uint8_t> bytes = xm_write(song);
  Course course;
  std::vector<RowStart> first, both;
  uint64_t length_ms = 0;
  course.frames = play_through(bytes, rules, 1, &first, &length_ms);
  course.length_in_ms = length_ms == course.frames * 1000 / QV_DEFAULT_RATE;
  play_through(bytes, rules, 2, &both, &length_ms);
  std::vector<std::pair<int, int>> rows;
  for (const RowStart& r : first) rows.push_back({r.order, r.row});
  course.runs = as_runs(rows);
  for (const RowStart& r : both) {
    if (r.frame != course.frames) continue;
    course.ends_at_a_row = true;
    course.comes_back = std::find(rows.begin(), rows.end(), std::pair<int, int>{r.order, r.row}) != rows.end();
  }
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
    {"loop_carry_two_loops_same_rows", "0:0-8 0:4-8 0:4-8 0:4-8 0:4-8 0:4-15 1:4-15 2:0-15",
     "0:0-8 0:4-8 0:4-8 0:4-8 0:4-8 0:4-15 1:0-15 2:0-15"},
    {"loop_carry_overlapping", "0:0-6 0:2-8 0:4-6 0:2-8 0:4-6 0:2-15 1:0-15 2:0-15",
     "0:0-6 0:2-8 0:4-6 0:2-8 0:4-6 0:2-15 1:0-15 2:0-15"},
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
    // A break's row counts in the pattern it goes to (8 rows), not in the
    // one it leaves (4 rows); past the rows of both, row 0.
    {"break_past_own_rows", "0:0-1 1:5-7 2:0-7", "0:0-1 1:0-7 2:0-7"},
    {"break_to_own_row_count", "0:0-1 1:4-7 2:0-7", "0:0-1 1:0-7 2:0-7"},
    {"break_past_both", "0:0-1 1:0-7 2:0-7", "0:0-1 1:0-7 2:0-7"},
    {"jump_break_past_own_rows", "0:0-1 2:5-7", "0:0-1 1:0-7 2:0-7"},
    {"break_jump_past_own_rows", "0:0-1 2:0-7", "0:0-1 2:0-7"},
    {"break_past_own_rows_last_order", "0:0-7 1:0-1", "0:0-7 1:0-1"},
    // A break in the last order, or a jump past the song, goes on at the
    // restart position.
    {"break_on_last_order", "0:0-1 1:0-1 2:0-3 1:2-7", "0:0-1 1:0-1 2:0-3 0:2-7"},
    {"break_on_last_order_restart_past", "0:0-1 1:0-1 2:0-3 0:2-7", "0:0-1 1:0-1 2:0-3 0:2-7"},
    {"jump_past_song_restart", "0:0-1 1:5-6 2:0-3 1:0-4", "0:0-1 1:5-6 2:0-3"},
    {"jump_to_song_length_restart", "0:0-1 1:5-6 2:0-3 1:0-4", "0:0-1 1:5-6 2:0-3"},
    {"jump_far_past_song_restart", "0:0-1 1:5-6 2:0-3 1:0-4", "0:0-1 1:5-6 2:0-3"},
    {"jump_past_song_not_last", "0:0-1 1:5-6 2:0-3 1:0-4", "0:0-1 1:5-6 2:0-3"},
    {"jump_break_on_last_order", "0:0-1 1:0-1 2:0-3 1:2-7", "0:0-1 1:0-1 2:0-3 1:2-7"},
    {"run_off_last_order", "0:0-1 1:0-1 2:0-7", "0:0-1 1:0-1 2:0-7"},
    // Where the peers disagree: a loop row past the pattern's rows.
    {"loop_back_past_own_rows", "0:0-7 1:0-2 2:0-7 0:0-7 1:0-3 2:0-7", "0:0-7 1:0-2 2:0-7 0:0-7 1:0-3 2:0-7"},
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
  const Course tracker = course_of(song.module, QV_RULES_TRACKER);
  const Course strict = course_of(song.module, QV_RULES_STRICT);
  EXPECT_EQ(tracker.runs, r.tracker) << song.shows;
  EXPECT_EQ(strict.runs, r.strict) << song.shows;
  for (const Course* c : {&tracker, &strict}) {
    EXPECT_TRUE(c->length_in_ms);
    EXPECT_TRUE(c->ends_at_a_row && c->comes_back);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackerRules, ::testing::ValuesIn(rule_rows),
                         [](const ::testing::TestParamInfo<RuleRow>& info) { return std::string(info.param.song); });

}  // namespace

namespace {

// A pattern delay repeats its row at the speed the row's first tick ends
// with under the tracker rules; the strict rules count it in the speed in
// force when EEx acts. Rows of 2 ticks before the F, of 5 after, 20 ms a tick.
struct DelayRow {
  const char* song;
  uint64_t tracker_ms, strict_ms;
};

const DelayRow delay_rows[] = {
    {"delay_then_speed", 880, 760},  // 2 rows of 2 ticks, the delayed row 3 x 5, 5 rows of 5: 44 ticks; strict 5 + 2 x 2
    {"speed_then_delay", 880, 880},
    {"delay_then_tempo", 392, 392},  // the tempo changes the tick, not the count
};

class TrackerRulesDelay : public ::testing::TestWithParam<DelayRow> {};

TEST_P(TrackerRulesDelay, CountsTheDelayedRowsInTheSpeedTheRowEndsWith) {
  const DelayRow& r = GetParam();
  const std::vector<uint8_t> bytes = xm_write(named_case(r.song).module);
  for (const uint32_t rules : {QV_RULES_TRACKER, QV_RULES_STRICT}) {
    qv_options options = QV_OPTIONS_INIT;
    options.rules = rules;
    qv_song* song = qv_open_memory(bytes.data(), bytes.size(), &options, nullptr);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(qv_length_ms(song), rules == QV_RULES_TRACKER ? r.tracker_ms : r.strict_ms) << "rules " << rules;
    qv_close(song);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackerRulesDelay, ::testing::ValuesIn(delay_rows),
                         [](const ::testing::TestParamInfo<DelayRow>& info) { return std::string(info.param.song); });

// Instruments of more than 16 samples: refused under the strict rules (by
// the program-wide calls too); under the tracker rules loaded, the key map
// reaching any sample. Samples below first_sounding are silent, each one
// from there on louder than the one before, and the song's notes on channel
// 0 (every second row, two ticks a row) name them in turn.
struct SampleRow {
  const char* song;
  int notes;
  int first_sounding;  // the slot of the first note's sample
};

const SampleRow sample_rows[] = {
    {"samples_23", 7, 16},  // the key map sends C-4..F#4 to samples 16-22
    {"samples_40", 1, 39},
    {"samples_255", 1, 254},
};

class TrackerRulesSamples : public ::testing::TestWithParam<SampleRow> {};

TEST_P(TrackerRulesSamples, LoadUnderTheTrackerRulesOnlyAndPlayTheSamplesTheKeyMapNames) {
  const SampleRow& r = GetParam();
  const XmModule& module = named_case(r.song).module;
  const std::vector<uint8_t> bytes = xm_write(module);

  qv_options options = QV_OPTIONS_INIT;
  options.rules = QV_RULES_STRICT;
  qv_status status = QV_OK;
  EXPECT_EQ(qv_open_memory(bytes.data(), bytes.size(), &options, &status), nullptr);
  EXPECT_EQ(status, QV_ERROR_TOO_MANY_SAMPLES);
  EXPECT_EQ(player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY), 0);
  EXPECT_STREQ(player_get_failure(), "an instrument has more than 16 samples");

  options.rules = QV_RULES_TRACKER;
  qv_song* song = qv_open_memory(bytes.data(), bytes.size(), &options, &status);
  ASSERT_NE(song, nullptr) << qv_status_text(status);
  EXPECT_EQ(qv_get_info(song)->instruments[0].sample_count, static_cast<int32_t>(module.instruments[0].samples.size()));
  constexpr size_t note_frames = 2 * 2 * 882;
  std::vector<int16_t> values(2 * note_frames);
  double last_level = 0;
  for (int k = 0; k < r.notes; ++k) {
    // The channel is read one frame into the note: the renderer works in
    // blocks of 1,024 frames, and the channel stands where its block ends.
    ASSERT_EQ(qv_render_s16(song, values.data(), 1), 1u);
    qv_channel channel;
    qv_get_channel(song, 0, &channel);
    EXPECT_EQ(channel.sample, r.first_sounding + k) << "note " << k;
    ASSERT_EQ(qv_render_s16(song, values.data() + 2, note_frames - 1), note_frames - 1);
    double level = 0;
    for (int16_t v : values) level += std::abs(v);
    EXPECT_GT(level, last_level) << "note " << k << " sounds its sample";
    last_level = level;
  }
  qv_close(song);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackerRulesSamples, ::testing::ValuesIn(sample_rows),
                         [](const ::testing::TestParamInfo<SampleRow>& info) { return std::string(info.param.song); });

}  // namespace

namespace {

// A sample table costs what the sample headers the file holds take: 254
// instruments of one sample each and a last one that claims 255 samples
// where the file ends (its headers read as zeros) load on a heap of four
// times the file.
class TrackerRulesSamplesCost : public LoadTest {};

TEST_F(TrackerRulesSamplesCost, IsBoundedByWhatTheFileHolds) {
  XmModule m;
  m.patterns.push_back(xm_pattern(4));
  for (int n = 0; n < 254; ++n) m.instruments.push_back(xm_instrument(xm_square_sample(2, 10)));
  XmInstrument claim;
  claim.stored_sample_count = 255;
  m.instruments.push_back(claim);
  const std::vector<uint8_t> bytes = xm_write(m);
  HeapDestroy(player_heap);
  player_heap = HeapCreate(0, 0, 4 * bytes.size());
  module.rules = SongRules::tracker;
  EXPECT_EQ(load_bytes(bytes), 1) << load_failure_text(module_load_failure);
}

}  // namespace
