#pragma once
// The base of the engine's Layer III decoder: a bounded bit reader over one frame's
// bytes, the stream parameters of the last header, and the polyphase synthesis that
// turns 18 x 32 subband samples into 576 output samples of one channel.

#include <cstdint>

#include "platform/arena/ByteSwap.h"

namespace Snd {

class CMpegBase {
 public:
  static constexpr int kMaxChannels = 2;
  static constexpr int kGranuleSamples = 576;
  // The synthesis takes its 18 time slots of a subband four at a time: 20 slots, the
  // last two zero.
  static constexpr int kSynthesisSlots = 20;

  CMpegBase();

  // Restarts the bit reader at `data`; it reads no byte at or past `end`.
  void Seek(const uint8_t* data, const uint8_t* end);
  // Clears the synthesis history of every channel.
  int Close();

  // The next `count` bits (0..25), most significant first; zeros once the data ends,
  // which marks the reader overrun.
  uint32_t GetBits(int count);
  // The next bits without consuming them (count 1..32).
  uint32_t PeekBits(int count) const { return static_cast<uint32_t>(PeekWord() >> (64 - count)); }
  // The 64 bits from the position on, most significant first; zeros past the data.
  uint64_t PeekWord() const {
    // Eight bytes from the one holding the position, zeros past the end; the bits
    // already read in the first byte shift out.
    const int64_t byte = bitPosition_ >> 3;
    const int64_t bytesAvailable = (bitLimit_ >> 3) - byte;
    const uint64_t word = bytesAvailable >= 8 ? kestrel::LoadBE64(frameStart_ + byte) : PeekTail(byte, bytesAvailable);
    return word << (bitPosition_ & 7);
  }
  void SkipBits(int count) { bitPosition_ += count; }
  int64_t GetBitPos() const { return bitPosition_; }
  void SetBitPos(int64_t position) { bitPosition_ = position; }
  bool Overrun() const { return bitPosition_ > bitLimit_; }

  // Synthesises 18 time slots of 32 subband samples ([subband][slot]) of `channel`
  // into 576 samples at 16-bit full scale.
  void PolySynth(int channel, const float subbands[32][kSynthesisSlots], float* output);

  int version() const { return version_; }
  int sampleRate() const { return sampleRate_; }
  int channelMode() const { return channelMode_; }
  int modeExtension() const { return modeExtension_; }
  int channels() const { return channels_; }
  // Row of the sample-rate and band tables: version group * 3 + rate index.
  int rateRow() const { return rateRow_; }
  bool lowerSamplingFrequency() const { return version_ != 3; }

 protected:
  // The bytes from `byte` on when fewer than eight are left, zeros after them.
  uint64_t PeekTail(int64_t byte, int64_t bytesAvailable) const;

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
