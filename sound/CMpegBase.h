#pragma once
// The base of the engine's Layer III decoder: a bounded bit reader over one frame's
// bytes, the stream parameters of the last header, and the polyphase synthesis that
// turns 18 x 32 subband samples into 576 output samples of one channel.

#include <cstdint>

namespace Snd {

class CMpegBase {
 public:
  static constexpr int kMaxChannels = 2;
  static constexpr int kGranuleSamples = 576;

  CMpegBase();

  // Restarts the bit reader at `data`; it reads no byte at or past `end`.
  void Seek(const uint8_t* data, const uint8_t* end);
  // Clears the synthesis history of every channel.
  int Close();

  // The next `count` bits (0..25), most significant first; zeros once the data ends,
  // which marks the reader overrun.
  uint32_t GetBits(int count);
  // The next bits without consuming them (count 1..25).
  uint32_t PeekBits(int count) const;
  void SkipBits(int count) { bitPosition_ += count; }
  int64_t GetBitPos() const { return bitPosition_; }
  void SetBitPos(int64_t position) { bitPosition_ = position; }
  bool Overrun() const { return bitPosition_ > bitLimit_; }

  // Synthesises 18 time slots of 32 subband samples ([slot][subband]) of `channel`
  // into 576 samples at 16-bit full scale.
  void PolySynth(int channel, const float subbands[18][32], float* output);

  int version() const { return version_; }
  int sampleRate() const { return sampleRate_; }
  int channelMode() const { return channelMode_; }
  int modeExtension() const { return modeExtension_; }
  int channels() const { return channels_; }
  // Row of the sample-rate and band tables: version group * 3 + rate index.
  int rateRow() const { return rateRow_; }
  bool lowerSamplingFrequency() const { return version_ != 3; }

 protected:
  // Applies a header byte; false when its version or rate index is reserved.
  bool ApplyHeaderByte(uint8_t header);

  const uint8_t* frameStart_ = nullptr;
  int64_t bitPosition_ = 0;  // bits from frameStart_
  int64_t bitLimit_ = 0;     // bits available from frameStart_

  int version_ = 3;  // 3 MPEG-1, 2 MPEG-2, 0 the low-rate extension
  int sampleRate_ = 44100;
  int channelMode_ = 3;
  int modeExtension_ = 0;
  int channels_ = 1;
  int rateRow_ = 0;

 private:
  // Newest first: slot s of a channel holds the 64 matrixed values of s slots ago.
  float synthesisHistory_[kMaxChannels][16][64];
  int synthesisSlot_[kMaxChannels];
};

}  // namespace Snd
