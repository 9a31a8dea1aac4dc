#pragma once
// The Mivox speech decoder (codecs 4 and 22): a linear-prediction coder with a 12th
// order lattice synthesis filter driven by a pitch predictor plus coded pulses. Frames
// of 432 samples (4 subframes of 108) are read from an LSB-first bit stream; samples
// come out as floats at 16-bit scale.
//
// Codec version 0: frames follow each other bit by bit. Version 1: a marker byte
// starts the section and follows every frame; frames start on byte boundaries, and a
// marker 0xEE announces a raw patch after the next frame (big-endian offset O, count N,
// then N big-endian 16-bit samples replacing output samples O..O+N-1 of that frame).
//
// The decoder never reads past the bytes it was fed: a frame or patch that runs past
// them ends the section. A patch reaching past the frame is cut at its end. Used by one
// unpack node, on the engine thread or under the engine lock.

#include <cstdint>

namespace Snd {

inline constexpr int32_t kMivoxFrameSamples = 432;
inline constexpr int32_t kMivoxSubframeSamples = 108;
inline constexpr int32_t kMivoxSubframes = 4;
inline constexpr int32_t kMivoxOrder = 12;
inline constexpr int32_t kMivoxAmplitudes = 64;
// The pitch predictor reaches back L + 108 samples, L up to 255.
inline constexpr int32_t kMivoxPastExcitation = 363;
inline constexpr uint8_t kMivoxPatchMarker = 0xEE;

// The reflection coefficient table: c[0] = c[32] = 0, c[64 - i] = -c[i].
extern const float coeff_table[64];

struct MVFSTATE {
  uint32_t bitBuffer;
  int32_t frameSamplesLeft;
  int32_t startMode;  // 1: the next section starts with a stream header and a fresh filter
};

// The LSB-first bit reader over the fed bytes. Bytes past the end read as 0 and are
// counted, so a reader that ran past its data is known.
struct MivoxBitReader {
  const uint8_t* data;
  uint32_t size;
  uint32_t next;       // index of the next byte to load
  uint32_t buffer;
  int32_t available;   // bits in the buffer
  void Start(const uint8_t* bytes, uint32_t byteCount, uint32_t at);
  uint32_t Get(int bits);  // 1..8 bits
  uint32_t Peek8() const { return buffer & 0xFFu; }
  void Discard(int bits) { Get(bits); }
  // The index of the byte after the last bit read (frames end there in version 1).
  uint32_t ByteAfterRead() const { return next - static_cast<uint32_t>(available / 8); }
  bool Overran() const {
    return static_cast<int64_t>(next) * 8 - available > static_cast<int64_t>(size) * 8;
  }
};

// A frame's fields as read from the stream.
struct MivoxFrameFields {
  float targets[kMivoxOrder];
  struct Subframe {
    int32_t lag;
    int32_t gain;
    int32_t amplitude;
    int32_t phase;
    int32_t fill;
    float pulses[kMivoxSubframeSamples];
  } subframes[kMivoxSubframes];
};

// The stream header's values.
struct MivoxStreamHeader {
  bool twoPhase;
  int32_t threshold;
  float amplitudes[kMivoxAmplitudes];
};

// The direct-form coefficients a[0..11] (y[n] = x[n] + sum a[j] y[n-1-j]) of the
// synthesis lattice with reflection coefficients k[0..11].
void MivoxLatticeToDirect(const float* k, float* a);

void MivoxReadHeader(MivoxBitReader& reader, MivoxStreamHeader& header);
// Reads one frame's fields (readsamples for each subframe's pulses).
void MivoxReadFrame(MivoxBitReader& reader, const MivoxStreamHeader& header, MivoxFrameFields& frame);
void readsamples(MivoxBitReader& reader, bool ternary, int32_t stride, int32_t first, float* pulses);

// Checks a section of `bytes` bytes holding `samples` samples as the decoder would read
// it: nullptr when it is whole, else what is wrong. Starts in start mode 1.
const char* MivoxCheckSection(const uint8_t* data, uint32_t bytes, int32_t samples, int codecVersion);

class CMVBLKDecf {
 public:
  CMVBLKDecf();
  // 0; -1 for null data or while the previous section still has samples.
  int Feed(const uint8_t* data, int32_t byteCount, int32_t sampleCount);
  int32_t Decode(float* output, int32_t maximum);
  MVFSTATE GetState() const;
  void SetState(const MVFSTATE& state);
  void SetCodecVersion(int version) { mCodecVersion = version != 0 ? 1 : 0; }
  int32_t SamplesToDeliver() const { return mToDeliver; }
  const MivoxStreamHeader& Header() const { return mHeader; }

 private:
  void Start();
  // Decodes the next frame into the frame buffer: false when the data ran out.
  bool decodemvx();
  // Version 1, after a frame: its raw patch, then the next marker.
  void ApplyPatchAndMarker();
  void filter(int32_t start, int32_t blocks);

  MivoxBitReader mReader{};
  MivoxStreamHeader mHeader{};
  float mK[kMivoxOrder] = {};
  float mHistory[kMivoxOrder] = {};  // the last outputs, newest first
  // Past excitation followed directly by the frame buffer.
  float mExcitation[kMivoxPastExcitation + kMivoxFrameSamples] = {};
  MivoxFrameFields mFields{};
  int32_t mFrameLeft = 0;
  int32_t mToDeliver = 0;
  int32_t mByteCount = 0;
  int32_t mStartMode = 1;
  bool mPatchFollows = false;
  int mCodecVersion = 1;
};

}  // namespace Snd
