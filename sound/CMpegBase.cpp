// The bounded bit reader, header parsing and polyphase synthesis of the Layer III
// decoder.

#include "sound/CMpegBase.h"

#include <cmath>
#include <cstring>

#include "core/MathFun.h"
#include "sound/Layer3Lanes.h"
#include "sound/Layer3Tables.h"

namespace Snd {

namespace {

struct MpegSynthesisTables {
  // The butterflies of the 32-point transform: 1 / (2 cos((2k + 1) pi / 2N)) for its
  // stages N = 32, 16, 8, 4 and 2, stage N's N/2 factors from index 32 - N.
  float dctFactors[32];
  // The synthesis window at 16-bit full scale, by the standard's index 0..511.
  float window[512];

  MpegSynthesisTables() {
    for (int n = 32; n >= 2; n /= 2) {
      for (int k = 0; k < n / 2; ++k) {
        dctFactors[32 - n + k] = static_cast<float>(0.5 / std::cos((2 * k + 1) * static_cast<double>(kestrel::core::kPi) / (2.0 * n)));
      }
    }
    for (int i = 0; i < 512; ++i) {
      int32_t value;
      if (i <= 256) {
        value = kLayer3SynthesisWindowHalf[i];
      } else {
        value = (i % 64 == 0 ? 1 : -1) * kLayer3SynthesisWindowHalf[512 - i];
      }
      // The window is in units of 2^-16; 32768 lifts the output to 16-bit scale.
      window[i] = static_cast<float>(value) * (32768.0f / 65536.0f);
    }
  }
};

const MpegSynthesisTables& SynthesisTables() {
  static const MpegSynthesisTables tables;
  return tables;
}

// X[m] = sum over k of x[k] cos(m (2k + 1) pi / 2N), by halving: the sums and the
// scaled differences of mirrored inputs give the even and the odd outputs. T is a
// float or four lanes of floats (four time slots at once).
template <int N, typename T>
[[gnu::always_inline]] inline void dct64Stage(const T* x, T* out, const float* factors) {
  if constexpr (N == 1) {
    out[0] = x[0];
  } else {
    const float* f = factors + 32 - N;
    T sums[N / 2];
    T differences[N / 2];
    for (int k = 0; k < N / 2; ++k) {
      sums[k] = x[k] + x[N - 1 - k];
      differences[k] = (x[k] - x[N - 1 - k]) * f[k];
    }
    T even[N / 2];
    T odd[N / 2];
    dct64Stage<N / 2>(sums, even, factors);
    dct64Stage<N / 2>(differences, odd, factors);
    for (int m = 0; m < N / 2 - 1; ++m) {
      out[2 * m] = even[m];
      out[2 * m + 1] = odd[m] + odd[m + 1];
    }
    out[N - 2] = even[N / 2 - 1];
    out[N - 1] = odd[N / 2 - 1];
  }
}

}  // namespace

CMpegBase::CMpegBase() {
  SynthesisTables();
  Close();
}

void CMpegBase::Seek(const uint8_t* data, const uint8_t* end) {
  frameStart_ = data;
  bitPosition_ = 0;
  bitLimit_ = end > data ? static_cast<int64_t>(end - data) * 8 : 0;
}

int CMpegBase::Close() {
  std::memset(synthesisHistory_, 0, sizeof(synthesisHistory_));
  for (int& slot : synthesisSlot_) slot = 0;
  return 0;
}

uint64_t CMpegBase::PeekTail(int64_t byte, int64_t bytesAvailable) const {
  uint64_t word = 0;
  for (int i = 0; i < 8; ++i) {
    word <<= 8;
    if (i < bytesAvailable) word |= frameStart_[byte + i];
  }
  return word;
}

uint32_t CMpegBase::GetBits(int count) {
  if (count == 0) return 0;
  const uint32_t value = PeekBits(count);
  bitPosition_ += count;
  return value;
}

bool CMpegBase::ApplyHeaderByte(uint8_t header) {
  const int version = header >> 6;
  const int rateIndex = (header >> 4) & 3;
  if (version == 1 || rateIndex == 3) return false;
  const int group = version == 3 ? 0 : (version == 2 ? 1 : 2);
  version_ = version;
  rateRow_ = group * 3 + rateIndex;
  sampleRate_ = CMpegBaseRates::sSampleRateTable[group][rateIndex];
  channelMode_ = (header >> 2) & 3;
  modeExtension_ = header & 3;
  channels_ = channelMode_ == 3 ? 1 : 2;
  return true;
}

void CMpegBase::PolySynth(int channel, const float subbands[32][kSynthesisSlots], float* output) {
  const MpegSynthesisTables& tables = SynthesisTables();
  float (*history)[64] = synthesisHistory_[channel];
  int& newest = synthesisSlot_[channel];
  for (int first = 0; first < 18; first += 4) {
    // X[m] = sum S[k] cos(m (2k+1) pi / 64) of four slots at once.
    Layer3Lanes in[32];
    for (int k = 0; k < 32; ++k) in[k] = LoadLanes(subbands[k] + first);
    Layer3Lanes transformed[32];
    dct64Stage<32>(in, transformed, tables.dctFactors);
    float x[32][4];
    for (int m = 0; m < 32; ++m) StoreLanes(x[m], transformed[m]);
    for (int lane = 0; lane < 4 && first + lane < 18; ++lane) {
      newest = (newest + 15) & 15;
      float* v = history[newest];
      // The 64 matrixed values V[i] = X[16 + i] follow from X[64 - m] = -X[m] and
      // X[m + 64] = -X[m].
      for (int i = 0; i < 16; ++i) v[i] = x[16 + i][lane];
      v[16] = 0.0f;
      for (int i = 17; i < 48; ++i) v[i] = -x[64 - (16 + i)][lane];
      for (int i = 48; i < 64; ++i) v[i] = -x[i - 48][lane];
      // out[j] = sum over i of V_2i[j] D[64i + j] + V_2i+1[32 + j] D[64i + 32 + j].
      const float* even[8];
      const float* odd[8];
      for (int i = 0; i < 8; ++i) {
        even[i] = history[(newest + 2 * i) & 15];
        odd[i] = history[(newest + 2 * i + 1) & 15] + 32;
      }
      float* out = output + (first + lane) * 32;
      for (int j = 0; j < 32; j += 4) {
        Layer3Lanes sum = {};
        for (int i = 0; i < 8; ++i) {
          const float* d = tables.window + 64 * i + j;
          sum += LoadLanes(even[i] + j) * LoadLanes(d) + LoadLanes(odd[i] + j) * LoadLanes(d + 32);
        }
        StoreLanes(out + j, sum);
      }
    }
  }
}

}  // namespace Snd
