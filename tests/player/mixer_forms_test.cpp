// Every vector form of the mixer's frame loops against the portable one:
// randomized voices, samples, stretches and gain changes must leave the
// accumulation area and the voice table identical bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "player/mixer.h"
#include "player/mixer_forms.h"
#include "tests/support/owned_song.h"
#include "tests/support/render_in_memory.h"

using namespace player;

namespace {

// A sample block as the loader leaves it: the values, then three more that
// the mixer may read (here random, so that both forms must read the same).
struct SampleBlock {
  std::vector<uint64_t> storage;  // 8-byte units: Sample is 8-byte aligned
  Sample* get() { return reinterpret_cast<Sample*>(storage.data()); }
};

SampleBlock random_sample(std::mt19937& random) {
  auto pick = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
  uint32_t length = pick(0, 7) == 0 ? pick(0, 3) : pick(1, 400);
  SampleBlock block;
  block.storage.resize((sizeof(Sample) + (length + 3) * sizeof(int16_t) + 7) / 8);
  Sample* s = block.get();
  s->length = length;
  s->loop_type = static_cast<uint8_t>(pick(0, 3));
  s->loop_start = 0;
  s->loop_length = length;
  if ((s->loop_type == 1 || s->loop_type == 2) && length > 0) {
    s->loop_start = pick(0, length - 1);
    s->loop_length = pick(1, length - s->loop_start);
  }
  const bool loud = pick(0, 1) == 0;  // full-range values, or small ones whose sums stay exact
  for (uint32_t i = 0; i < length + 3; ++i)
    s->data[i] = static_cast<int16_t>(loud ? pick(0, 65535) - 32768 : pick(0, 64) - 32);
  return block;
}

// A voice anywhere its sample allows, often right at a boundary.
void random_voice(std::mt19937& random, Voice* v, Sample* s) {
  auto pick = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
  const uint32_t steps[] = {0, 1, 2, 3, 37, 300};
  v->sample = s;
  v->step_integer = steps[pick(0, 5)];
  v->step_fraction = pick(0, 3) == 0 ? 0 : pick(0, 0xFFFFFFFFu);
  const uint32_t loop_end = s->loop_start + s->loop_length;
  const uint32_t near[] = {0, s->loop_start, loop_end == 0 ? 0 : loop_end - 1, pick(0, s->length)};
  v->position = near[pick(0, 3)];
  v->position_fraction = pick(0, 2) == 0 ? 0xFFFFFF00u + pick(0, 255) : pick(0, 0xFFFFFFFFu);
  v->direction = s->loop_type == 2 && v->position >= s->loop_start && v->position < loop_end ? pick(0, 1) : 0;
  v->target_gain_left = static_cast<int32_t>(pick(0, 3) == 0 ? 0 : pick(0, 255));
  v->target_gain_right = static_cast<int32_t>(pick(0, 3) == 0 ? 0 : pick(0, 255));
  v->current_gain_left = pick(0, 1) ? v->target_gain_left : static_cast<int32_t>(pick(0, 255));
  v->current_gain_right = pick(0, 1) ? v->target_gain_right : static_cast<int32_t>(pick(0, 255));
  v->seen_gain_left = v->current_gain_left;
  v->seen_gain_right = v->current_gain_right;
}

struct Snapshot {
  Voice voices[voice_count];
  MixFrame area[mix_frames_max];
  bool operator==(const Snapshot& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

// One scenario: voices on the samples set up from the seed, then stretches
// at random places of the area, with new targets now and then as a tick
// would set.
Snapshot play(Song& song, const MixerForm* form, uint32_t seed, std::vector<SampleBlock>& samples) {
  Voice (&voices)[voice_count] = song.voices;
  MixFrame (&accumulation)[mix_frames_max] = song.accumulation;
  std::mt19937 random(seed);
  auto pick = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
  std::memset(voices, 0, sizeof voices);
  const uint32_t sounding = pick(1, voice_count);
  for (uint32_t k = 0; k < voice_count; ++k) voices[k].index = k;
  for (uint32_t k = 0; k < sounding; ++k) random_voice(random, &voices[pick(0, voice_count - 1)], samples[pick(0, 3)].get());
  for (MixFrame& f : accumulation)  // sums already there, -0.0 among them
    f = {pick(0, 9) == 0 ? -0.0f : static_cast<float>(pick(0, 2000)) - 1000.5f, static_cast<float>(pick(0, 99))};
  mixer_use_form(form);
  for (int stretch = 0; stretch < 6; ++stretch) {
    uint32_t first = pick(0, 1) ? 0 : pick(0, mix_frames_max - 1);
    uint32_t count = pick(0, 2) == 0 ? mix_frames_max - first : pick(1, std::min(300u, mix_frames_max - first));
    mixer_mix(song, accumulation + first, static_cast<int32_t>(count));
    for (Voice& v : voices)
      if (pick(0, 2) == 0) v.target_gain_left = static_cast<int32_t>(pick(0, 255));
  }
  Snapshot result;
  std::memcpy(result.voices, voices, sizeof voices);
  std::memcpy(result.area, accumulation, sizeof accumulation);
  return result;
}

TEST(MixerForms, EveryFormSumsAsThePortableOne) {
  const OwnedSong song = new_song();
  const auto forms = mixer_forms();
  ASSERT_EQ(forms.front(), &mixer_form_scalar);
  for (const MixerForm* form : forms.subspan(1)) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
      std::mt19937 random(seed);
      std::vector<SampleBlock> samples;
      for (int i = 0; i < 4; ++i) samples.push_back(random_sample(random));
      Snapshot reference = play(*song, &mixer_form_scalar, seed, samples);
      ASSERT_TRUE(play(*song, form, seed, samples) == reference) << form->name << ", seed " << seed;
    }
  }
  mixer_use_form(forms.back());
}

// A ramp run straight through each form's own loop: the gains it adds with
// and the gains it leaves must be, bit for bit, those of the portable chain
// of adds, where a form takes them from their line and where it cannot -
// across a power of two, from or onto one, from 0, on a change that rounds
// to even, with one side still.
TEST(MixerForms, RampRunsAddTheGainsOfThePortableChain) {
  constexpr float unit = 1.0f / 16777216.0f;  // 2^-24: one step of the floats from 0.5 to 1
  struct Case {
    const char* what;
    MixFrame gains, change;
  };
  std::vector<Case> cases = {
      {"between 0.5 and 1", {0.6f, 0.7f}, {1e-4f, -2e-4f}},
      {"across 0.5 upwards", {0.45f, 0.47f}, {2e-3f, 1e-3f}},
      {"down from 1", {1.0f, 1.0f}, {-3e-3f, -1e-5f}},
      {"down onto 0.5", {0.5f + 64 * unit, 0.7f}, {-1.3f * unit, 0.0f}},  // the 64th add lands below 0.5
      {"up onto 1", {1.0f - 64 * unit, 0.7f}, {1.3f * unit, 0.0f}},
      {"tiny gains", {1e-40f, 3e-39f}, {1e-42f, -1e-41f}},
      {"from 0", {0.0f, 0.0f}, {0.0078f, 0.0001f}},
      {"down to about 0", {0.01f, 1.0f / 255}, {-0.01f / 128, -1.0f / (255 * 128)}},
      {"a change halfway between two steps", {0.75f, 0.75f}, {1.5f * unit, -2.5f * unit}},
      {"half a step", {0.75f, 0.6f}, {0.5f * unit, -0.5f * unit}},
      {"one side still", {0.3f, 0.7f}, {0.0f, 1e-4f}},
  };
  for (int from : {0, 1, 17, 100, 128, 200, 254, 255})  // as the mixer sets ramps up: whole gains, change / (255 x 128)
    for (int by : {-255, -37, -1, 1, 2, 37, 254})
      if (from + by >= 0 && from + by <= 255)
        cases.push_back({"whole gains", {from / 255.0f, (255 - from) / 255.0f},
                         {static_cast<float>(by) / 32640.0f, static_cast<float>(-by) / 32640.0f}});
  std::mt19937 random(7);
  std::vector<uint64_t> storage((sizeof(Sample) + 403 * sizeof(int16_t) + 7) / 8);
  Sample* s = reinterpret_cast<Sample*>(storage.data());
  *s = Sample{};
  s->length = s->loop_length = 400;
  std::uniform_int_distribution<int> value(-32768, 32767);
  for (uint32_t i = 0; i < 403; ++i) s->data[i] = static_cast<int16_t>(value(random));
  const uint64_t step = 0x1'6A09E667u;  // about 1.41 frames
  for (const MixerForm* form : mixer_forms().subspan(1)) {
    for (const Case& c : cases) {
      for (uint32_t frames : {0u, 1u, 7u, 8u, 9u, 15u, 64u, 127u, 128u, 139u, 200u}) {
        std::vector<MixFrame> expected(frames + 1), got(frames + 1);  // one more: never an empty area
        MixFrame expected_gains = c.gains, got_gains = c.gains;
        const uint64_t expected_q =
            mixer_form_scalar.ramp(expected.data(), frames, s, 0, step, &expected_gains, c.change);
        const uint64_t got_q = form->ramp(got.data(), frames, s, 0, step, &got_gains, c.change);
        ASSERT_EQ(got_q, expected_q);
        ASSERT_EQ(std::memcmp(got.data(), expected.data(), frames * sizeof(MixFrame)), 0)
            << form->name << ", " << c.what << ", " << frames << " frames";
        ASSERT_EQ(std::memcmp(&got_gains, &expected_gains, sizeof got_gains), 0)
            << form->name << ", " << c.what << ", " << frames << " frames";
      }
    }
  }
}

// The songs of the tree and of the benchmark shelf, played for twenty
// seconds in every form: the same sums, bit for bit, as the portable form's.
TEST(MixerForms, EverySongSumsAsInThePortableForm) {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {QUINTAVELL_XM_CORPUS_DIR, QUINTAVELL_SOURCE_DIR "/bench/data"})
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".xm") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  const OwnedSong song = new_song();
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<MixFrame> reference;
    for (const MixerForm* form : mixer_forms()) {
      mixer_use_form(form);
      MemoryRender render(*song);
      if (!render_load(render, bytes)) break;
      std::vector<MixFrame> frames;
      render_frames(render, 20 * 44100, &frames);
      if (form == &mixer_form_scalar) {
        reference = std::move(frames);
        continue;
      }
      ASSERT_EQ(frames.size(), reference.size());
      ASSERT_EQ(std::memcmp(frames.data(), reference.data(), frames.size() * sizeof(MixFrame)), 0)
          << form->name << ", " << path.filename().string();
    }
  }
  mixer_use_form(mixer_forms().back());
}

// Counted at 24 fraction bits, a backward run onto a ping-pong loop at
// frame 0 could take one frame too many, 254 units of 2^-32 frame before the
// data: from 2.00000100 at a step of 1.000000FF, frame 2 would lie at
// -0.000000FE. Every form turns after two frames instead.
TEST(MixerForms, BackwardRunNeverReadsBeforeTheData) {
  std::vector<uint64_t> storage((sizeof(Sample) + 11 * sizeof(int16_t) + 7) / 8);
  Sample* s = reinterpret_cast<Sample*>(storage.data());
  *s = Sample{};
  s->length = 8;
  s->loop_length = 8;
  s->loop_type = 2;
  for (int i = 0; i < 11; ++i) s->data[i] = static_cast<int16_t>(100 * (i + 1));
  const OwnedSong owned = new_song();
  Song& song = *owned;
  Voice (&voices)[voice_count] = song.voices;
  MixFrame (&accumulation)[mix_frames_max] = song.accumulation;
  for (const MixerForm* form : mixer_forms()) {
    std::memset(voices, 0, sizeof voices);
    std::memset(accumulation, 0, sizeof accumulation);
    Voice& v = voices[0];
    v.sample = s;
    v.direction = 1;
    v.step_integer = 1;
    v.step_fraction = 0xFF;
    v.position = 2;
    v.position_fraction = 0x100;
    v.target_gain_left = v.current_gain_left = v.seen_gain_left = 255;
    mixer_use_form(form);
    mixer_mix(song, accumulation, 3);
    EXPECT_EQ(accumulation[0].left, 300.0f) << form->name;
    EXPECT_EQ(accumulation[1].left, 200.0f) << form->name;
    EXPECT_EQ(accumulation[2].left, mixer_interpolate(s->data, 0xFD)) << form->name;  // turned forward at 0.000000FD
    EXPECT_EQ(v.direction, 0u) << form->name;
    EXPECT_EQ(v.position, 1u) << form->name;
    EXPECT_EQ(v.position_fraction, 0x1FCu) << form->name;
  }
  mixer_use_form(mixer_forms().back());
}

}  // namespace
