// The bounded bit reader, header parsing and polyphase synthesis of the Layer III
// decoder.

#include "sound/CMpegBase.h"

#include <cmath>
#include <cstring>

#include "core/MathFun.h"
#include "sound/Layer3Tables.h"

namespace Snd {

namespace {

struct MpegSynthesisTables {
  // cos(m (2k + 1) pi / 64) for m, k in 0..31: the 32-point transform.
  float dctCos[32][32];
  // The synthesis window at 16-bit full scale, by the standard's index 0..511.
  float window[512];

  MpegSynthesisTables() {
    for (int m = 0; m < 32; ++m) {
      for (int k = 0; k < 32; ++k) {
        dctCos[m][k] = static_cast<float>(std::cos(m * (2 * k + 1) * kestrel::core::kPi / 64.0));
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

uint32_t CMpegBase::PeekBits(int count) const {
  // Gathers up to 32 bits from the byte holding the position onward, zeros past the end.
  const int64_t byte = bitPosition_ >> 3;
  const int64_t bytesAvailable = (bitLimit_ >> 3) - byte;
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i) {
    word <<= 8;
    if (i < bytesAvailable) word |= frameStart_[byte + i];
  }
  word <<= (bitPosition_ & 7);
  return word >> (32 - count);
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

void CMpegBase::PolySynth(int channel, const float subbands[18][32], int active, float* output) {
  const MpegSynthesisTables& tables = SynthesisTables();
  float (*history)[64] = synthesisHistory_[channel];
  int& newest = synthesisSlot_[channel];
  for (int slot = 0; slot < 18; ++slot) {
    newest = (newest + 15) & 15;
    float* v = history[newest];
    // X[m] = sum S[k] cos(m (2k+1) pi / 64); the 64 matrixed values V[i] = X[16 + i]
    // follow from X[64 - m] = -X[m] and X[m + 64] = -X[m].
    float x[32];
    const float* s = subbands[slot];
    for (int m = 0; m < 32; ++m) {
      const float* c = tables.dctCos[m];
      float sum = 0.0f;
      for (int k = 0; k < active; ++k) sum += c[k] * s[k];
      x[m] = sum;
    }
    for (int i = 0; i < 16; ++i) v[i] = x[16 + i];
    v[16] = 0.0f;
    for (int i = 17; i < 48; ++i) v[i] = -x[64 - (16 + i)];
    for (int i = 48; i < 64; ++i) v[i] = -x[i - 48];
    // out[j] = sum over i of V_2i[j] D[64i + j] + V_2i+1[32 + j] D[64i + 32 + j].
    float* out = output + slot * 32;
    for (int j = 0; j < 32; ++j) out[j] = 0.0f;
    for (int i = 0; i < 8; ++i) {
      const float* even = history[(newest + 2 * i) & 15];
      const float* odd = history[(newest + 2 * i + 1) & 15];
      const float* d = tables.window + 64 * i;
      for (int j = 0; j < 32; ++j) out[j] += even[j] * d[j] + odd[32 + j] * d[32 + j];
    }
  }
}

}  // namespace Snd
