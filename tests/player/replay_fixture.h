// A song built in code, loaded into the player and played tick by tick
// without a device. The default song: 4 channels, speed 6, BPM 125, linear
// periods, one 64-row pattern, one instrument holding a looping 32-frame sine
// (volume 64, panning 128) that keeps its voice sounding.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "player/channel.h"
#include "player/effects.h"
#include "player/mixer.h"
#include "player/module.h"
#include "tests/support/program_song.h"
#include "tests/support/render_in_memory.h"
#include "tools/xm_writer/xm_writer.h"

using namespace player;

// The values trace() collects.
using Trace = std::vector<int>;

class Replay : public ::testing::Test {
 protected:
  XmModule song;

  Replay() {
    song.patterns.push_back(xm_pattern(64));
    song.instruments.push_back(xm_instrument(xm_sine_sample(32, 100)));
  }

  // Puts a cell into pattern 0.
  void put(int row, int channel, const XmCell& cell) { song.patterns[0].set(row, channel, cell); }

  void load() { ASSERT_TRUE(render_load(xm_write(song))); }

  // Plays `count` ticks; the channel and voice records then hold what the last one left.
  static void ticks(int count) { render_ticks(count); }

  // A field of channel k after each of `count` ticks.
  template <typename Field>
  static Trace trace(int count, Field field, int k = 0) {
    Trace values;
    for (int i = 0; i < count; ++i) {
      render_ticks(1);
      values.push_back(static_cast<int>(field(channels[k])));
    }
    return values;
  }

  // An envelope that is on, through these points.
  static XmEnvelope envelope(const std::vector<XmEnvelopePoint>& points) {
    XmEnvelope e;
    e.points = points;
    e.on = true;
    return e;
  }

  // Channel fields to trace.
  static int period(const Channel& c) { return c.period; }
  static int period_offset(const Channel& c) { return c.period_offset; }
  static int volume(const Channel& c) { return c.volume; }

  static Channel& channel(int k = 0) { return channels[k]; }
  static Voice& voice(int k = 0) { return *channels[k].voice; }
};
