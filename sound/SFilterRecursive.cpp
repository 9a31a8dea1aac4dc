// The recursive nodes: the resonator and the all-pass delay. Both add 1e-20 to keep
// their recursion out of denormal numbers.

#include <cstring>

#include "core/MathFun.h"
#include "sound/SFilterNodes.h"
#include "sound/SndMemory.h"
#include "sound/SndUtil.h"

using kestrel::core::kPi;
using kestrel::core::kTwoPi;

namespace {

// Single-precision values turn denormal below about 1.2e-38. 1e-20 sits far above that, yet rounds
// away beside a sample of ordinary size.
constexpr float kDenormalGuard = 1e-20f;

}  // namespace

int SFILTER_createRESON(RESONSTATE* state) {
  std::memset(state, 0, sizeof(*state));
  state->node.process = SFILTER_reson;
  return 0;
}

// Turns bandwidth into pole radius r and centre into the cosine c of the pole angle. At 48000 Hz a
// 480 Hz bandwidth gives r = 1 - pi x 0.01, about 0.969. The filter memory y1 and y2 is kept, so a
// change during play does not restart the ring.
void SFILTER_modifyRESON(RESONSTATE* state, const int32_t* words) {
  state->centre = words[0] >> 8;
  state->rate = words[1] >> 8;
  state->bandwidth = words[2] >> 8;
  const float gain = static_cast<float>(words[3]) / 256.0f;
  // Leaves before dividing by the rate; the old coefficients stay, but SFILTER_reson copies its
  // input through while the rate is not positive.
  if (state->rate <= 0) return;
  const float rate = static_cast<float>(state->rate);
  const float r = 1.0f - kPi * static_cast<float>(state->bandwidth) / rate;
  // The factor 2r / (1 + r x r) shifts the pole angle slightly so that the response peaks at the
  // centre itself.
  const float c = 2.0f * r * SNDI_cos(kTwoPi * static_cast<float>(state->centre) / rate) / (1.0f + r * r);
  state->radius = r;
  state->coupling = c;
  state->inputGain = (1.0f - r * r) * SNDI_rootof1plusx(-c * c) * gain;
}

void resonx87(RESONSTATE* state, int32_t count, const float* in, float* out) {
  const float a0 = state->inputGain;
  const float b1 = 2.0f * state->radius * state->coupling;
  const float b2 = state->radius * state->radius;
  float y1 = state->y1;
  float y2 = state->y2;
  for (int32_t i = 0; i < count; ++i) {
    const float y = a0 * (in[i] + kDenormalGuard) + b1 * y1 - b2 * y2;
    y2 = y1;
    y1 = y;
    out[i] = y;
  }
  state->y1 = y1;
  state->y2 = y2;
}

int32_t SFILTER_reson(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t) {
  const int32_t got = SFILTER_pullinput(node, count, buffer1, buffer2);
  if (got <= 0) return got;
  auto* state = reinterpret_cast<RESONSTATE*>(node);
  // The bandwidth limit is the point where r would reach -1 and the poles the unit circle: about
  // 30558 Hz at a rate of 48000. The centre must lie strictly between 0 and half the rate.
  const bool realisable = state->rate > 0 &&
                          static_cast<float>(state->bandwidth) < 2.0f * static_cast<float>(state->rate) / kPi &&
                          state->centre > 0 && state->centre < state->rate / 2;
  if (!realisable) {
    std::memcpy(buffer2, buffer1, static_cast<size_t>(count) * sizeof(float));
  } else {
    resonx87(state, count, buffer1, buffer2);
  }
  return count;
}

int SFILTER_createECHO(ECHOSTATE* state) {
  std::memset(state, 0, sizeof(*state));
  state->node.process = SFILTER_echo;
  state->node.restore = SFILTER_echorestore;
  return 0;
}

void SFILTER_modifyECHO(ECHOSTATE* state, const int32_t* words) {
  // Frees the previous line first. If the allocation below fails, the node is left with no buffer
  // and SFILTER_echo passes its input through.
  SFILTER_echorestore(&state->node);
  state->g = static_cast<float>(words[0] >> 1) / 127.0f;
  state->minusG = -state->g;
  const int rate = words[1] >> 8;
  const int milliseconds = words[2] >> 8;
  // The delay in milliseconds goes in as the rate and the rate as the milliseconds:
  // the delay is quantised to 16 ms steps, below 16 ms the shortest line (48 samples).
  const int length = SNDI_findmult16(rate, milliseconds);
  state->block = SNDMEMI_allocz(static_cast<uint32_t>(length) * sizeof(float) + 16);
  if (state->block == nullptr) return;
  const uintptr_t aligned = (reinterpret_cast<uintptr_t>(state->block) + 15) & ~uintptr_t{15};
  state->buffer = reinterpret_cast<float*>(aligned);
  std::memset(state->buffer, 0, static_cast<size_t>(length) * sizeof(float));
  state->length = length;
  state->position = 0;
}

int32_t SFILTER_echo(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t) {
  const int32_t got = SFILTER_pullinput(node, count, buffer1, buffer2);
  if (got <= 0) return got;
  auto* state = reinterpret_cast<ECHOSTATE*>(node);
  if (state->buffer == nullptr || state->length <= 0) {
    std::memcpy(buffer2, buffer1, static_cast<size_t>(count) * sizeof(float));
    return count;
  }
  const float g = state->g;
  float* line = state->buffer;
  int32_t position = state->position;
  for (int32_t i = 0; i < count; ++i) {
    const float d = line[position];
    // The line stores w, not the input. With g = 0.5 and L = 48, an impulse of 1 gives -0.5 at
    // once, 0.75 after 48 samples and 0.375 after 96.
    const float w = buffer1[i] + g * d + kDenormalGuard;
    line[position] = w;
    buffer2[i] = d - g * w;
    if (++position == state->length) position = 0;
  }
  state->position = position;
  return count;
}

// Frees `block`, since `buffer` points inside it, and clears both so that a second call does
// nothing.
void SFILTER_echorestore(SFILTERNODE* node) {
  auto* state = reinterpret_cast<ECHOSTATE*>(node);
  if (state->block != nullptr) SNDMEMI_free(state->block);
  state->block = nullptr;
  state->buffer = nullptr;
  state->length = 0;
}
