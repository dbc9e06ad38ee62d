// The portable frame loops, the reference for the vector forms: steady gains
// two frames a pass, ramp gains frame by frame.
#include "player/mixer_forms.h"

namespace player {

namespace {

uint64_t steady(MixFrame* out, uint32_t frames, const Sample* s, uint64_t q, uint64_t step, MixFrame* gains,
                MixFrame) {
  const int16_t* data = s->data;
  const float left = gains->left;
  const float right = gains->right;
  uint32_t n = 0;
  // With n + 1 on the left nothing wraps at 0 frames; 5 frames take passes at n = 0 and 2 and
  // leave frame 4 for below.
  for (; n + 1 < frames; n += 2) {
    float x0 = mixer_interpolate(data, q);
    float x1 = mixer_interpolate(data, q + step);
    // Unsigned wrap-around makes a backward step, passed as 2^64 minus its size, move q down.
    q += 2 * step;
    out[n].left += x0 * left;
    out[n].right += x0 * right;
    out[n + 1].left += x1 * left;
    out[n + 1].right += x1 * right;
  }
  if (n < frames) {
    float x = mixer_interpolate(data, q);
    q += step;
    out[n].left += x * left;
    out[n].right += x * right;
  }
  return q;
}

uint64_t ramp(MixFrame* out, uint32_t frames, const Sample* s, uint64_t q, uint64_t step, MixFrame* gains,
              MixFrame change) {
  const int16_t* data = s->data;
  float left = gains->left;
  float right = gains->right;
  for (uint32_t n = 0; n < frames; ++n) {
    float x = mixer_interpolate(data, q);
    q += step;
    out[n].left += x * left;
    out[n].right += x * right;
    // Added after use, so frame 0 gets the gains as passed; one add per frame rounds as the vector
    // forms do, n x change might not.
    left += change.left;
    right += change.right;
  }
  *gains = {left, right};
  return q;
}

}  // namespace

// The SSE2 form hands its last 0 to 3 frames to these loops, so both must accept 0.
const MixerForm mixer_form_scalar = {"scalar", steady, ramp};

}  // namespace player
