#pragma once
// The feed-and-deliver face of the engine's Layer III decoder: a section of the stream
// is fed once, then samples are delivered per channel on demand, frame by frame, with
// the start-up delay of a freshly opened stream skipped and raw patch blocks applied.
// One decoder serves both channels of a stereo voice.

#include <cstdint>

#include "sound/CDEDuruz3.h"
#include "sound/Zerl.h"

namespace Snd {

class CDEDuruz3DecF : public CDEDuruz3, public Zerl::MultiChannelDecoder {
 public:
  // Output samples dropped after every (re)open: the synthesis delay plus one granule.
  static constexpr int kStartupSkip = 1105;
  // The marker byte that introduces a raw patch block after a frame.
  static constexpr uint8_t kRawPatchMarker = 0xEE;
  static constexpr int kMinimumFeedBytes = 10;

  CDEDuruz3DecF() { Reset(); }

  // Takes a section: `bytes` of data from `data` and at most `samples` samples of it
  // (negative: as many as the data holds). 0; -1 while the previous section still has
  // samples (or, unlimited, bytes) to give, or without data; -2 for fewer than 10 bytes.
  int Feed(const uint8_t* data, int32_t bytes, int32_t samples) override;
  // Writes up to `maximum` samples of each of the stream's channels to outputs[c]
  // (16-bit scale) and returns how many; fewer once the section is used up or a frame
  // is refused (Failed() then holds and Error() says why). The samples go through the
  // codec framework's copy hook.
  int32_t Decode(float* const* outputs, int32_t maximum) override;
  // Nothing pending; the next frame reopens the stream (and skips its start-up delay).
  void Reset() override;

  bool Failed() const { return failed_; }

 private:
  bool DecodeNextFrame();
  bool ApplyRawPatch();
  bool Refuse(const char* why);

  const uint8_t* input_ = nullptr;
  int32_t bytesLeft_ = 0;
  int32_t samplesToDeliver_ = 0;
  int32_t waiting_ = 0;
  int32_t readOffset_ = 0;
  int32_t samplesToSkip_ = 0;
  uint8_t reopen_ = 1;
  bool failed_ = false;
};

// Why a section of `bytes` bytes at `data` cannot give `samples` samples (of each of
// its channels) through the decoder, or null when it can: the bank check's walk of a
// DEDuruz3 patch, which the nodes then feed without a byte count.
const char* Deduruz3CheckSection(const uint8_t* data, uint32_t bytes, int32_t samples);

}  // namespace Snd
