// The mixer: every sounding voice is resampled by linear interpolation,
// looped, ramped and added into the accumulation area. A stretch is cut into
// runs that end at the stretch's end, at a boundary of the sample or at the
// end of a gain ramp, so that no frame needs a boundary test.
#include "player/mixer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/processor.h"

#include "player/mixer_forms.h"
#include "player/song.h"

namespace player {

namespace {

constexpr uint64_t out_of_reach = uint64_t{1} << 56;  // 2^24 frames, in 2^-32 frame: too far to count
constexpr float unity = 255.0f;                       // the gain that passes a value unchanged

// Positions and steps are 32.32 fixed point: whole frames above, 2^-32 frames below.
uint64_t fixed(uint32_t whole, uint32_t fraction) { return (uint64_t{whole} << 32) | fraction; }
uint32_t whole_frames(uint64_t q) { return static_cast<uint32_t>(q >> 32); }

constexpr uint32_t gather_limit = 0x7FFFFFFF;  // positions up to the length must fit a signed 32-bit lane

// gain / 255, divided once a run.
float gain_factor(int32_t gain) { return static_cast<float>(gain) / unity; }

// value % limit, without dividing when the value is already below it.
uint64_t remainder_below(uint64_t value, uint64_t limit) { return value < limit ? value : value % limit; }

// A new ramp whenever the targets moved since the last set-up; none when
// both sides already stand at their targets.
void set_up_ramp(const Song& song, Voice* v) {
  if (v->ramp_frames > 0) {
    if (v->target_gain_left == v->seen_gain_left && v->target_gain_right == v->seen_gain_right) return;
  } else if (v->target_gain_left == v->current_gain_left && v->target_gain_right == v->current_gain_right) {
    // Steady at the targets, as most runs are: steps of 0 without dividing.
    v->seen_gain_left = v->target_gain_left;
    v->seen_gain_right = v->target_gain_right;
    v->ramp_step_left = v->ramp_step_right = 0.0f;
    v->ramp_frames = 0;
    return;
  }
  v->seen_gain_left = v->target_gain_left;
  v->seen_gain_right = v->target_gain_right;
  v->ramp_step_left = static_cast<float>(v->target_gain_left - v->current_gain_left) / song.ramp_divisor;
  v->ramp_step_right = static_cast<float>(v->target_gain_right - v->current_gain_right) / song.ramp_divisor;
  bool differs = v->target_gain_left != v->current_gain_left || v->target_gain_right != v->current_gain_right;
  v->ramp_frames = differs ? song.ramp_length : 0;
}

// Ping-pong: reflections at the loop's ends, repeated until the position lies
// inside the loop, folded into one step (a reflection at the end and one at
// the start move the position back by twice the loop length).
void reflect(Voice* v, uint64_t* q, uint64_t start, uint64_t span) {
  uint64_t end = start + span;
  bool fold = span < (uint64_t{1} << 63);  // else twice the span exceeds any overshoot
  if (v->direction == 0) {
    uint64_t over = *q - end;  // past the end
    uint64_t r = fold ? remainder_below(over, 2 * span) : over;
    v->direction = r < span ? 1 : 0;
    *q = r < span ? end - 1 - r : start + (r - span);
  } else {
    uint64_t under = start - *q;  // before the start (wraps correctly below frame 0)
    // A position exactly on the start turns forward from it, not from one
    // unit below, which for a loop at frame 0 would lie before the data.
    uint64_t mirrored = under == 0 ? 0 : under - 1;
    uint64_t r = fold ? remainder_below(mirrored, 2 * span) : mirrored;
    v->direction = r < span ? 0 : 1;
    *q = r < span ? start + r : start + 2 * span - 1 - r;
  }
}

// The voice has reached its boundary: wrap, reflect or fall idle. False when idle.
bool handle_boundary(Voice* v, uint64_t* q) {
  const Sample* s = v->sample;
  uint64_t start = fixed(s->loop_start, 0);
  uint64_t span = fixed(s->loop_length, 0);
  uint8_t type = s->loop_length == 0 ? 0 : s->loop_type;  // a loop of no frames cannot be played
  if (type == 1) {
    *q = start + remainder_below(*q - (start + span), span);  // loop lengths off until inside the loop
    return true;
  }
  if (type == 2) {
    reflect(v, q, start, span);
    return true;
  }
  v->sample = nullptr;
  *q = 0;
  return false;
}

// What every run of a voice over one stretch shares.
struct Walk {
  const Sample* s;
  uint64_t step;          // 32.32
  uint64_t step_24;       // the step at 24 fraction bits, never 0
  uint64_t reach_24;      // step_24, at most 2^48 (see reach)
  uint32_t loop_start;
  uint32_t loop_end;
  uint32_t length;
};

Walk walk_of(const Song& song, const Voice* v) {
  const Sample* s = v->sample;
  const uint64_t step = fixed(v->step_integer, v->step_fraction);
  const uint64_t step_24 = (step >> 8) != 0 ? step >> 8 : song.zero_step_24;
  return {s, step, step_24, std::min(step_24, out_of_reach >> 8), s->loop_start, s->loop_start + s->loop_length,
          s->length};
}

// How far the next run goes: all the frames left, or up to the boundary.
struct Reach {
  uint32_t run;
  bool reaches;
  uint64_t boundary;
};

inline Reach reach(const Walk& w, uint32_t direction, uint64_t q, uint32_t remaining) {
  // The boundary ahead and the distance to it; at or past it counts as on it.
  bool forward = direction == 0;
  uint32_t edge = !forward ? w.loop_start : whole_frames(q) > w.loop_end ? w.length : w.loop_end;
  uint64_t boundary = fixed(edge, 0);
  uint64_t distance = forward ? (boundary > q ? boundary - q : 0) : (q > boundary ? q - boundary : 0);
  // ceil(D24 / S24) <= R exactly when D24 <= R x S24, so a boundary beyond
  // the stretch costs no division. D24 < 2^48: a step limited to 2^48
  // compares the same and keeps the product within 2^58.
  uint64_t distance_24 = distance >> 8;  // >> 8: 24 fraction bits
  if (distance >= out_of_reach || distance_24 > remaining * w.reach_24) return {remaining, false, boundary};
  uint64_t frames = (distance_24 + w.step_24 - 1) / w.step_24;  // rounded up
  // At 24 fraction bits the last of those frames can lie up to 255 units a
  // frame beyond the boundary. Backward onto a loop at frame 0 that would be
  // before the data: the run ends a frame earlier, already past the start,
  // and turns there. ((frames - 1) x S24 < D24 keeps the product below 2^57.)
  if (!forward && edge == 0 && frames > 1 && (frames - 1) * w.step > distance) --frames;
  return {static_cast<uint32_t>(frames), true, boundary};
}

// The run has ended on the boundary. Counted at 24 fraction bits, it may
// stop up to 255 units short: it is taken as on the boundary, so no position
// leaves the loop. False when the voice has fallen idle. The forward loop
// whose overshoot lies within one loop length, as nearly every crossing
// does, is turned here without the general case's remainder.
inline bool cross(Voice* v, const Walk& w, uint64_t* q, uint64_t boundary) {
  int64_t beyond = static_cast<int64_t>(v->direction == 0 ? *q - boundary : boundary - *q);
  if (beyond < 0) *q = boundary;
  if (w.s->loop_type == 1 && w.loop_end != w.loop_start) {
    const uint64_t end = fixed(w.loop_end, 0);
    const uint64_t span = fixed(w.loop_end - w.loop_start, 0);
    if (*q - end < span) {
      *q -= span;
      return true;
    }
  }
  return handle_boundary(v, q);
}

// Forward in a forward loop, as most silent voices are: the boundary is
// always the loop's end, and each crossing turns back by the loop's length.
// The same steps as reach and cross take, without their other cases.
struct ForwardLoop {
  uint64_t start;
  uint64_t end;
  uint64_t span;
};

bool in_forward_loop(const Voice* v, const Walk& w, uint64_t q, ForwardLoop* loop) {
  if (w.s->loop_type != 1 || w.loop_end == w.loop_start || v->direction != 0 || whole_frames(q) > w.loop_end)
    return false;
  *loop = {fixed(w.loop_start, 0), fixed(w.loop_end, 0), fixed(w.loop_end - w.loop_start, 0)};
  return true;
}

// The frames of the next run; true when it ends on the loop's end. Runs
// round a loop are nearly all of the same length, so the last run's frames
// (*last, 0 before any) give the answer by three products known early, and
// the division, which the next run would wait for, is only needed when the
// length changes by more than one.
inline bool run_to_end(const Walk& w, const ForwardLoop& loop, uint64_t at, uint32_t remaining, uint32_t* frames,
                       uint32_t* last) {
  uint64_t distance = loop.end > at ? loop.end - at : 0;
  uint64_t distance_24 = distance >> 8;
  if (distance >= out_of_reach || distance_24 > remaining * w.reach_24) {
    *frames = remaining;
    return false;
  }
  // ceil(D24 / S24) is the least f with f x S24 >= D24: last - 1, last or
  // last + 1 when D24 lies above (last - 2) x S24 and at most (last + 1) x
  // S24. (D24 is at most 1024 x S24 here, and a last run of two frames or
  // more has S24 below D24 < 2^48: the products stay below 2^59.)
  const uint64_t guess = *last;
  if (guess >= 2 && distance_24 > (guess - 2) * w.step_24 && distance_24 <= (guess + 1) * w.step_24)
    *frames = static_cast<uint32_t>(guess - 1 + (distance_24 > (guess - 1) * w.step_24) + (distance_24 > guess * w.step_24));
  else
    *frames = static_cast<uint32_t>((distance_24 + w.step_24 - 1) / w.step_24);
  *last = *frames;
  return true;
}

inline uint64_t turn(const ForwardLoop& loop, uint64_t at) {
  if (static_cast<int64_t>(at - loop.end) < 0) at = loop.end;
  return at - loop.end < loop.span ? at - loop.span : loop.start + (at - loop.end) % loop.span;
}

// Laps of a short forward loop, mixed in one run. When the value after the
// loop is its first one (as the guard makes it for a loop that ends the
// sample), every lap reads the same values as the first, and the loop laid
// out lap after lap reads as the voice does. The runs are the ones the
// voice takes lap by lap (reach and cross); a lap they take in any other
// way - counted short of the end and taken as on it, a frame past the end,
// or a turn of more than one loop - ends the laps there, and the voice goes
// on run by run. For loops of at most lap_loop_max frames and steps below
// two frames, when the stretch goes round the loop at least once; the loop
// is laid out once for each channel and sample, far enough for a stretch.
constexpr uint32_t lap_loop_max = 256;
// Values laid out beyond the last position: the widest window, and a pass's lanes beyond the run.
constexpr uint32_t lap_slack = 40;
constexpr uint32_t lap_frames_max = 2 * mix_frames_max + 1;  // frames a stretch moves at most, and one to start from
static_assert(lap_loop_max + lap_frames_max + lap_slack <= lap_values_max);

bool laps_pay(const Walk& w, uint64_t q, uint32_t remaining) {
  if (w.s->loop_type != 1 || w.loop_end - w.loop_start - 1 >= lap_loop_max) return false;
  if (w.step >= fixed(2, 0) || w.s->data[w.loop_end] != w.s->data[w.loop_start]) return false;
  if (q < fixed(w.loop_start, 0) || whole_frames(q) > w.loop_end) return false;
  return remaining * w.step >= fixed(w.loop_end - w.loop_start, 0);
}

// The frames mixed, 0 when the first lap is not one to take; *q moves past them.
uint32_t mix_laps(Song& song, const MixerForm* form, const Walk& w, const Voice* v, uint64_t* q, MixFrame* out,
                  uint32_t remaining, MixFrame* gains) {
  const ForwardLoop loop = {fixed(w.loop_start, 0), fixed(w.loop_end, 0), fixed(w.loop_end - w.loop_start, 0)};
  uint64_t at = *q;
  uint32_t frames = 0;
  uint32_t last = 0;
  while (frames < remaining) {
    uint32_t run;
    const bool reaches = run_to_end(w, loop, at, remaining - frames, &run, &last);
    // At a whole position on the loop's end a frame would read the value after it.
    if (run > 0 && whole_frames(at + w.step * (run - 1)) >= w.loop_end) break;
    const uint64_t next = at + w.step * run;
    if (reaches && (next < loop.end || next - loop.end >= loop.span)) break;
    frames += run;
    at = reaches ? next - loop.span : next;
  }
  if (frames == 0) return 0;
  LapArea& area = song.laps[v->index % channel_max];
  Sample* laid = reinterpret_cast<Sample*>(area.bytes);
  const uint32_t span = w.loop_end - w.loop_start;
  if (area.from != w.s) {  // the loop's values from its start, lap after lap
    const uint32_t values = span + lap_frames_max + lap_slack;
    std::copy_n(w.s->data + w.loop_start, span, laid->data);
    for (uint32_t filled = span; filled < values; filled *= 2)
      std::copy_n(laid->data, std::min(filled, values - filled), laid->data + filled);
    laid->length = values - 3;  // the three values kept behind every sample
    area.from = w.s;
  }
  form->steady(out, frames, laid, *q - loop.start, w.step, gains, {});
  *q = at;
  return frames;
}

// A voice steady at gain 0 on both sides would add exactly nothing: for the
// rest of the stretch only its position moves, boundary by boundary.
void move_silently(Voice* v, const Walk& w, uint64_t* q, uint32_t remaining) {
  ForwardLoop loop;
  if (in_forward_loop(v, w, *q, &loop)) {
    uint64_t at = *q;
    uint32_t last = 0;
    for (;;) {
      uint32_t frames;
      bool reaches = run_to_end(w, loop, at, remaining, &frames, &last);
      at += w.step * frames;
      remaining -= frames;
      if (reaches) at = turn(loop, at);
      if (remaining == 0) break;
    }
    *q = at;
    return;
  }
  for (;;) {
    Reach r = reach(w, v->direction, *q, remaining);
    *q += (v->direction == 0 ? w.step : 0 - w.step) * r.run;
    remaining -= r.run;
    if (r.reaches && !cross(v, w, q, r.boundary)) return;
    if (remaining == 0) return;
  }
}

// One sounding voice over the stretch, run after run: first the frames of a
// ramp, if one runs, then the frames at steady gains. A voice that falls
// idle on a boundary stops there.
// Kept out of line: its one caller is the voice loop, which stays small.
[[gnu::noinline]] void mix_voice(Song& song, const MixerForm* form_in_use, Voice* v, MixFrame* first, uint32_t count) {
  const Walk w = walk_of(song, v);
  // The vector forms index the data with signed 32-bit lanes.
  const MixerForm* form = w.length < gather_limit || form_in_use == &mixer_form_silent ? form_in_use : &mixer_form_scalar;
  uint64_t q = fixed(v->position, v->position_fraction);
  MixFrame* out = first;
  uint32_t remaining = count;
  bool sounding = true;
  set_up_ramp(song, v);
  if (v->ramp_frames > 0) {
    // Each run of the ramp starts from the whole gains the last one ended on.
    const MixFrame change = {v->ramp_step_left, v->ramp_step_right};
    uint32_t ramp_left = std::min(static_cast<uint32_t>(v->ramp_frames), remaining);
    while (ramp_left > 0) {
      Reach r = reach(w, v->direction, q, ramp_left);
      MixFrame gains = {gain_factor(v->current_gain_left), gain_factor(v->current_gain_right)};
      q = form->ramp(out, r.run, w.s, q, v->direction == 0 ? w.step : 0 - w.step, &gains, change);
      v->current_gain_left = static_cast<int32_t>(std::lrint(gains.left * unity));
      v->current_gain_right = static_cast<int32_t>(std::lrint(gains.right * unity));
      out += r.run;
      remaining -= r.run;
      ramp_left -= r.run;
      v->ramp_frames -= static_cast<int32_t>(r.run);
      if (r.reaches && !cross(v, w, &q, r.boundary)) {
        sounding = false;
        break;
      }
    }
    if (v->ramp_frames == 0) {
      v->ramp_step_left = v->ramp_step_right = 0.0f;
      v->current_gain_left = v->target_gain_left;
      v->current_gain_right = v->target_gain_right;
    }
  }
  if (sounding && remaining > 0) {
    if (v->ramp_frames == 0 && v->target_gain_left == 0 && v->target_gain_right == 0) {
      move_silently(v, w, &q, remaining);
    } else {
      MixFrame gains = {gain_factor(v->target_gain_left), gain_factor(v->target_gain_right)};
      while (remaining > 0) {
        const bool lays_out = mixer_lays_out_laps && song.laps != nullptr && form != &mixer_form_silent;
        if (lays_out && v->direction == 0 && laps_pay(w, q, remaining)) {
          const uint32_t done = mix_laps(song, form, w, v, &q, out, remaining, &gains);
          out += done;
          remaining -= done;
          if (remaining == 0) break;
        }
        Reach r = reach(w, v->direction, q, remaining);
        q = form->steady(out, r.run, w.s, q, v->direction == 0 ? w.step : 0 - w.step, &gains, {});
        out += r.run;
        remaining -= r.run;
        if (r.reaches && !cross(v, w, &q, r.boundary)) break;
      }
    }
  }
  v->position = whole_frames(q);
  v->position_fraction = static_cast<uint32_t>(q);
}

// The silent form: positions and gains move as in every other form, and
// nothing is added anywhere.
uint64_t silent_steady(MixFrame*, uint32_t frames, const Sample*, uint64_t q, uint64_t step, MixFrame*, MixFrame) {
  return q + step * frames;
}

uint64_t silent_ramp(MixFrame*, uint32_t frames, const Sample*, uint64_t q, uint64_t step, MixFrame* gains,
                     MixFrame change) {
  float left = gains->left;
  float right = gains->right;
  for (uint32_t n = 0; n < frames; ++n) {  // added frame by frame, as the ramp loops add them
    left += change.left;
    right += change.right;
  }
  *gains = {left, right};
  return q + step * frames;
}

}  // namespace

const MixerForm mixer_form_silent = {"silent", silent_steady, silent_ramp};

namespace {

// Slowest first.
const FormCandidate<const MixerForm*> candidates[] = {
    {&mixer_form_scalar, processor_runs_any},
#if defined(__x86_64__) || defined(__i386__)
    {&mixer_form_sse2, processor_has_sse2},
#endif
#if defined(__x86_64__)
    {&mixer_form_avx2, processor_has_avx2},
    {&mixer_form_avx512, processor_has_avx512},
#endif
};

using Choice = FormChoice<candidates>;

}  // namespace

std::span<const MixerForm* const> mixer_forms() { return Choice::available(); }

void mixer_use_form(const MixerForm* form) { Choice::use(form); }

namespace {

// A voice that has faded out after its channel moved on to the twin, on a
// sample that loops, can never be heard again: only its channel's own voice
// has its gains set, and before this one sounds again a note restarts it,
// position and all. Nothing it does is heard or seen, so it is left where it
// stands instead of lapping its loop block after block.
bool out_of_hearing(const Song& song, const Voice& v) {
  if (v.ramp_frames != 0 || v.current_gain_left != 0 || v.current_gain_right != 0 || v.target_gain_left != 0 ||
      v.target_gain_right != 0)
    return false;
  if (song.channels[v.index % channel_max].voice == &v) return false;
  return v.sample->loop_length != 0 && (v.sample->loop_type == 1 || v.sample->loop_type == 2);
}

void mix_voices(Song& song, const MixerForm* form, MixFrame* first, int32_t frame_count) {
  if (frame_count <= 0) return;
  for (Voice& v : song.voices)
    if (v.sample != nullptr && !out_of_hearing(song, v))
      mix_voice(song, form, &v, first, static_cast<uint32_t>(frame_count));
}

}  // namespace

void mixer_mix(Song& song, MixFrame* first, int32_t frame_count) { mix_voices(song, Choice::in_use(), first, frame_count); }

void mixer_skip(Song& song, int32_t frame_count) { mix_voices(song, &mixer_form_silent, song.accumulation, frame_count); }

}  // namespace player
