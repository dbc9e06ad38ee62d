// The mixer: resampling, loops, gain ramps and the faults it must not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "player/mixer.h"
#include "player/mixer_forms.h"
#include "tests/support/owned_song.h"

using namespace player;

namespace {

// Sets up samples and voices by hand, runs mixer_mix for a chosen number of frames and checks both
// the sums in accumulation and the state left in the voices. Mixing adds to what the area already
// holds, so tests that compare sums clear it between runs. A voice carries its position, direction
// and ramp from one call to the next, which lets a test split one passage into several stretches.
// A voice that has played out gives up its sample pointer and returns to position 0.
constexpr uint32_t one = 0;  // step_fraction of a step of exactly 1.0

// Each test mixes the voices of a song record of its own, on a private heap
// of its own.
class MixerTest : public ::testing::Test {
 protected:
  OwnedSong owned = new_song();
  Song& song = *owned;
  Voice (&voices)[voice_count] = owned->voices;
  MixFrame (&accumulation)[mix_frames_max] = owned->accumulation;

  // Each channel plays on its first voice, as at the start of a song, with
  // room to lay its loops out, as an opened song has.
  void SetUp() override {
    song.heap = HeapCreate(0, 0, 0);
    for (int k = 0; k < channel_max; ++k) song.channels[k].voice = &voices[k];
    song.laps = static_cast<LapArea*>(player_alloc(song, sizeof(LapArea) * channel_max));
  }

  // A sample block as the loader leaves it: the values, the guard, two zeros.
  Sample* sample(const std::vector<int16_t>& values, uint8_t loop_type = 0, uint32_t loop_start = 0,
                 uint32_t loop_length = 0) {
    uint32_t length = static_cast<uint32_t>(values.size());
    auto* s = static_cast<Sample*>(player_alloc(song, sizeof(Sample) + (length + 3) * sizeof(int16_t)));
    s->length = length;
    s->loop_type = loop_type;
    s->loop_start = loop_type ? loop_start : 0;
    s->loop_length = loop_type ? loop_length : length;
    std::copy(values.begin(), values.end(), s->data);
    if (loop_type == 1) s->data[length] = s->data[loop_start];
    if (loop_type == 2) s->data[length] = s->data[length - 1];
    return s;
  }

  // A voice playing at steady gains (no ramp to come).
  Voice* steady(int index, Sample* s, uint32_t step_integer, uint32_t step_fraction, int32_t left = 255,
                int32_t right = 255) {
    Voice* v = &voices[index];
    v->index = static_cast<uint32_t>(index);
    v->sample = s;
    v->step_integer = step_integer;
    v->step_fraction = step_fraction;
    v->target_gain_left = v->current_gain_left = v->seen_gain_left = left;
    v->target_gain_right = v->current_gain_right = v->seen_gain_right = right;
    return v;
  }

  std::vector<float> lefts(int frames) {
    std::vector<float> out;
    for (int i = 0; i < frames; ++i) out.push_back(accumulation[i].left);
    return out;
  }
};

TEST_F(MixerTest, SampleWithoutLoopPlaysOnceAndIdles) {
  Voice* v = steady(0, sample({100, -200, 300, -400}), 1, one, 255, 51);
  mixer_mix(song, accumulation, 6);
  EXPECT_EQ(lefts(6), (std::vector<float>{100, -200, 300, -400, 0, 0}));
  EXPECT_FLOAT_EQ(accumulation[2].right, 300.0f * 51 / 255);
  EXPECT_EQ(v->sample, nullptr);
  EXPECT_EQ(v->position, 0u);
  EXPECT_EQ(v->position_fraction, 0u);
}

TEST_F(MixerTest, HalfStepPlaysTwiceAsLong) {
  steady(0, sample({100, 200, 300}), 0, 0x80000000u);
  mixer_mix(song, accumulation, 8);
  EXPECT_EQ(lefts(8), (std::vector<float>{100, 150, 200, 250, 300, 150, 0, 0}));  // the last halfway to the guard 0
}

TEST_F(MixerTest, PairsAndSingleFramesAgree) {
  // The same voice in one stretch of 9 frames and in stretches of 1, 3 and 5.
  std::vector<int16_t> values;
  for (int i = 0; i < 40; ++i) values.push_back(static_cast<int16_t>(i * i * 7 - 3000));
  Sample* s = sample(values, 1, 5, 30);
  steady(0, s, 1, 0x3456789Au, 200, 17);
  mixer_mix(song, accumulation, 9);
  std::vector<MixFrame> whole(accumulation, accumulation + 9);
  std::memset(accumulation, 0, sizeof accumulation);
  std::memset(voices, 0, sizeof voices);
  steady(0, s, 1, 0x3456789Au, 200, 17);
  for (int at : {0, 1, 4}) mixer_mix(song, accumulation + at, at == 0 ? 1 : at == 1 ? 3 : 5);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(accumulation[i].left, whole[i].left) << i;
    EXPECT_EQ(accumulation[i].right, whole[i].right) << i;
  }
}

TEST_F(MixerTest, RampReachesItsTargetsAfter128Frames) {
  struct Case {
    const char* what;
    std::vector<int> stretches;
    uint8_t loop_type;
    uint32_t loop_length;  // with loop start 0
  };
  const Case cases[] = {
      {"one stretch", {200}, 1, 1000},
      {"two stretches", {100, 100}, 1, 1000},
      {"across loop boundaries", {60, 140}, 1, 37},
      {"across ping-pong turns", {128, 72}, 2, 37},
  };
  for (const Case& c : cases) {
    std::memset(voices, 0, sizeof voices);
    std::memset(accumulation, 0, sizeof accumulation);
    Voice* v = &voices[3];
    v->sample = sample(std::vector<int16_t>(1000, 1000), c.loop_type, 0, c.loop_length);
    v->step_integer = 1;
    v->target_gain_left = 200;
    v->target_gain_right = 31;
    int at = 0;
    for (int frames : c.stretches) {
      mixer_mix(song, accumulation + at, frames);
      at += frames;
      if (at < 128) {
        // Between runs the current gains are whole numbers on the way.
        EXPECT_GT(v->current_gain_left, 0) << c.what;
        EXPECT_LT(v->current_gain_left, 200) << c.what;
        EXPECT_EQ(v->ramp_frames, 128 - at) << c.what;
      }
    }
    EXPECT_EQ(v->ramp_frames, 0) << c.what;
    EXPECT_EQ(v->current_gain_left, 200) << c.what;
    EXPECT_EQ(v->current_gain_right, 31) << c.what;
    EXPECT_EQ(v->ramp_step_left, 0.0f) << c.what;
    EXPECT_FLOAT_EQ(accumulation[0].left, 0.0f) << c.what;  // the first frame at gain 0
    EXPECT_NEAR(accumulation[64].left, 1000.0f * 200 * 64 / 32640, 2.0f) << c.what;
    EXPECT_FLOAT_EQ(accumulation[150].left, 1000.0f * 200 / 255) << c.what;
    EXPECT_FLOAT_EQ(accumulation[150].right, 1000.0f * 31 / 255) << c.what;
  }
}

TEST_F(MixerTest, RampSetUpWithNothingToChangeRunsNoRamp) {
  Voice* v = steady(0, sample(std::vector<int16_t>(300, 510), 1, 0, 300), 1, one, 100, 100);
  v->ramp_frames = 60;  // a ramp in progress ...
  v->seen_gain_left = 20;
  v->ramp_step_left = v->ramp_step_right = 0.5f;  // ... whose targets have since come back to the current gains
  mixer_mix(song, accumulation, 10);
  EXPECT_EQ(v->ramp_frames, 0);
  EXPECT_FLOAT_EQ(accumulation[9].left, 200.0f);
  EXPECT_EQ(v->current_gain_left, 100);
}

TEST_F(MixerTest, ForwardLoopPositions) {
  struct Case {
    const char* what;
    uint32_t loop_start, loop_length, step_integer, step_fraction, position, position_fraction;
    int frames;
    uint32_t expected_position, expected_fraction;
  };
  const Case cases[] = {
      // from 0, step 10: 10 -> 10 - 3k inside [4, 7): 7... 10 - 6 = 4
      {"step longer than the loop", 4, 3, 10, 0, 0, 0, 1, 4, 0},
      // 256.5 frames a step: S / 256 does not fit 32 bits; 256.5 -> 4.5 -> 261 -> 9
      {"step of 256.5 frames", 4, 7, 256, 0x80000000u, 0, 0, 2, 9, 0},
      // 128 units short of the loop end after three frames: taken as on it
      {"a fraction short", 2, 2, 1, 0, 0, 0xFFFFFF80u, 3, 2, 0},
      {"a fraction short, loop at 0", 0, 4, 1, 0, 0, 0xFFFFFF80u, 3, 0, 0},
      // beyond the loop end the boundary is the sample's end: 9 -> 11 -> 1 + (11 - 4) % 3
      {"position past the loop end", 1, 3, 1, 0, 9, 5, 2, 2, 5},
      // at or past the boundary: wrapped at once (1 + (20 - 4) % 3 = 2), then one frame on
      {"position past the sample's end", 1, 3, 1, 0, 20, 5, 1, 3, 5},
  };
  for (const Case& c : cases) {
    std::memset(accumulation, 0, sizeof accumulation);
    Voice* v = steady(0, sample({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1, c.loop_start, c.loop_length), c.step_integer,
                      c.step_fraction);
    v->position = c.position;
    v->position_fraction = c.position_fraction;
    mixer_mix(song, accumulation, c.frames);
    EXPECT_EQ(v->position, c.expected_position) << c.what;
    EXPECT_EQ(v->position_fraction, c.expected_fraction) << c.what;
    EXPECT_NE(v->sample, nullptr) << c.what;
  }
}

// A short forward loop played round and round within one stretch, in every
// form, against the walk frame by frame: a run to the loop's end takes
// ceil(D / S) frames with distance and step counted at 24 fraction bits, a
// run that stops short of the end is taken as on it, and the loop's length
// is taken off. (The loops here never overshoot by a loop length.)
TEST_F(MixerTest, LapsOfAShortLoopFollowTheWalkFrameByFrame) {
  struct Case {
    const char* what;
    uint32_t length, loop_start, loop_length, step_integer, step_fraction, position, position_fraction;
  };
  const Case cases[] = {
      {"48-frame loop that ends the sample", 64, 16, 48, 1, 0x40000000u, 20, 0},
      {"16 frames, taken as on the end in the first lap", 16, 0, 16, 1, 1, 2, 0xFFFFFF38u},
      {"loop before the end, the value after it its first", 40, 8, 12, 0, 0xC0000000u, 9, 0x12345678u},
      {"a step just below two frames", 100, 60, 40, 1, 0xFFFFFFF0u, 70, 0},
      {"from before the loop", 100, 80, 20, 1, 0x1234567u, 3, 0},
      // Three frames to the end counted at 24 bits, the third already on it: 21.FFFFFF00 + 2 x 1.000000FF.
      {"a frame on the end before the run reaches it", 24, 8, 16, 1, 0xFFu, 21, 0xFFFFFF00u},
  };
  for (const MixerForm* form : mixer_forms()) {
    for (const Case& c : cases) {
      std::vector<int16_t> values(c.length);
      for (uint32_t i = 0; i < c.length; ++i) values[i] = static_cast<int16_t>((i * 7919u) % 2000 - 1000);
      Sample* s = sample(values, 1, c.loop_start, c.loop_length);
      const uint32_t loop_end = c.loop_start + c.loop_length;
      if (loop_end < c.length) s->data[loop_end] = s->data[c.loop_start];
      const uint64_t step = uint64_t{c.step_integer} << 32 | c.step_fraction;
      const uint64_t end = uint64_t{loop_end} << 32;
      const uint64_t span = uint64_t{c.loop_length} << 32;
      uint64_t q = uint64_t{c.position} << 32 | c.position_fraction;
      std::vector<float> expected;
      while (expected.size() < mix_frames_max) {
        const uint64_t distance = end > q ? end - q : 0;
        const uint64_t run = ((distance >> 8) + (step >> 8) - 1) / (step >> 8);
        uint64_t k = 0;
        for (; k < run && expected.size() < mix_frames_max; ++k, q += step)
          expected.push_back(mixer_interpolate(s->data, q));
        if (k < run) break;
        q = std::max(q, end) - span;
      }
      std::memset(voices, 0, sizeof voices);
      std::memset(accumulation, 0, sizeof accumulation);
      Voice* v = steady(0, s, c.step_integer, c.step_fraction);
      v->position = c.position;
      v->position_fraction = c.position_fraction;
      mixer_use_form(form);
      mixer_mix(song, accumulation, mix_frames_max);
      EXPECT_EQ(lefts(mix_frames_max), expected) << form->name << ": " << c.what;
      EXPECT_EQ(v->position, static_cast<uint32_t>(q >> 32)) << form->name << ": " << c.what;
      EXPECT_EQ(v->position_fraction, static_cast<uint32_t>(q)) << form->name << ": " << c.what;
    }
  }
  mixer_use_form(mixer_forms().back());
}

TEST_F(MixerTest, PingPongReflectsAndTurnsBack) {
  steady(0, sample({10, 20, 30, 40, 50, 60}, 2, 2, 4), 1, one);
  mixer_mix(song, accumulation, 18);
  // Backwards from 5.FFFFFFFF the interpolation lands on the next value up.
  EXPECT_EQ(lefts(18), (std::vector<float>{10, 20, 30, 40, 50, 60, 60, 60, 50, 40, 30, 40, 50, 60, 60, 60, 50, 40}));
  EXPECT_EQ(voices[0].direction, 0u);  // the last frame ended on the loop start: turned forward
  EXPECT_EQ(voices[0].position, 2u);
}

TEST_F(MixerTest, PingPongPositionsStayInTheLoop) {
  struct Case {
    uint32_t loop_start, loop_length, step_integer, step_fraction;
  };
  for (const Case& c : {Case{0, 4, 1, 0}, Case{0, 3, 0, 0x40000000u}, Case{0, 1, 1, 0}, Case{0, 5, 13, 0x12345678u},
                        Case{3, 2, 7, 1}, Case{0, 2, 2, 0}}) {
    std::memset(voices, 0, sizeof voices);
    Voice* v = steady(0, sample({5, -5, 5, -5, 5, -5}, 2, c.loop_start, c.loop_length), c.step_integer,
                      c.step_fraction);
    for (int stretch = 0; stretch < 50; ++stretch) {
      mixer_mix(song, accumulation, 1 + stretch % 7);
      ASSERT_GE(v->position, c.loop_start) << c.loop_length << " " << c.step_integer;
      ASSERT_LT(v->position, c.loop_start + c.loop_length) << c.loop_length << " " << c.step_integer;
    }
  }
}

TEST_F(MixerTest, EndsWithoutLoop) {
  struct Case {
    const char* what;
    Sample* s;
    uint32_t position;
    int expected_frames;  // frames that sound before the voice idles
  };
  std::vector<int16_t> values = {7, 7, 7, 7, 7, 7};
  Sample* type3 = sample(values, 1, 1, 2);
  type3->loop_type = 3;
  const Case cases[] = {
      {"loop type 3 ends at its loop end", type3, 0, 3},
      {"the empty sample", const_cast<Sample*>(&empty_sample), 0, 0},
      {"the empty sample from an offset", const_cast<Sample*>(&empty_sample), 40, 0},
      {"an offset past the end", sample(values), 6, 0},
  };
  for (const Case& c : cases) {
    std::memset(accumulation, 0, sizeof accumulation);
    Voice* v = steady(0, c.s, 1, one);
    v->position = c.position;
    mixer_mix(song, accumulation, 8);
    std::vector<float> expected(8, 0.0f);
    for (int i = 0; i < c.expected_frames; ++i) expected[i] = 7;
    EXPECT_EQ(lefts(8), expected) << c.what;
    EXPECT_EQ(v->sample, nullptr) << c.what;
    EXPECT_EQ(v->position, 0u) << c.what;
  }
}

// A silent voice only moves, by paths of its own (a forward loop has one to
// itself); it must end each stretch where the same voice sounding would.
TEST_F(MixerTest, SilentVoiceMovesLikeASoundingOne) {
  struct Case {
    const char* what;
    uint8_t loop_type;
    uint32_t loop_start, loop_length, step_integer, step_fraction, position;
  };
  const Case cases[] = {
      {"ping-pong loop", 2, 1, 6, 2, 0x9ABCDEF0u, 0},
      {"forward loop", 1, 1, 6, 2, 0x9ABCDEF0u, 0},
      {"forward loop shorter than the step", 1, 4, 3, 10, 0x12345678u, 0},
      {"forward loop, starting past its end", 1, 1, 3, 1, 0x40000000u, 8},
      {"no loop", 0, 0, 0, 0, 0x9ABCDEF0u, 0},
  };
  for (const Case& c : cases) {
    std::memset(voices, 0, sizeof voices);
    Sample* s = sample({1, 2, 3, 4, 5, 6, 7, 8, 9}, c.loop_type, c.loop_start, c.loop_length);
    Voice* silent = steady(0, s, c.step_integer, c.step_fraction, 0, 0);
    Voice* quiet = steady(1, s, c.step_integer, c.step_fraction, 1, 0);
    silent->position = quiet->position = c.position;
    std::vector<MixFrame> area(1024);
    for (int stretch = 0; stretch < 20; ++stretch) {
      mixer_mix(song, area.data(), 37 + stretch);
      ASSERT_EQ(silent->sample, quiet->sample) << c.what << ", stretch " << stretch;
      ASSERT_EQ(silent->position, quiet->position) << c.what << ", stretch " << stretch;
      ASSERT_EQ(silent->position_fraction, quiet->position_fraction) << c.what << ", stretch " << stretch;
      ASSERT_EQ(silent->direction, quiet->direction) << c.what << ", stretch " << stretch;
    }
    voices[1].sample = nullptr;
    std::memset(accumulation, 0, sizeof accumulation);
    mixer_mix(song, accumulation, 1024);
    for (const MixFrame& f : accumulation) ASSERT_EQ(f.left, 0.0f) << c.what;
  }
}

// The twin a channel has moved on from, faded out on a loop, is never heard
// again and is left where it stands; on a sample without a loop it still
// runs to the end and falls idle, as the channel's state reports.
TEST_F(MixerTest, FadedTwinOnALoopStaysWhereItIs) {
  Sample* looped = sample({1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 2, 5);
  Sample* once = sample({1, 2, 3, 4, 5, 6, 7, 8, 9});
  Voice* own = steady(0, looped, 1, 0x9ABCDEF0u, 0, 0);
  Voice* twin_looped = steady(32, looped, 1, 0x9ABCDEF0u, 0, 0);
  Voice* twin_once = steady(33, once, 1, 0x9ABCDEF0u, 0, 0);
  mixer_mix(song, accumulation, 100);
  EXPECT_NE(own->position, 0u);
  EXPECT_EQ(twin_looped->position, 0u);
  EXPECT_EQ(twin_looped->position_fraction, 0u);
  EXPECT_EQ(twin_once->sample, nullptr);
}

TEST_F(MixerTest, VoicesAddInIndexOrder) {
  Sample* s = sample(std::vector<int16_t>(64, 1000), 1, 0, 64);
  for (int k = 0; k < voice_count; ++k) steady(k, s, 1, one, k == 0 ? 255 : 1, 0);
  mixer_mix(song, accumulation, 4);
  float expected = 1000.0f;
  for (int k = 1; k < voice_count; ++k) expected += 1000.0f * (1.0f / 255.0f);
  EXPECT_FLOAT_EQ(accumulation[3].left, expected);
}

// Skipping moves every voice exactly as mixing does - position, direction,
// loop turns, the gains and the frames of a running ramp, falling idle - and
// adds nothing: in stretches of odd lengths, for the kinds of loop and of
// gain a voice can be in.
TEST_F(MixerTest, SkippingMovesVoicesAsMixingDoes) {
  struct Case {
    const char* what;
    uint8_t loop_type;
    uint32_t step_integer, step_fraction;
    int32_t left, right;  // targets; the voice starts at 0, 0 so that a ramp runs
  };
  const Case cases[] = {
      {"forward loop, ramp up", 1, 1, 0x5E000000u, 200, 90},
      {"ping-pong, ramp up", 2, 2, 0x10000000u, 255, 255},
      {"one-shot, falls idle", 0, 1, 0x80000000u, 120, 30},
      {"forward loop, silent", 1, 0, 0x30000000u, 0, 0},
      {"ping-pong, backwards fast", 2, 7, 0x01234567u, 17, 240},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> values(300);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>(i * 97 % 2000 - 1000);
    Sample* s = sample(values, c.loop_type, 40, 200);
    std::memset(voices, 0, sizeof voices);
    for (int k : {0, 1}) {
      Voice* v = steady(k, s, c.step_integer, c.step_fraction, 0, 0);
      v->target_gain_left = c.left;
      v->target_gain_right = c.right;
    }
    std::vector<MixFrame> area(1024);
    for (int stretch = 0; stretch < 24; ++stretch) {
      const int frames = 13 + stretch * 7 % 61;
      // Voice 0 is mixed and voice 1 skipped, each alone.
      Voice mixed = voices[0], skipped = voices[1];
      voices[1].sample = nullptr;
      mixer_mix(song, area.data(), frames);
      mixed = voices[0];
      voices[0].sample = nullptr;
      voices[1] = skipped;
      std::memset(accumulation, 0, sizeof accumulation);
      mixer_skip(song, frames);
      skipped = voices[1];
      for (const MixFrame& f : accumulation) ASSERT_EQ(f.left, 0.0f) << c.what;
      SCOPED_TRACE(std::string(c.what) + ", stretch " + std::to_string(stretch));
      ASSERT_EQ(mixed.sample, skipped.sample);
      ASSERT_EQ(mixed.position, skipped.position);
      ASSERT_EQ(mixed.position_fraction, skipped.position_fraction);
      ASSERT_EQ(mixed.direction, skipped.direction);
      ASSERT_EQ(mixed.current_gain_left, skipped.current_gain_left);
      ASSERT_EQ(mixed.current_gain_right, skipped.current_gain_right);
      ASSERT_EQ(mixed.ramp_frames, skipped.ramp_frames);
      voices[0] = mixed;
      voices[0].index = 0;
      voices[1] = skipped;
      voices[1].index = 1;
      // New targets now and then: ramps that the stretches cut.
      if (stretch % 5 == 4) {
        voices[0].target_gain_left = voices[1].target_gain_left = (c.left * 3 + 40) % 256;
      }
    }
  }
}

}  // namespace
