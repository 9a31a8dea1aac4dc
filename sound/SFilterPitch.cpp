// The pitch node: resamples its input by a 16.16 step with linear interpolation,
// reading four source samples ahead of the output.

#include <cstring>

#include "sound/SFilterNodes.h"

namespace {

constexpr uint32_t kUnity = 0x10000;
constexpr int kAhead = 4;
// Just under 1/65536, as a float: the fraction's weight.
constexpr float kFractionWeight = 1.5258e-05f;

void ForgetHistory(RSFSTATE* state) {
  state->primed = 1;
  for (float& h : state->history) h = 0.0f;
}

}  // namespace

void SFILTER_rsfinit(RSFSTATE* state, int, int) {
  state->node = {};
  state->node.process = SFILTER_rsf;
  state->node.restore = nullptr;
  state->step = kUnity;
  state->fraction = 0;
  state->primed = 0;
  for (float& h : state->history) h = 0.0f;
  state->kernel = rsflc;  // quality 0, the only one the mixer uses
}

void SFILTER_rsfsetpitch(RSFSTATE* state, uint32_t step) { state->step = step; }

// Output i reads at input position fraction + i x step (16.16), so each output's
// position stands on its own and the loop carries no dependency.
void rsflc(RSFSTATE* state, int32_t count, const float* x, float* out) {
  const uint64_t step = state->step;
  const uint64_t fraction = state->fraction;
  const auto between = [](float s0, float s1, float t) { return s0 + (s1 - s0) * t * kFractionWeight; };
  // Four outputs at a time: their samples gathered, then the interpolation in vector
  // operations; the rest one by one.
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    float s0[4], s1[4], t[4];
#pragma GCC unroll 4
    for (int32_t o = 0; o < 4; ++o) {
      const uint64_t at = fraction + step * static_cast<uint64_t>(i + o);
      const float* s = x + (at >> 16);
      s0[o] = s[0];
      s1[o] = s[1];
      t[o] = static_cast<float>(at & 0xFFFF);
    }
    for (int32_t o = 0; o < 4; ++o) out[i + o] = between(s0[o], s1[o], t[o]);
  }
  for (; i < count; ++i) {
    const uint64_t at = fraction + step * static_cast<uint64_t>(i);
    const float* s = x + (at >> 16);
    out[i] = between(s[0], s[1], static_cast<float>(at & 0xFFFF));
  }
  const uint64_t end = fraction + step * static_cast<uint64_t>(count);
  std::memcpy(state->history, x + (end >> 16), sizeof(state->history));
  state->fraction = static_cast<uint32_t>(end & 0xFFFF);
}

int32_t SFILTER_rsf(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t) {
  auto* state = reinterpret_cast<RSFSTATE*>(node);
  SFILTERNODE* input = node->input1;
  if (state->step == kUnity) {
    int32_t got = count;
    if (state->primed != 0) {
      std::memcpy(buffer2, state->history, sizeof(state->history));
      if (input != nullptr) got = input->process(input, count, buffer1, buffer2 + kAhead, node->port);
    } else if (input != nullptr) {
      got = input->process(input, count + kAhead, buffer1, buffer2, node->port);
    }
    if (got <= 0) {
      ForgetHistory(state);
      return got;
    }
    state->primed = 1;
    std::memcpy(state->history, buffer2 + count, sizeof(state->history));
    state->fraction = 0;
    return count;
  }
  const int32_t need = static_cast<int32_t>((static_cast<uint64_t>(state->step) * count + state->fraction) >> 16);
  int32_t got = 1;
  if (state->primed != 0) {
    std::memcpy(buffer1, state->history, sizeof(state->history));
    if (need > 0 && input != nullptr) got = input->process(input, need, buffer2, buffer1 + kAhead, node->port);
  } else if (need + kAhead > 0 && input != nullptr) {
    got = input->process(input, need + kAhead, buffer2, buffer1, node->port);
  }
  if (got <= 0) {
    ForgetHistory(state);
    return got;
  }
  state->primed = 1;
  state->kernel(state, count, buffer1, buffer2);
  return count;
}
