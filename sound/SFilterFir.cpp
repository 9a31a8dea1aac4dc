// The symmetric 9-tap FIR core and its low-pass, high-pass and band-pass nodes, with
// Hamming-windowed taps normalised at 0 Hz (low-pass, band-pass) or at half the rate
// (high-pass).

#include <algorithm>
#include <cstring>

#include "core/MathFun.h"
#include "platform/arena/VectorChunks.h"
#include "sound/SFilterNodes.h"
#include "sound/SndUtil.h"

using kestrel::core::kPi;

namespace {

// Filters blocks of samples with nine taps, of which five are stored because the outer four mirror
// each other. A modify call turns integer words into band edges, as fractions of half the rate,
// and calcFIRCoeffs builds the taps from them. On each pull ProcessFir fetches the input and
// SNDI_fir8 runs the taps over it, carrying the last eight inputs to the next call. Creation
// zeroes the taps, so a node gives silence until its modify call; later calls leave the delay line
// alone, so edges can change between blocks without losing the past inputs.
constexpr float kHighestEdge = 0.8f;

template <typename State>
int CreateFir(State* state, SFilterProcessFn process) {
  state->node = {};
  state->node.process = process;
  state->node.restore = nullptr;
  SNDI_fir8init(&state->fir);
  return 0;
}

// The cast from the header to the state needs the node to be the state's first member.
template <typename State>
int32_t ProcessFir(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2) {
  const int32_t got = SFILTER_pullinput(node, count, buffer1, buffer2);
  if (got <= 0) return got;
  SNDI_fir8(&reinterpret_cast<State*>(node)->fir, count, buffer1, buffer2);
  return count;
}

float Ratio(int32_t numerator, int32_t denominator) {
  return denominator == 0 ? 0.0f : static_cast<float>(numerator) / static_cast<float>(denominator);
}

}  // namespace

void SNDI_fir8init(SNDFIRSTATE* fir) { std::memset(fir, 0, sizeof(*fir)); }

namespace {

// Outputs of the symmetric 9-tap FIR, where x[n - k] is t[n + 8 - k]; the products are
// added in the formula's order, from the outer taps in.
[[gnu::always_inline]] inline void Fir9(int32_t count, const float* __restrict t, float* __restrict out,
                                        const float* __restrict h) {
  const float h0 = h[0], h1 = h[1], h2 = h[2], h3 = h[3], h4 = h[4];
  for (int32_t i = 0; i < count; ++i) {
    // The centre tap falls on t[i + 4], so the output lags the input by four samples. Another
    // order of addition could change the rounding.
    out[i] = (((h0 * (t[i + 8] + t[i]) + h1 * (t[i + 7] + t[i + 1])) + h2 * (t[i + 6] + t[i + 2])) +
              h3 * (t[i + 5] + t[i + 3])) +
             h4 * t[i + 4];
  }
}

}  // namespace

void SNDI_fir8(SNDFIRSTATE* fir, int32_t count, const float* in, float* out) {
  // The past inputs (oldest first) and the new ones in a row.
  constexpr int32_t kBlock = 256;
  float t[kBlock + 8];
  const float* h = fir->h;
  while (count > 0) {
    const int32_t n = std::min(count, kBlock);
    std::memcpy(t, fir->delay, sizeof(fir->delay));
    // The input is copied before any output of the block is written, so in and out may be the same
    // buffer.
    std::memcpy(t + 8, in, static_cast<size_t>(n) * sizeof(float));
    kestrel::InChunks(n, [&](int32_t at, int32_t chunk) { Fir9(chunk, t + at, out + at, h); });
    // Keeps the last eight of the n + 8 values, which also works for short blocks: with n = 3,
    // five old inputs stay and three new ones join them.
    std::memcpy(fir->delay, t + n, sizeof(fir->delay));
    in += n;
    out += n;
    count -= n;
  }
}

void calcFIRCoeffs(SNDFIRSTATE* fir, int kind) {
  float* h = fir->h;
  if (kind == SNDFIR_HIGHPASS || kind == SNDFIR_BANDPASS) fir->f1 = std::min(fir->f1, kHighestEdge);
  const float f1 = fir->f1;
  const float f2 = fir->f2;
  // The centre tap is the limit of the sine formula below at i = 0, where that would divide by
  // zero.
  h[4] = kind == SNDFIR_LOWPASS ? f2 : kind == SNDFIR_HIGHPASS ? f1 : f2 - f1;
  for (int i = 1; i <= 4; ++i) {
    const float pi = kPi * static_cast<float>(i);
    float tap;
    if (kind == SNDFIR_LOWPASS) {
      tap = SNDI_sin(pi * f2) / pi;
    } else if (kind == SNDFIR_HIGHPASS) {
      tap = SNDI_sin(pi * f1) / pi;
    } else {
      // Equals (sin(pi * f2) - sin(pi * f1)) / pi, the difference of two low-passes.
      tap = 2.0f * SNDI_sin(pi * (f2 - f1) / 2.0f) * SNDI_cos(pi * (f2 + f1) / 2.0f) / pi;
    }
    h[4 - i] = tap;
  }
  float sum = 0.0f;
  for (int j = 0; j <= 4; ++j) {
    // The window rises from 0.08 at the outer tap to 1 at the centre.
    const float window = 0.54f - 0.46f * SNDI_cos(static_cast<float>(j) * kPi / 4.0f);
    if (kind == SNDFIR_HIGHPASS) {
      h[j] = -h[j] * window;
      // Alternating signs sum the response at half the rate, where the high-pass is normalised.
      sum += (j % 2 == 0) ? h[j] : -h[j];
    } else {
      h[j] = h[j] * window;
      sum += h[j];
    }
  }
  if (kind == SNDFIR_HIGHPASS) {
    sum += 1.0f;
    // A unit impulse minus a low-pass leaves the high frequencies.
    h[4] += 1.0f;
  }
  // Doubling counts the mirrored taps, and subtracting h[4] counts the centre once.
  float g = 2.0f * sum - h[4];
  if (g < 0.0f) g = -g;
  // A low-pass edge of 0 makes all the taps zero; they stay so instead of being divided by zero.
  if (g == 0.0f) return;
  for (int j = 0; j <= 4; ++j) h[j] /= g;
}

int SFILTER_createLPFFIR8(LPFFIR8STATE* state) { return CreateFir(state, SFILTER_lpfFIR8); }
int SFILTER_createHPFFIR8(HPFFIR8STATE* state) { return CreateFir(state, SFILTER_hpfFIR8); }
int SFILTER_createBPFFIR8(BPFFIR8STATE* state) { return CreateFir(state, SFILTER_bpfFIR8); }

void SFILTER_modifyLPFFIR8(LPFFIR8STATE* state, const int32_t* words) {
  state->fir.f2 = 2.0f * Ratio(words[0] >> 8, words[1] >> 8);
  calcFIRCoeffs(&state->fir, SNDFIR_LOWPASS);
}

void SFILTER_modifyHPFFIR8(HPFFIR8STATE* state, const int32_t* words) {
  // Shifting the edge by 7 and the rate by 8 supplies the factor of 2 and keeps one more bit of
  // the edge: 1000 * 256 over 8000 * 256 gives 2000 / 8000 = 0.25. A rate of 0 gives an edge of 0,
  // which makes a high-pass that only delays.
  state->fir.f1 = Ratio(words[0] >> 7, words[1] >> 8);
  calcFIRCoeffs(&state->fir, SNDFIR_HIGHPASS);
}

void SFILTER_modifyBPFFIR8(BPFFIR8STATE* state, const int32_t* words) {
  state->fir.f1 = Ratio(words[0] >> 7, words[2] >> 8);
  state->fir.f2 = Ratio(words[1] >> 7, words[2] >> 8);
  calcFIRCoeffs(&state->fir, SNDFIR_BANDPASS);
}

int32_t SFILTER_lpfFIR8(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t) {
  return ProcessFir<LPFFIR8STATE>(node, count, buffer1, buffer2);
}
int32_t SFILTER_hpfFIR8(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t) {
  return ProcessFir<HPFFIR8STATE>(node, count, buffer1, buffer2);
}
int32_t SFILTER_bpfFIR8(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t) {
  return ProcessFir<BPFFIR8STATE>(node, count, buffer1, buffer2);
}
