// One frame of the DSP: every running voice decoded, resampled and mixed onto the
// main and auxiliary A buses, the auxiliary A bus handed to its callback and returned,
// and the main bus folded to the stereo output.

#include <algorithm>
#include <cstring>

#include "platform/arena/VectorChunks.h"
#include "platform/ax/AXPrivate.h"
#include "platform/ax/DspAdpcm.h"

namespace kestrel::ax {
namespace {

constexpr int N = AX_FRAME_SAMPLES;
// A frame reads at most the most ratio x 96 source samples after the four kept ones.
constexpr int kMostSource = static_cast<int>(kMostSrcRatio >> 16) * N + 8;
constexpr float kMixScale = 1.0f / 32768.0f;
constexpr float kPcmUnityGain = 2048.0f;
constexpr float kSurroundFold = 0.70710678f;

enum { kLeft, kRight, kSurroundLeft, kSurroundRight, kMainBuses };
enum { kAuxLeft, kAuxRight, kAuxSurround, kAuxSurroundRight, kAuxBuses };

struct Frame {
  float main[kMainBuses][N];
  float aux[kAuxBuses][N];
  int32_t auxInt[kAuxBuses][N];
  float source[kMostSource + 4];
  float voice[N];
};

Frame& Scratch() {
  static Frame frame;
  return frame;
}

// The 4-tap converter's filter: Catmull-Rom weights of the four kept samples for 256
// phases between the second and the third.
constexpr int kPhases = 256;
struct FourTapTable {
  float weight[kPhases][4];
};
const FourTapTable& FourTap() {
  static const FourTapTable table = [] {
    FourTapTable t{};
    for (int p = 0; p < kPhases; ++p) {
      const float u = static_cast<float>(p) / kPhases;
      const float u2 = u * u;
      const float u3 = u2 * u;
      t.weight[p][0] = 0.5f * (-u3 + 2.0f * u2 - u);
      t.weight[p][1] = 0.5f * (3.0f * u3 - 5.0f * u2 + 2.0f);
      t.weight[p][2] = 0.5f * (-3.0f * u3 + 4.0f * u2 + u);
      t.weight[p][3] = 0.5f * (u3 - u2);
    }
    return t;
  }();
  return table;
}

const uint8_t* HostByte(uint32_t byteAddress) {
  return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(byteAddress));
}

[[gnu::always_inline]] inline void Pcm16ToFloat(int32_t count, const uint8_t* __restrict source,
                                                float* __restrict out, float scale) {
  // The bytes composed in the loop itself: as a byte swap the loop does not vectorise.
  for (int32_t k = 0; k < count; ++k) {
    out[k] = static_cast<float>(static_cast<int16_t>(source[2 * k] << 8 | source[2 * k + 1])) * scale;
  }
}

// Decodes `count` 16-bit PCM samples, following the loop; past a one-shot's end the
// samples are silence. Returns whether the one-shot ended.
bool DecodePcm16(AXVPB& v, float* out, int count) {
  AXPBADDR& a = v.pb.addr;
  const float scale = (v.pb.adpcm.gain == 0 ? kPcmUnityGain : static_cast<float>(v.pb.adpcm.gain)) / kPcmUnityGain;
  int i = 0;
  while (i < count) {
    const uint32_t run = std::min<uint32_t>(static_cast<uint32_t>(count - i), a.endAddress - a.currentAddress + 1);
    const uint8_t* p = HostByte(a.currentAddress * 2);
    InChunks(static_cast<int32_t>(run), [&](int32_t at, int32_t n) { Pcm16ToFloat(n, p + 2 * at, out + i + at, scale); });
    i += static_cast<int>(run);
    if (a.currentAddress + run - 1 == a.endAddress) {
      a.currentAddress = a.loopAddress;
      if (a.loopFlag == 0) {
        std::fill(out + i, out + count, 0.0f);
        return true;
      }
    } else {
      a.currentAddress += run;
    }
  }
  return false;
}

// Decodes a run of samples inside one ADPCM frame, from `address` (a sample's nibble),
// a byte (two samples) at a time. Each sample depends on the one before through
// c1 x yn1 alone: the rest of its sum (the scaled nibble, the rounding and c2 x yn2)
// is formed off that chain, and a value outside 16 bits, which is rare, takes a branch.
void DecodeAdpcmRun(uint32_t address, int run, int predScale, const int16_t* coefficients, int16_t& yn1, int16_t& yn2,
                    float* out) {
  const int predictor = (predScale >> 4) & 7;
  const int64_t c1 = coefficients[predictor * 2];
  const int64_t c2 = coefficients[predictor * 2 + 1];
  const int64_t step = int64_t{1} << (predScale & 0xF) << 11;
  int64_t y1 = yn1;
  int64_t y2 = yn2;
  auto sample = [&](int64_t nibble) {
    const int64_t known = nibble * step + 1024 + c2 * y2;
    int64_t value = (known + c1 * y1) >> 11;
    if (value > 32767 || value < -32768) [[unlikely]] value = value < 0 ? -32768 : 32767;
    y2 = y1;
    y1 = value;
    *out++ = static_cast<float>(value);
  };
  // A byte's high nibble is the earlier sample; both are signed.
  auto high = [](uint8_t byte) { return static_cast<int64_t>(static_cast<int8_t>(byte) >> 4); };
  auto low = [](uint8_t byte) { return static_cast<int64_t>(static_cast<int8_t>(byte << 4) >> 4); };
  const uint8_t* bytes = HostByte(address >> 1);
  int left = run;
  if ((address & 1) != 0 && left > 0) {
    sample(low(*bytes++));
    --left;
  }
  for (; left >= 2; left -= 2) {
    const uint8_t byte = *bytes++;
    sample(high(byte));
    sample(low(byte));
  }
  if (left > 0) sample(high(*bytes));
  yn1 = static_cast<int16_t>(y1);
  yn2 = static_cast<int16_t>(y2);
}

bool DecodeAdpcm(AXVPB& v, float* out, int count) {
  AXPBADDR& a = v.pb.addr;
  AXPBADPCM& d = v.pb.adpcm;
  uint32_t address = a.currentAddress;
  int16_t yn1 = d.yn1;
  int16_t yn2 = d.yn2;
  int predScale = d.predScale;
  bool ended = false;
  int i = 0;
  while (i < count) {
    if ((address & (kDspAdpcmFrameNibbles - 1)) == 0) {
      predScale = *HostByte(address >> 1);
      address += 2;
    }
    // The rest of this frame, or up to the end address when it lies in it.
    uint32_t last = address | (kDspAdpcmFrameNibbles - 1);
    const bool endHere = a.endAddress >= address && a.endAddress <= last;
    if (endHere) last = a.endAddress;
    const int run = static_cast<int>(std::min<uint32_t>(last - address + 1, static_cast<uint32_t>(count - i)));
    DecodeAdpcmRun(address, run, predScale, d.coefficients, yn1, yn2, out + i);
    i += run;
    address += static_cast<uint32_t>(run);
    if (!endHere || address - 1 != a.endAddress) continue;
    address = a.loopAddress;
    if (a.loopFlag == 0) {
      ended = true;
      break;
    }
    predScale = v.pb.adpcmLoop.loopPredScale;
    yn1 = v.pb.adpcmLoop.loopYn1;
    yn2 = v.pb.adpcmLoop.loopYn2;
  }
  std::fill(out + i, out + count, 0.0f);
  a.currentAddress = address;
  d.yn1 = yn1;
  d.yn2 = yn2;
  d.predScale = static_cast<uint16_t>(predScale);
  return ended;
}

// The voice's 96 output samples: decoded source samples after its four kept ones,
// read at its ratio with the 4-tap filter (at 256 phases) or linearly. Output i reads
// at source position phase + i x ratio (16.16, counted from the kept samples), so
// every output's position stands on its own and the loop carries no dependency.
bool ResampleVoice(AXVPB& v, Frame& f) {
  const uint32_t ratio = v.pb.srcType == AX_SRC_TYPE_NONE
                             ? 0x10000u
                             : std::min(static_cast<uint32_t>(v.pb.src.ratioHi) << 16 | v.pb.src.ratioLo, kMostSrcRatio);
  const uint32_t phase = v.pb.src.currentAddressFrac;
  const uint32_t end = phase + ratio * N;
  const int needed = static_cast<int>(end >> 16);
  float* x = f.source;
  std::memcpy(x, v.history, sizeof(v.history));
  const bool ended = v.pb.addr.format == AX_PB_FORMAT_ADPCM ? DecodeAdpcm(v, x + 4, needed)
                                                            : DecodePcm16(v, x + 4, needed);
  float* out = f.voice;
  if (v.pb.srcType == AX_SRC_TYPE_LINEAR) {
    for (int i = 0; i < N; ++i) {
      const uint32_t at = phase + ratio * static_cast<uint32_t>(i);
      const float* s = x + (at >> 16);
      const float t = static_cast<float>(at & 0xFFFF) * (1.0f / 65536.0f);
      out[i] = s[1] + (s[2] - s[1]) * t;
    }
  } else {
    const FourTapTable& table = FourTap();
    // Four outputs at a time: each one's four products as one vector multiply, then
    // the sixteen products turned so that the pairs add as the filter's formula adds
    // them, four outputs in each vector add.
    static_assert(N % 4 == 0);
    for (int i = 0; i < N; i += 4) {
      float p[4][4];
#pragma GCC unroll 4
      for (int o = 0; o < 4; ++o) {
        const uint32_t at = phase + ratio * static_cast<uint32_t>(i + o);
        const float* w = table.weight[(at >> 8) & (kPhases - 1)];
        const float* s = x + (at >> 16);
        for (int j = 0; j < 4; ++j) p[o][j] = w[j] * s[j];
      }
      for (int o = 0; o < 4; ++o) out[i + o] = (p[o][0] + p[o][1]) + (p[o][2] + p[o][3]);
    }
  }
  std::memcpy(v.history, x + needed, sizeof(v.history));
  v.pb.src.currentAddressFrac = static_cast<uint16_t>(end & 0xFFFF);
  for (int i = 0; i < 4; ++i) v.pb.src.last[i] = static_cast<int16_t>(std::clamp(v.history[i], -32768.0f, 32767.0f));
  return ended;
}

// Adds the voice's samples (its input volume applied) to one bus at a mix gain that
// moves from `from` to `to` over the frame.
void MixInto(const float* __restrict voice, float* __restrict bus, float from, float to) {
  if (from == to) {
    if (from == 0.0f) return;
    for (int i = 0; i < N; ++i) bus[i] += voice[i] * from;
    return;
  }
  const float step = (to - from) / N;
  for (int i = 0; i < N; ++i) bus[i] += voice[i] * (from + step * static_cast<float>(i + 1));
}

void RenderVoice(AXVPB& v, Frame& f) {
  const bool ended = ResampleVoice(v, f);
  const float veFrom = static_cast<float>(v.pb.ve.currentVolume) * kMixScale;
  const float veTo = static_cast<float>(v.veTarget.currentVolume) * kMixScale;
  if (veFrom == veTo) {
    for (int i = 0; i < N; ++i) f.voice[i] *= veFrom;
  } else {
    const float veStep = (veTo - veFrom) / N;
    for (int i = 0; i < N; ++i) f.voice[i] *= veFrom + veStep * static_cast<float>(i + 1);
  }
  v.pb.ve = v.veTarget;
  const AXPBMIX& m0 = v.pb.mix;
  const AXPBMIX& m1 = v.mixTarget;
  auto mix = [&](float* bus, uint16_t from, uint16_t to) {
    MixInto(f.voice, bus, static_cast<float>(from) * kMixScale, static_cast<float>(to) * kMixScale);
  };
  mix(f.main[kLeft], m0.vL, m1.vL);
  mix(f.main[kRight], m0.vR, m1.vR);
  mix(f.main[kSurroundLeft], m0.vSL, m1.vSL);
  mix(f.main[kSurroundRight], m0.vSR, m1.vSR);
  mix(f.aux[kAuxLeft], m0.vAuxAL, m1.vAuxAL);
  mix(f.aux[kAuxRight], m0.vAuxAR, m1.vAuxAR);
  mix(f.aux[kAuxSurround], m0.vAuxAS, m1.vAuxAS);
  v.pb.mix = v.mixTarget;
  if (ended) v.pb.state = AX_PB_STATE_STOP;
}

// NaN becomes 0; written without a branch so the loops over a bus vectorise.
int32_t ToInt32(float value) {
  const float clamped = std::clamp(value, -2147483520.0f, 2147483520.0f);  // NaN stays NaN
  return clamped == clamped ? static_cast<int32_t>(clamped) : 0;
}

}  // namespace

void RenderFrameLocked(int16_t* stereo) {
  DspState& dsp = Dsp();
  Frame& f = Scratch();
  std::memset(f.main, 0, sizeof(f.main));
  std::memset(f.aux, 0, sizeof(f.aux));
  for (AXVPB& v : dsp.voices) {
    if (v.priority == AX_PRIORITY_FREE || v.pb.state != AX_PB_STATE_RUN) continue;
    if (!v.addressesValid) {
      v.pb.state = AX_PB_STATE_STOP;
      continue;
    }
    RenderVoice(v, f);
  }
  for (int b = 0; b < kAuxBuses; ++b) {
    for (int i = 0; i < N; ++i) f.auxInt[b][i] = ToInt32(f.aux[b][i]);
  }
  if (dsp.auxA != nullptr) {
    int32_t* buffers[kAuxBuses] = {f.auxInt[0], f.auxInt[1], f.auxInt[2], f.auxInt[3]};
    dsp.auxA(buffers, dsp.auxAContext);
    const float back = static_cast<float>(dsp.auxAReturnVolume) / 65535.0f;
    const int into[kAuxBuses] = {kLeft, kRight, kSurroundLeft, kSurroundRight};
    for (int b = 0; b < kAuxBuses; ++b) {
      for (int i = 0; i < N; ++i) f.main[into[b]][i] += static_cast<float>(f.auxInt[b][i]) * back;
    }
  }
  for (int i = 0; i < N; ++i) {
    const float left = f.main[kLeft][i] + kSurroundFold * f.main[kSurroundLeft][i];
    const float right = f.main[kRight][i] + kSurroundFold * f.main[kSurroundRight][i];
    stereo[2 * i] = static_cast<int16_t>(std::clamp(left, -32768.0f, 32767.0f));
    stereo[2 * i + 1] = static_cast<int16_t>(std::clamp(right, -32768.0f, 32767.0f));
  }
}

}  // namespace kestrel::ax
