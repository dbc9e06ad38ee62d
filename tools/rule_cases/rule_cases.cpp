/*
 * Builds a list of short XM songs, each setting up one meeting of pattern loops, breaks, jumps,
 * delays or large instruments on which players may part. Every case starts from a fresh
 * plain_song, so nothing carries over from one to the next; put and loop then write effect cells
 * into its patterns, and loop_case joins the finished module to a name and a description. Where a
 * pattern needs another length, it is replaced before effects are put in it, as the replacement
 * discards whatever the old one held. The list keeps the order in which the cases are pushed.
 */
#include "tools/rule_cases/rule_cases.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr uint8_t loop_start = 0x60;  // E60: the loop starts at this row

// `patterns` patterns of `rows` rows, played once each in order, at speed 2
// (rows of two ticks keep the songs short); one note sounds from the start
// on the last channel, so that every song plays something.
XmModule plain_song(int patterns, uint16_t rows) {
  // At least one pattern is needed, since the note goes into pattern 0, and at most 256, since an
  // order is one byte.
  XmModule m;
  m.tracker_name = "FastTracker v2.00";  // as the tracker writes it: the peers play such songs as it does
  m.speed = 2;
  // Leaves only the orders pushed below, so that order p plays pattern p and the cases can use the
  // two numbers alike.
  m.orders.clear();
  for (int p = 0; p < patterns; ++p) {
    m.patterns.push_back(xm_pattern(rows));
    m.orders.push_back(static_cast<uint8_t>(p));
  }
  m.instruments.push_back(xm_instrument(xm_sine_sample(32, 100)));
  // The cases put their effects on channels 0 to 2, so this cell on channel 3 is not overwritten
  // by them.
  m.patterns[0].set(0, 3, xm_cell("C-4", 1));
  return m;
}

// An XM cell has room for one effect, so effects that share a row must go on different channels.
void put(XmModule& m, int pattern, int row, int channel, char effect, uint8_t param) {
  m.patterns[pattern].set(row, channel, xm_cell("", 0, 0, xm_fx(effect), param));
}

// E60 at `from`, E6x at `to` (x = `times`) on one channel of one pattern.
void loop(XmModule& m, int pattern, int channel, int from, int to, uint8_t times) {
  put(m, pattern, from, channel, 'E', loop_start);
  // The count must be 1 to 15: 2 gives 0x62, which plays the rows three times in all, while 0
  // would write a second E60 and 16 would give 0x70, another command.
  put(m, pattern, to, channel, 'E', static_cast<uint8_t>(loop_start | times));
}

// Takes the module by value: the callers pass a named m, which is copied, and that copy is moved
// into the case.
RuleCase loop_case(const std::string& name, const std::string& shows, XmModule m) {
  return RuleCase{name, shows, std::move(m)};
}

}  // namespace

// Names must stay unique, because write_rule_cases makes DIR/NAME.xm from each and a repeated name
// would write over the earlier song.
std::vector<RuleCase> rule_cases() {
  std::vector<RuleCase> cases;
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    cases.push_back(loop_case("loop_carry_alone", "a loop of rows 4-8 in the first pattern, nothing else", m));
  }
  {
    XmModule m = plain_song(3, 16);
    // Row 15 is the last of 16, so the end of the loop and the end of the pattern fall on the same
    // row.
    loop(m, 0, 0, 4, 15, 1);
    cases.push_back(loop_case("loop_carry_last_row", "a loop that ends on the pattern's last row", m));
  }
  {
    XmModule m = plain_song(3, 16);
    put(m, 0, 6, 0, 'E', loop_start);
    cases.push_back(loop_case("loop_start_only", "E60 with no loop end after it", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    // The break stands to the right of the loop end here and to the left of it in the next case;
    // the pair shows whether channel order matters.
    put(m, 0, 8, 1, 'D', 0x02);
    cases.push_back(loop_case("loop_carry_break_same_row_after", "D02 on the loop end's row, on a later channel", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 1, 4, 8, 2);
    put(m, 0, 8, 0, 'D', 0x02);
    cases.push_back(loop_case("loop_carry_break_same_row_before", "D02 on the loop end's row, on an earlier channel", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    // Row 12 lies past the loop's end, so the break is met only once the loop is done.
    put(m, 0, 12, 1, 'D', 0x00);
    cases.push_back(loop_case("loop_carry_break_later_row", "D00 on a later row of the loop's pattern", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    // Row 7 is neither 0 nor the loop's row 4, so the row the next pattern starts on tells which
    // of the three was used.
    put(m, 0, 12, 1, 'D', 0x07);
    cases.push_back(loop_case("loop_carry_break_later_row_7", "D07 on a later row of the loop's pattern", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    // Row 6 is reached whether this pattern is entered at row 0 or at the carried row 4.
    put(m, 1, 6, 1, 'D', 0x00);
    cases.push_back(loop_case("loop_carry_break_next_pattern", "D00 on row 6 of the next pattern, where the carried row 4 starts it", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    put(m, 0, 8, 1, 'B', 0x02);
    cases.push_back(loop_case("loop_carry_jump_same_row_after", "B02 on the loop end's row, on a later channel", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 1, 4, 8, 2);
    put(m, 0, 8, 0, 'B', 0x02);
    cases.push_back(loop_case("loop_carry_jump_same_row_before", "B02 on the loop end's row, on an earlier channel", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    put(m, 0, 12, 1, 'B', 0x02);
    cases.push_back(loop_case("loop_carry_jump_later_row", "B02 on a later row of the loop's pattern", m));
  }
  {
    // Four orders, so that B03 names one that exists and skips order 2.
    XmModule m = plain_song(4, 16);
    loop(m, 0, 0, 4, 8, 2);
    put(m, 1, 10, 1, 'B', 0x03);
    cases.push_back(loop_case("loop_carry_jump_next_pattern", "B03 on row 10 of the next pattern", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    // The second loop starts below row 4, so its E60 is met even when the pattern is entered at
    // the carried row.
    loop(m, 1, 0, 6, 10, 1);
    cases.push_back(loop_case("loop_carry_second_loop", "a second loop (rows 6-10) on the same channel of the next pattern", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    loop(m, 1, 1, 6, 10, 1);
    cases.push_back(loop_case("loop_carry_second_loop_other_channel", "a second loop (rows 6-10) on another channel of the next pattern", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    // Written with put because loop would add an E60; channel 0 is the one that ran the loop in
    // pattern 0.
    put(m, 1, 10, 0, 'E', 0x61);
    cases.push_back(loop_case("loop_carry_second_end_only", "E61 in the next pattern with no E60 there", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    put(m, 1, 6, 0, 'E', loop_start);
    cases.push_back(loop_case("loop_carry_second_start_only", "E60 in the next pattern with no loop end", m));
  }
  {
    XmModule m = plain_song(3, 16);
    // Only rows 0 to 3 exist here, so the loop's start row 8 has no counterpart in this pattern.
    m.patterns[1] = xm_pattern(4);
    loop(m, 0, 0, 8, 10, 1);
    cases.push_back(loop_case("loop_carry_short_next", "a carried row 8 into a next pattern of 4 rows", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    loop(m, 0, 1, 10, 12, 1);
    cases.push_back(loop_case("loop_carry_two_channels", "two loops one after the other on two channels of one pattern", m));
  }
  {
    XmModule m = plain_song(2, 16);
    loop(m, 1, 0, 4, 8, 1);
    m.restart_position = 0;
    cases.push_back(loop_case("loop_carry_song_end", "a loop in the last order: the song comes back to its restart", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    // The two ends share row 8 but ask for different counts, 2 on channel 0 and 1 on channel 1.
    loop(m, 0, 1, 4, 8, 1);
    cases.push_back(loop_case("loop_carry_two_loops_same_rows", "loops of the same rows on two channels", m));
  }
  {
    // The loops overlap: rows 2-6 on channel 1, rows 4-8 on channel 0. The
    // last E60 (row 4) and the last loop jump (to row 2) part.
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    loop(m, 0, 1, 2, 6, 1);
    cases.push_back(loop_case("loop_carry_overlapping", "overlapping loops on two channels (rows 2-6 and 4-8)", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    // The last E60 met is now on row 10, while the last loop jump went to row 4, so the two
    // possible sources of a carried row can be told apart.
    put(m, 0, 10, 1, 'E', loop_start);
    cases.push_back(loop_case("loop_carry_other_start_after", "E60 on another channel after the loop's end", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    put(m, 0, 6, 1, 'E', loop_start);
    cases.push_back(loop_case("loop_carry_other_start_inside", "E60 on another channel inside the loop", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    // The counterpart to the two cases above: the last E60 and the last loop jump both name row 4.
    put(m, 0, 2, 1, 'E', loop_start);
    cases.push_back(loop_case("loop_carry_other_start_before", "E60 on another channel before the loop", m));
  }
  {
    XmModule m = plain_song(3, 16);
    // Start and end are put one by one, since loop writes both on a single channel.
    put(m, 0, 4, 1, 'E', loop_start);
    put(m, 0, 8, 0, 'E', 0x62);
    cases.push_back(loop_case("loop_carry_start_on_other_channel", "E60 on channel 1, E62 on channel 0 of the same rows", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    put(m, 0, 12, 1, 'E', 0xE1);
    cases.push_back(loop_case("loop_carry_pattern_delay", "a pattern delay after the loop", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    // Order 1 plays pattern 0 again, so a carried row 4 lands on the very E60 that began the loop.
    // Pattern 2 is in the module but in no order.
    m.orders = {0, 0, 1};
    cases.push_back(loop_case("loop_carry_same_pattern", "the loop's pattern twice in a row", m));
  }
  {
    XmModule m = plain_song(3, 16);
    loop(m, 0, 0, 4, 8, 2);
    // On the loop's own channel, this moves the start row from 4 to 9 after the last jump back.
    put(m, 0, 9, 0, 'E', loop_start);
    cases.push_back(loop_case("loop_carry_restart_after", "E60 on the row after the loop's end", m));
  }
  {
    // The chain of the song the issue met: after the carried row, patterns that
    // break at that same row.
    XmModule m = plain_song(5, 16);
    loop(m, 0, 0, 4, 8, 1);
    // A pattern entered at row 4 plays that one row and breaks; entered at row 0 it plays five
    // rows, 0 to 4.
    for (int p = 1; p < 5; ++p) put(m, p, 4, 1, 'D', 0x00);
    cases.push_back(loop_case("loop_carry_break_chain", "patterns with D00 on row 4 after a loop started on row 4", m));
  }
  // Pattern breaks to a row that the pattern they leave does not have.
  {
    XmModule m = plain_song(3, 8);
    // Must come before the put below, which would otherwise be lost with the replaced pattern.
    m.patterns[0] = xm_pattern(4);
    put(m, 0, 1, 0, 'D', 0x05);
    cases.push_back(loop_case("break_past_own_rows", "D05 in a pattern of 4 rows, the next one of 8", m));
  }
  {
    XmModule m = plain_song(3, 8);
    m.patterns[0] = xm_pattern(4);
    // The digits of a break are read as decimal, so D10 means row 10, which neither 4 nor 8 rows
    // reach.
    put(m, 0, 1, 0, 'D', 0x10);
    cases.push_back(loop_case("break_past_both", "D10 in a pattern of 4 rows, the next one of 8", m));
  }
  {
    XmModule m = plain_song(3, 8);
    m.patterns[0] = xm_pattern(4);
    // The boundary: row 4 is the first that a pattern of rows 0 to 3 lacks, and the next pattern
    // has it.
    put(m, 0, 1, 0, 'D', 0x04);
    cases.push_back(loop_case("break_to_own_row_count", "D04 in a pattern of 4 rows, the next one of 8", m));
  }
  {
    XmModule m = plain_song(3, 8);
    m.patterns[0] = xm_pattern(4);
    put(m, 0, 1, 0, 'B', 0x02);
    put(m, 0, 1, 1, 'D', 0x05);
    cases.push_back(loop_case("jump_break_past_own_rows", "B02 then D05 in a pattern of 4 rows, order 2 of 8", m));
  }
  {
    XmModule m = plain_song(3, 8);
    m.patterns[0] = xm_pattern(4);
    // The channel argument and not the order of these calls puts D05 to the left of B02, the
    // reverse of the case above.
    put(m, 0, 1, 1, 'B', 0x02);
    put(m, 0, 1, 0, 'D', 0x05);
    cases.push_back(loop_case("break_jump_past_own_rows", "D05 then B02 in a pattern of 4 rows", m));
  }
  {
    XmModule m = plain_song(2, 8);
    m.patterns[1] = xm_pattern(4);
    // Order 1 is both the last order and the restart, so the song returns to the same 4 rows and
    // row 5 is missing there too.
    m.restart_position = 1;
    put(m, 1, 1, 0, 'D', 0x05);
    cases.push_back(loop_case("break_past_own_rows_last_order", "D05 in the last order, of 4 rows, restart position 1", m));
  }
  {
    XmModule m = plain_song(3, 8);
    m.patterns[1] = xm_pattern(4);
    // No loop end follows in pattern 0; the row is left for the E61 on the same channel of pattern
    // 1.
    put(m, 0, 6, 0, 'E', loop_start);
    put(m, 1, 2, 0, 'E', 0x61);
    cases.push_back(loop_case("loop_back_past_own_rows", "E61 in a pattern of 4 rows whose loop row (6) lies past them", m));
  }
  // Breaks and jumps out of the last order, with a restart position. Orders
  // 0 and 1 break on their row 1, so that the rows after it are still
  // unplayed when the last order leaves: where the song goes then shows.
  auto out_of_last_order = [&](const char* name, const char* shows, uint16_t restart, char first, uint8_t first_param,
                               char second, uint8_t second_param) {
    XmModule m = plain_song(3, 8);
    m.restart_position = restart;
    put(m, 0, 1, 2, 'D', 0x00);
    put(m, 1, 1, 2, 'D', 0x00);
    // Leaves on row 3 of 8, so that rows 4 to 7 of the last order stay unplayed as well.
    put(m, 2, 3, 0, first, first_param);
    // A zero character means there is no second effect; otherwise it shares row 3, one channel to
    // the right.
    if (second != 0) put(m, 2, 3, 1, second, second_param);
    cases.push_back(loop_case(name, shows, m));
  };
  // With restart position 1 the break points to row 2 of order 1, which is unplayed because that
  // order broke off on row 1.
  out_of_last_order("break_on_last_order", "D02 in the last order, restart position 1", 1, 'D', 0x02, 0, 0);
  out_of_last_order("break_on_last_order_restart_past", "D02 in the last order, restart position 5 (past the song)",
                    5, 'D', 0x02, 0, 0);
  out_of_last_order("jump_past_last_order", "B05 in a song of 3 orders, restart position 1", 1, 'B', 0x05, 0, 0);
  out_of_last_order("jump_to_song_length", "B03 in a song of 3 orders, restart position 1", 1, 'B', 0x03, 0, 0);
  // The restart is 0 and the jump names order 1, so the order that follows shows which of them was
  // used.
  out_of_last_order("jump_break_on_last_order", "B01 and D02 in the last order, restart position 0", 0, 'B', 0x01,
                    'D', 0x02);
  // Order 1 is entered at row 5 only, so that its row 0 is unplayed when B
  // names an order past the song.
  auto jump_past_song = [&](const char* name, const char* shows, uint8_t order) {
    XmModule m = plain_song(3, 8);
    m.restart_position = 1;
    // Order 0 breaks to row 5 of order 1, whose row 6 breaks to order 2, so order 1 plays rows 5
    // and 6 only.
    put(m, 0, 1, 2, 'D', 0x05);
    put(m, 1, 6, 2, 'D', 0x00);
    put(m, 2, 3, 0, 'B', order);
    cases.push_back(loop_case(name, shows, m));
  };
  {
    // The same from order 2 of 4: B past the song need not stand in the last order.
    XmModule m = plain_song(4, 8);
    m.restart_position = 1;
    put(m, 0, 1, 2, 'D', 0x05);
    put(m, 1, 6, 2, 'D', 0x00);
    // The orders are 0 to 3, so 9 is past the song while order 3 is still to come.
    put(m, 2, 3, 0, 'B', 0x09);
    cases.push_back(loop_case("jump_past_song_not_last", "B09 in order 2 of 4, restart position 1 (order 1 row 0 unplayed)", m));
  }
  jump_past_song("jump_past_song_restart", "B05 in a song of 3 orders, restart position 1 (order 1 row 0 unplayed)", 0x05);
  // Order 3 is the first number past orders 0 to 2, the boundary between a real target and a
  // missing one.
  jump_past_song("jump_to_song_length_restart", "B03 in a song of 3 orders, restart position 1 (order 1 row 0 unplayed)", 0x03);
  jump_past_song("jump_far_past_song_restart", "BFF in a song of 3 orders, restart position 1 (order 1 row 0 unplayed)", 0xFF);
  // F02 sets the speed the song already has, so it changes nothing and the last order plays all
  // its rows.
  out_of_last_order("run_off_last_order", "the last order runs off its end, restart position 1", 1, 'F', 0x02, 0, 0);
  // A pattern delay and a speed set later in the same row.
  {
    XmModule m = plain_song(1, 8);
    // EE2 makes the row last three times as long: 6 ticks if counted wholly at speed 2, 15 if
    // wholly at speed 5.
    put(m, 0, 2, 0, 'E', 0xE2);
    put(m, 0, 2, 1, 'F', 0x05);
    cases.push_back(loop_case("delay_then_speed", "EE2 on channel 0, F05 on channel 1 of the same row (speed 2 before)", m));
  }
  {
    XmModule m = plain_song(1, 8);
    put(m, 0, 2, 1, 'E', 0xE2);
    put(m, 0, 2, 0, 'F', 0x05);
    cases.push_back(loop_case("speed_then_delay", "F05 on channel 0, EE2 on channel 1 of the same row (speed 2 before)", m));
  }
  {
    XmModule m = plain_song(1, 8);
    put(m, 0, 2, 0, 'E', 0xE2);
    // Parameters from 0x20 up set the tempo, here 128 BPM, so the ticks change in length and the
    // speed stays 2.
    put(m, 0, 2, 1, 'F', 0x80);
    cases.push_back(loop_case("delay_then_tempo", "EE2 on channel 0, F80 (BPM) on channel 1 of the same row", m));
  }
  {
    // Each of 23 samples holds a square wave at its own volume; the key map
    // sends C-4.. to samples 16-22.
    XmModule m = plain_song(1, 16);
    XmInstrument big;
    for (int k = 0; k < 23; ++k) {
      // Samples 0 to 15 are silent and 16 to 22 rise from 40 to 100 in steps of 10, so the
      // loudness tells which sample played.
      XmSample s = xm_square_sample(32, k < 16 ? 0 : 40 + 10 * (k - 16));
      char name[8];
      std::snprintf(name, sizeof name, "s%d", k);
      s.name = name;
      big.samples.push_back(s);
    }
    // Keys count from 0 and C-4 is key 48: it gets sample 16, F#4 (key 54) gets 22, and key 55
    // starts again at 16. Lower keys go to silent samples.
    for (int n = 0; n < 96; ++n) big.sample_map[n] = static_cast<uint8_t>(n < 48 ? n % 16 : 16 + (n - 48) % 7);
    // Cells count instruments from 1, so instrument 1 in the notes below is this entry 0.
    m.instruments[0] = big;
    // A new pattern drops plain_song's note on channel 3, which would sound sample 16 along with
    // the first note.
    m.patterns[0] = xm_pattern(16);
    const char* notes[] = {"C-4", "C#4", "D-4", "D#4", "E-4", "F-4", "F#4"};
    for (int k = 0; k < 7; ++k) m.patterns[0].set(2 * k, 0, xm_cell(notes[k], 1));
    cases.push_back(loop_case("samples_23", "an instrument of 23 samples, notes C-4..F#4 on samples 16-22 (0-15 silent)", m));
  }
  {
    // 255 samples, the most the count's low byte names: the key map reaches the last.
    XmModule m = plain_song(1, 4);
    XmInstrument big;
    // Only sample 254 is audible, so a player that falls back to another one gives silence.
    for (int k = 0; k < 255; ++k) big.samples.push_back(xm_square_sample(32, k < 254 ? 0 : 90));
    big.sample_map.fill(254);
    m.instruments[0] = big;
    m.patterns[0].set(0, 0, xm_cell("C-4", 1));
    cases.push_back(loop_case("samples_255", "an instrument of 255 samples whose key map names only the last", m));
  }
  {
    // 40 samples: the key map reaches sample 39.
    XmModule m = plain_song(1, 4);
    XmInstrument big;
    for (int k = 0; k < 40; ++k) big.samples.push_back(xm_square_sample(32, k < 39 ? 0 : 90));
    // The map counts samples from 0, so 39 is the last of 40.
    big.sample_map.fill(39);
    m.instruments[0] = big;
    m.patterns[0].set(0, 0, xm_cell("C-4", 1));
    cases.push_back(loop_case("samples_40", "an instrument of 40 samples whose key map names only the last", m));
  }
  return cases;
}
