/*
 * Decodes a bit-packed linear prediction stream. Each frame carries filter coefficients and, per
 * subframe, a lag, a gain, an amplitude and pulses. Feed attaches the reader and, in start mode 1,
 * reads the stream header; Decode then fetches a frame whenever the last one is used up, adds
 * scaled pulses to past excitation, filters the sum in place and copies out what was asked for.
 * Coefficients, filter history and past excitation pass from frame to frame, so frames must be
 * decoded in order. With a non-zero codec version, marker bytes precede the frames and raw patches
 * can replace samples. MivoxCheckSection walks the same layout without synthesis.
 */
#include "sound/CMVBLKDecf.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "sound/Zerl.h"

namespace Snd {

namespace {

constexpr float kCoeffHalf[32] = {
    0.0f,         -0.996775985f, -0.990327001f, -0.98387903f,  -0.977430999f, -0.970982015f, -0.964533985f,
    -0.958085001f, -0.95163703f, -0.930754006f, -0.904959977f, -0.87916702f,  -0.853372991f, -0.827579021f,
    -0.801786005f, -0.775991976f, -0.750198007f, -0.724404991f, -0.698611021f, -0.670634985f, -0.619047999f,
    -0.567460001f, -0.515873015f, -0.464286f,    -0.412698001f, -0.361110985f, -0.309524f,    -0.257937014f,
    -0.206349f,    -0.154762f,    -0.103174999f, -0.0515870005f};

// Extends the half table to 64 entries of odd symmetry around index 32: entry 1 is -0.9968, entry
// 63 is +0.9968, and entries 0 and 32 are both 0.
struct MivoxCoeffTable {
  float c[64];
  constexpr MivoxCoeffTable() : c() {
    for (int i = 0; i < 32; ++i) c[i] = kCoeffHalf[i];
    c[32] = 0.0f;
    for (int i = 1; i < 32; ++i) c[64 - i] = -kCoeffHalf[i];
  }
};
constexpr MivoxCoeffTable kMivoxCoeffs;

constexpr uint32_t kMivoxBitMask[9] = {0, 1, 3, 7, 15, 31, 63, 127, 255};

// One entry of the pulse code per state and 8 peeked bits.
enum : uint8_t { kMivoxCodeValue = 0, kMivoxCodeEscape = 1, kMivoxCodeZeroRun = 2 };
// `length` counts only the bits of the table's code word. An escape or a zero run has value 0
// here, and readsamples reads its remaining bits itself.
struct MivoxCodeEntry {
  uint8_t next;
  uint8_t length;
  uint8_t kind;
  int8_t value;
};

// Builds the 256-entry tables of both states from the code words (bits in reading
// order, the first read bit being the lowest of the peeked byte).
struct MivoxCodeTables {
  MivoxCodeEntry entry[2][256];
  constexpr void Put(int state, uint32_t bits, int length, uint8_t kind, int value, int next) {
    // The code sits in the low bits of the peeked byte, so the entry is repeated for all values of
    // the bits above it: code 0b10 of length 2 fills 2, 6, 10 and so on, 64 entries.
    for (uint32_t rest = 0; rest < (1u << (8 - length)); ++rest) {
      entry[state][bits | (rest << length)] =
          MivoxCodeEntry{static_cast<uint8_t>(next), static_cast<uint8_t>(length), kind, static_cast<int8_t>(value)};
    }
  }
  // `ones` 1 bits (reading order), then the bits of `tail` (lowest first, tailLength).
  static constexpr uint32_t Word(int ones, uint32_t tail) { return ((1u << ones) - 1u) | (tail << ones); }
  constexpr MivoxCodeTables() : entry() {
    // State 0: 00 -> 0, 01 -> -1, 10 -> +1; m ones, 0, sign -> -/+m (m = 2..6);
    // seven ones and 0: escape; eight ones: zero run.
    Put(0, 0b00, 2, kMivoxCodeValue, 0, 0);
    Put(0, 0b10, 2, kMivoxCodeValue, -1, 0);  // read 0, then 1
    Put(0, 0b01, 2, kMivoxCodeValue, 1, 0);   // read 1, then 0
    for (int m = 2; m <= 6; ++m) {
      // For m = 3 and a positive sign the word is three ones, a 0 and a 1, which is 0b10111 = 23
      // with length 5.
      Put(0, Word(m, 0b00), m + 2, kMivoxCodeValue, -m, 1);
      Put(0, Word(m, 0b10), m + 2, kMivoxCodeValue, m, 1);
    }
    Put(0, Word(7, 0), 8, kMivoxCodeEscape, 0, 1);
    // The words of a state must cover all 256 bytes, since an uncovered one would have length 0
    // and readsamples would not advance. Here 192 + 62 + 2 = 256.
    Put(0, Word(8, 0), 8, kMivoxCodeZeroRun, 0, 0);
    // State 1: 00 -> 0, 010 -> -1, 011 -> +1; m - 1 ones, 0, sign -> -/+m (m = 2..6);
    // six ones and 0: escape; seven ones: zero run.
    Put(1, 0b00, 2, kMivoxCodeValue, 0, 0);
    Put(1, 0b010, 3, kMivoxCodeValue, -1, 0);  // read 0, 1, 0
    Put(1, 0b110, 3, kMivoxCodeValue, 1, 0);   // read 0, 1, 1
    // State 1 follows a pulse of magnitude 2 or more and favours another: a 2 costs 3 bits here
    // against 4 in state 0, while a 1 costs 3 against 2.
    for (int m = 2; m <= 6; ++m) {
      Put(1, Word(m - 1, 0b00), m + 1, kMivoxCodeValue, -m, 1);
      Put(1, Word(m - 1, 0b10), m + 1, kMivoxCodeValue, m, 1);
    }
    Put(1, Word(6, 0), 7, kMivoxCodeEscape, 0, 1);
    Put(1, Word(7, 0), 7, kMivoxCodeZeroRun, 0, 0);
  }
};
constexpr MivoxCodeTables kMivoxCodes;

// Weights for the neighbours at distances 1, 3 and 5 on either side, used by MivoxReadFrame.
constexpr float kMivoxInterpolation[3] = {0.597385943f, -0.114591561f, 0.0180326793f};

int16_t MivoxLoadBE16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] << 8 | p[1])); }

}  // namespace

// A const object at namespace scope is local to its file by default; `extern` gives this one
// external linkage.
extern const float coeff_table[64] = {
    kMivoxCoeffs.c[0],  kMivoxCoeffs.c[1],  kMivoxCoeffs.c[2],  kMivoxCoeffs.c[3],  kMivoxCoeffs.c[4],
    kMivoxCoeffs.c[5],  kMivoxCoeffs.c[6],  kMivoxCoeffs.c[7],  kMivoxCoeffs.c[8],  kMivoxCoeffs.c[9],
    kMivoxCoeffs.c[10], kMivoxCoeffs.c[11], kMivoxCoeffs.c[12], kMivoxCoeffs.c[13], kMivoxCoeffs.c[14],
    kMivoxCoeffs.c[15], kMivoxCoeffs.c[16], kMivoxCoeffs.c[17], kMivoxCoeffs.c[18], kMivoxCoeffs.c[19],
    kMivoxCoeffs.c[20], kMivoxCoeffs.c[21], kMivoxCoeffs.c[22], kMivoxCoeffs.c[23], kMivoxCoeffs.c[24],
    kMivoxCoeffs.c[25], kMivoxCoeffs.c[26], kMivoxCoeffs.c[27], kMivoxCoeffs.c[28], kMivoxCoeffs.c[29],
    kMivoxCoeffs.c[30], kMivoxCoeffs.c[31], kMivoxCoeffs.c[32], kMivoxCoeffs.c[33], kMivoxCoeffs.c[34],
    kMivoxCoeffs.c[35], kMivoxCoeffs.c[36], kMivoxCoeffs.c[37], kMivoxCoeffs.c[38], kMivoxCoeffs.c[39],
    kMivoxCoeffs.c[40], kMivoxCoeffs.c[41], kMivoxCoeffs.c[42], kMivoxCoeffs.c[43], kMivoxCoeffs.c[44],
    kMivoxCoeffs.c[45], kMivoxCoeffs.c[46], kMivoxCoeffs.c[47], kMivoxCoeffs.c[48], kMivoxCoeffs.c[49],
    kMivoxCoeffs.c[50], kMivoxCoeffs.c[51], kMivoxCoeffs.c[52], kMivoxCoeffs.c[53], kMivoxCoeffs.c[54],
    kMivoxCoeffs.c[55], kMivoxCoeffs.c[56], kMivoxCoeffs.c[57], kMivoxCoeffs.c[58], kMivoxCoeffs.c[59],
    kMivoxCoeffs.c[60], kMivoxCoeffs.c[61], kMivoxCoeffs.c[62], kMivoxCoeffs.c[63]};

// The direct-form coefficients a1..a12 of the lattice with reflection coefficients k.
void MivoxLatticeToDirect(const float* k, float* a) {
  // The coefficients are found from the lattice's impulse response. This is the state after an
  // impulse has gone through an empty lattice, with output 1, so the loop below only has to feed
  // zeros.
  float b[kMivoxOrder];
  b[0] = 1.0f;
  for (int j = 1; j < kMivoxOrder; ++j) b[j] = k[j - 1];
  float h[kMivoxOrder + 1];
  for (int n = 1; n <= kMivoxOrder; ++n) {
    float f = 0.0f;
    // Runs downward because stage j overwrites b[j + 1], which stage j + 1 has already used, while
    // b[j] still holds the previous sample's value.
    for (int j = kMivoxOrder - 1; j >= 0; --j) {
      f = f - k[j] * b[j];
      if (j + 1 < kMivoxOrder) b[j + 1] = b[j] + k[j] * f;
    }
    b[0] = f;
    h[n] = f;
  }
  for (int n = 1; n <= kMivoxOrder; ++n) {
    float sum = h[n];
    // Solves h[n] = a1 * h[n - 1] + ... + an, where h[0] is 1. With k1 = 0.5 and the rest 0, h is
    // -0.5, 0.25, so a1 = -0.5 and a2 = 0.25 - 0.25 = 0.
    for (int m = 1; m < n; ++m) sum -= a[m - 1] * h[n - m];
    a[n - 1] = sum;
  }
}

// Begins at a byte boundary with 8 bits loaded. From then on at least 8 bits stay available
// between calls, which is why a peek or a read of up to 8 bits needs no refill first. The bytes
// are not copied.
void MivoxBitReader::Start(const uint8_t* bytes, uint32_t byteCount, uint32_t at) {
  data = bytes;
  size = byteCount;
  next = at + 1;
  buffer = at < size ? data[at] : 0u;
  available = 8;
}

uint32_t MivoxBitReader::Get(int bits) {
  const uint32_t value = buffer & kMivoxBitMask[bits];
  buffer >>= bits;
  available -= bits;
  if (available < 8) {
    // Past the end zeros are supplied, but `next` still advances, so the position shows that the
    // read went too far. After Get(6) on 8 bits, 2 remain and the new byte is placed above them,
    // making 10.
    const uint32_t byte = next < size ? data[next] : 0u;
    ++next;
    buffer |= byte << available;
    available += 8;
  }
  return value;
}

void MivoxReadHeader(MivoxBitReader& reader, MivoxStreamHeader& header) {
  header.twoPhase = reader.Get(1) != 0;
  // Gives 17 to 32. MivoxReadFrame compares it with the first coefficient's index to choose the
  // pulse code.
  header.threshold = 32 - static_cast<int32_t>(reader.Get(4));
  header.amplitudes[0] = 8.0f * static_cast<float>(reader.Get(4) + 1);
  // The amplitudes form a geometric series: a first field of 3 gives 32, and a growth field of 10
  // gives a factor of 1.05, so the next amplitude is 33.6.
  const float growth = 1.04f + 0.001f * static_cast<float>(reader.Get(6));
  for (int i = 1; i < kMivoxAmplitudes; ++i) header.amplitudes[i] = header.amplitudes[i - 1] * growth;
}

void readsamples(MivoxBitReader& reader, bool ternary, int32_t stride, int32_t first, float* pulses) {
  const int32_t count = kMivoxSubframeSamples / stride;
  int32_t j = 0;
  if (ternary) {
    for (; j < count; ++j) {
      float value = 0.0f;
      // The ternary code spends one bit on a zero and two on a pulse, which is +2 or -2.
      if (reader.Get(1) != 0) value = reader.Get(1) != 0 ? 2.0f : -2.0f;
      pulses[first + j * stride] = value;
    }
    return;
  }
  int state = 0;
  while (j < count) {
    const MivoxCodeEntry e = kMivoxCodes.entry[state][reader.Peek8()];
    reader.Discard(e.length);
    state = e.next;
    if (e.kind == kMivoxCodeZeroRun) {
      // The 6 bits give runs of 7 to 70 zeros. The run is cut at the end of the subframe, so it
      // cannot write beyond the pulses.
      const int32_t run = std::min(static_cast<int32_t>(reader.Get(6)) + 7, count - j);
      for (int32_t i = 0; i < run; ++i, ++j) pulses[first + j * stride] = 0.0f;
      continue;
    }
    int32_t value = e.value;
    if (e.kind == kMivoxCodeEscape) {
      int32_t magnitude = 7;
      // The run of 1 bits is bounded by the pulse range a float holds exactly; data
      // that never ends it is read to its end as 0 bits.
      while (reader.Get(1) != 0 && magnitude < (1 << 20)) ++magnitude;
      // The ones counted above are added to 7 and a sign follows the closing 0: bits 1, 1, 0, 1
      // give +9.
      value = reader.Get(1) != 0 ? magnitude : -magnitude;
    }
    pulses[first + j * stride] = static_cast<float>(value);
    ++j;
  }
}

void MivoxReadFrame(MivoxBitReader& reader, const MivoxStreamHeader& header, MivoxFrameFields& frame) {
  uint32_t q0 = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t q = reader.Get(6);
    if (i == 0) q0 = q;
    frame.targets[i] = coeff_table[q];
  }
  // The later coefficients use 5 bits and only the middle of the table, entries 16 to 47, or about
  // -0.75 to +0.72.
  for (int i = 4; i < kMivoxOrder; ++i) frame.targets[i] = coeff_table[16 + reader.Get(5)];
  // No bit announces the pulse code: it follows from the first index, so that index has to be kept
  // until here.
  const bool ternary = static_cast<int32_t>(q0) >= header.threshold;
  for (auto& sub : frame.subframes) {
    sub.lag = static_cast<int32_t>(reader.Get(8));
    sub.gain = static_cast<int32_t>(reader.Get(4));
    sub.amplitude = static_cast<int32_t>(reader.Get(6));
    // Without two phases these bits are absent, and the fields get fixed values so that none are
    // left from an earlier stream.
    sub.phase = 0;
    sub.fill = 1;
    if (header.twoPhase) {
      sub.phase = static_cast<int32_t>(reader.Get(1));
      sub.fill = static_cast<int32_t>(reader.Get(1));
    }
    if (!header.twoPhase) {
      readsamples(reader, ternary, 1, 0, sub.pulses);
      continue;
    }
    // Only every second position is coded, starting at `phase`. These must be in place before the
    // loop below fills the positions between them.
    readsamples(reader, ternary, 2, sub.phase, sub.pulses);
    const int32_t other = 1 - sub.phase;
    for (int32_t p = other; p < kMivoxSubframeSamples; p += 2) {
      if (sub.fill != 0) {
        sub.pulses[p] = 0.0f;
        continue;
      }
      float sum = 0.0f;
      for (int t = 0; t < 3; ++t) {
        // Odd distances reach only coded positions, so the order in which the gaps are filled does
        // not affect the result. Neighbours outside the subframe count as 0.
        const int32_t d = 2 * t + 1;
        const float before = p - d >= 0 ? sub.pulses[p - d] : 0.0f;
        const float after = p + d < kMivoxSubframeSamples ? sub.pulses[p + d] : 0.0f;
        sum += kMivoxInterpolation[t] * (before + after);
      }
      sub.pulses[p] = sum;
    }
  }
}

const char* MivoxCheckSection(const uint8_t* data, uint32_t bytes, int32_t samples, int codecVersion) {
  if (samples <= 0) return nullptr;
  if (data == nullptr || bytes == 0) return "no data";
  MivoxBitReader reader{};
  MivoxStreamHeader header{};
  MivoxFrameFields frame;
  bool patchFollows = false;
  uint32_t at = 0;
  if (codecVersion != 0) {
    // The marker before a frame tells whether a patch comes after that same frame, so it is
    // remembered until the frame has been read.
    patchFollows = data[0] == kMivoxPatchMarker;
    at = 1;
  }
  reader.Start(data, bytes, at);
  MivoxReadHeader(reader, header);
  for (int32_t decoded = 0; decoded < samples; decoded += kMivoxFrameSamples) {
    MivoxReadFrame(reader, header, frame);
    if (reader.Overran()) return "a frame runs past the data";
    // In version 0 the next frame follows at the very next bit. Otherwise the frame that completes
    // the sample count needs neither a patch nor a marker behind it.
    if (codecVersion == 0 || decoded + kMivoxFrameSamples >= samples) continue;
    at = reader.ByteAfterRead();
    if (patchFollows) {
      if (static_cast<uint64_t>(at) + 4 > bytes) return "a raw patch runs past the data";
      const int32_t offset = MivoxLoadBE16(data + at);
      const int32_t count = MivoxLoadBE16(data + at + 2);
      if (offset < 0 || count < 0 || offset + count > kMivoxFrameSamples) return "a raw patch lies outside its frame";
      // The patch has a header of two 16-bit numbers and then 16-bit samples: a count of 10 takes
      // 24 bytes.
      at += 4 + 2 * static_cast<uint32_t>(count);
    }
    if (at >= bytes) return "a frame marker runs past the data";
    patchFollows = data[at] == kMivoxPatchMarker;
    reader.Start(data, bytes, at + 1);
  }
  return nullptr;
}

CMVBLKDecf::CMVBLKDecf() = default;

int CMVBLKDecf::Feed(const uint8_t* data, int32_t byteCount, int32_t sampleCount) {
  // A section that still owes samples cannot be replaced. The reader keeps a pointer to the data,
  // which therefore must outlive the section.
  if (data == nullptr || mToDeliver > 0) return -1;
  mToDeliver = std::max(sampleCount, 0);
  mByteCount = std::max(byteCount, 0);
  mFrameLeft = 0;
  uint32_t at = 0;
  if (mCodecVersion != 0) {
    mPatchFollows = mByteCount > 0 && data[0] == kMivoxPatchMarker;
    at = 1;
  }
  mReader.Start(data, static_cast<uint32_t>(mByteCount), at);
  Start();
  return 0;
}

void CMVBLKDecf::Start() {
  // In other modes no header is read: the section goes on with the header, coefficients and
  // histories already held.
  if (mStartMode != 1) return;
  MivoxReadHeader(mReader, mHeader);
  std::fill(std::begin(mK), std::end(mK), 0.0f);
  std::fill(std::begin(mHistory), std::end(mHistory), 0.0f);
  std::fill(mExcitation, mExcitation + kMivoxPastExcitation, 0.0f);
}

MVFSTATE CMVBLKDecf::GetState() const { return MVFSTATE{mReader.buffer, mFrameLeft, mStartMode}; }

void CMVBLKDecf::SetState(const MVFSTATE& state) {
  mReader.buffer = state.bitBuffer;
  // Decode derives its read position in the frame buffer from this count, so a value outside the
  // frame must not get in.
  mFrameLeft = std::clamp(state.frameSamplesLeft, 0, kMivoxFrameSamples);
  mStartMode = state.startMode;
}

// Filters `blocks` runs of kMivoxOrder samples in place, replacing excitation with output. The
// direct coefficients are computed anew from `mK` in each call, so a change to `mK` takes effect
// with the next call.
void CMVBLKDecf::filter(int32_t start, int32_t blocks) {
  float a[kMivoxOrder];
  MivoxLatticeToDirect(mK, a);
  float* x = mExcitation + kMivoxPastExcitation + start;
  float* y = mHistory;  // y[j] = output j + 1 samples back
  for (int32_t n = 0; n < blocks * kMivoxOrder; ++n) {
    float out = x[n];
    for (int j = 0; j < kMivoxOrder; ++j) out += a[j] * y[j];
    for (int j = kMivoxOrder - 1; j > 0; --j) y[j] = y[j - 1];
    y[0] = out;
    x[n] = out;
  }
}

bool CMVBLKDecf::decodemvx() {
  MivoxReadFrame(mReader, mHeader, mFields);
  // Tested before any state changes, so a cut frame leaves the coefficients and excitation
  // untouched.
  if (mReader.Overran()) return false;
  float delta[kMivoxOrder];
  // The coefficients move to their targets in quarter steps: from 0.2 to 0.6 the first three
  // blocks use 0.3, 0.4 and 0.5, and the rest of the frame uses the target itself.
  for (int i = 0; i < kMivoxOrder; ++i) delta[i] = 0.25f * (mFields.targets[i] - mK[i]);
  float* e = mExcitation + kMivoxPastExcitation;
  for (int s = 0; s < kMivoxSubframes; ++s) {
    const auto& sub = mFields.subframes[s];
    const float beta = static_cast<float>(sub.gain) / 15.0f;
    float amplitude = mHeader.amplitudes[sub.amplitude];
    if (mHeader.twoPhase && sub.fill == 0) amplitude *= 0.5f;
    float* out = e + s * kMivoxSubframeSamples;
    // The distance is at least one whole subframe, so the source never overlaps the samples being
    // written. For early subframes it reaches into the past excitation kept in front of the frame.
    const float* past = out - (sub.lag + kMivoxSubframeSamples);
    for (int i = 0; i < kMivoxSubframeSamples; ++i) out[i] = beta * past[i] + amplitude * sub.pulses[i];
  }
  float newPast[kMivoxPastExcitation];
  // Prediction works on excitation and not on output, so the frame's tail must be saved before
  // filter() overwrites it. It goes to the front of the buffer once filtering is done.
  std::copy(e + kMivoxFrameSamples - kMivoxPastExcitation, e + kMivoxFrameSamples, newPast);
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kMivoxOrder; ++i) mK[i] += delta[i];
    filter(step * kMivoxOrder, 1);
  }
  std::copy(std::begin(mFields.targets), std::end(mFields.targets), mK);
  filter(3 * kMivoxOrder, kMivoxFrameSamples / kMivoxOrder - 3);
  std::copy(newPast, newPast + kMivoxPastExcitation, mExcitation);
  mFrameLeft = kMivoxFrameSamples;
  return true;
}

void CMVBLKDecf::ApplyPatchAndMarker() {
  uint32_t at = mReader.ByteAfterRead();
  const uint32_t size = mReader.size;
  const uint8_t* data = mReader.data;
  // A patch cut short ends the section after the frame just decoded: the reader then
  // starts at the end of the data, and the next frame finds nothing.
  if (mPatchFollows) {
    if (static_cast<uint64_t>(at) + 4 > size) {
      mReader.Start(data, size, size);
      return;
    }
    const int32_t offset = std::clamp<int32_t>(MivoxLoadBE16(data + at), 0, kMivoxFrameSamples);
    const int32_t count = std::max<int32_t>(MivoxLoadBE16(data + at + 2), 0);
    at += 4;
    if (static_cast<uint64_t>(at) + 2u * static_cast<uint32_t>(count) > size) {
      mReader.Start(data, size, size);
      return;
    }
    float* frame = mExcitation + kMivoxPastExcitation;
    // Only the part inside the frame is applied, but `at` moves on by the full count, because the
    // next marker lies behind all of the patch's samples. The patch alters what Decode delivers
    // and not the filter history or past excitation, which are already stored.
    const int32_t applied = std::min(count, kMivoxFrameSamples - offset);
    for (int32_t i = 0; i < applied; ++i) frame[offset + i] = static_cast<float>(MivoxLoadBE16(data + at + 2 * i));
    at += 2u * static_cast<uint32_t>(count);
  }
  if (at >= size) {
    // The section's last frame needs no marker after it.
    mPatchFollows = false;
    mReader.Start(data, size, size);
    return;
  }
  mPatchFollows = data[at] == kMivoxPatchMarker;
  mReader.Start(data, size, at + 1);
}

int32_t CMVBLKDecf::Decode(float* output, int32_t maximum) {
  if (mToDeliver <= 0 || maximum <= 0) return 0;
  const int32_t n = std::min(maximum, mToDeliver);
  int32_t written = 0;
  while (written < n) {
    if (mFrameLeft == 0) {
      if (!decodemvx()) {
        // Dropping the remaining count ends the section: later calls return 0 and Feed accepts new
        // data. Samples copied before the failure are still reported.
        mToDeliver = 0;
        return written;
      }
      // Has to run before the copy below, since the patch rewrites the frame that is about to be
      // delivered.
      if (mCodecVersion != 0) ApplyPatchAndMarker();
    }
    const int32_t take = std::min(n - written, mFrameLeft);
    Zerl::CopyFloats(output + written, mExcitation + kMivoxPastExcitation + (kMivoxFrameSamples - mFrameLeft), take);
    mFrameLeft -= take;
    written += take;
  }
  mToDeliver -= written;
  return written;
}

}  // namespace Snd
