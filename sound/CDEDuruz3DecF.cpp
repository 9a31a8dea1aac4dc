// Feeding and delivery of the engine's Layer III decoder.

#include "sound/CDEDuruz3DecF.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "sound/SndSystem.h"
#include "sound/SndUnpack.h"

namespace Snd {

namespace {

// The cast restores the sign: bytes FF FE give -2.
int16_t ReadBigEndian16(const uint8_t* bytes) {
  return static_cast<int16_t>((bytes[0] << 8) | bytes[1]);
}

}  // namespace

// The filter history is not cleared here. Setting `reopen_` makes DecodeNextFrame call Open, which
// does it when the next frame arrives.
void CDEDuruz3DecF::Reset() {
  input_ = nullptr;
  bytesLeft_ = 0;
  samplesToDeliver_ = 0;
  waiting_ = 0;
  readOffset_ = 0;
  samplesToSkip_ = 0;
  reopen_ = 1;
  failed_ = false;
}

int CDEDuruz3DecF::Feed(const uint8_t* data, int32_t bytes, int32_t samples) {
  // A limited section is unfinished while samples are owed and there are bytes or decoded samples
  // to take them from; an unlimited one only while it has bytes. A refused section may be replaced
  // at once.
  const bool samplesLeft = samplesToDeliver_ > 0 && (bytesLeft_ > 0 || waiting_ > 0);
  const bool unlimitedBytesLeft = samplesToDeliver_ < 0 && bytesLeft_ > 0;
  if (!failed_ && (samplesLeft || unlimitedBytesLeft)) return -1;
  if (data == nullptr) return -1;
  if (bytes < kMinimumFeedBytes) return -2;
  // The data is not copied, so it must stay valid until the section is used up. `reopen_` and the
  // skip count are left alone, so a further section continues the same stream.
  input_ = data;
  bytesLeft_ = bytes;
  samplesToDeliver_ = samples;
  waiting_ = 0;
  failed_ = false;
  return 0;
}

bool CDEDuruz3DecF::Refuse(const char* why) {
  error_ = why;
  failed_ = true;
  // With no bytes and no samples waiting, the loop in Decode ends. The false result lets callers
  // return this call directly.
  bytesLeft_ = 0;
  waiting_ = 0;
  return false;
}

bool CDEDuruz3DecF::ApplyRawPatch() {
  // 0xEE, A, N (signed big-endian 16-bit), then N sample frames replacing the output
  // samples from A before the end of the frame just decoded.
  if (bytesLeft_ < 5) return Refuse("a raw patch block is cut short");
  const int a = ReadBigEndian16(input_ + 1);
  const int n = ReadBigEndian16(input_ + 3);
  const int channels = frameChannels();
  if (a < 0 || n < 0) return Refuse("a raw patch block has a negative count");
  // For 3 sample frames in stereo this is 5 + 12 = 17 bytes. The largest count, 32767, still fits
  // 32 bits.
  const int32_t blockBytes = 5 + n * channels * 2;
  if (blockBytes > bytesLeft_) return Refuse("a raw patch block runs past the end of the data");
  const uint8_t* samples = input_ + 5;
  for (int i = 0; i < n; ++i) {
    // With A = 10 the first replaced sample is 566; if N is above 10, the surplus falls outside
    // the frame and is passed over.
    const int index = kGranuleSamples - a + i;
    for (int c = 0; c < channels; ++c) {
      // Samples outside the frame just decoded have nothing to replace.
      if (index >= 0 && index < kGranuleSamples) {
        output(c)[index] = static_cast<float>(ReadBigEndian16(samples + (i * channels + c) * 2));
      }
    }
  }
  input_ += blockBytes;
  bytesLeft_ -= blockBytes;
  return true;
}

bool CDEDuruz3DecF::DecodeNextFrame() {
  const uint8_t* frame = input_ + 1;  // past the marker
  const uint8_t* end = input_ + bytesLeft_;
  if (reopen_) {
    if (Open(frame, end) < 0) return Refuse(error_);
    samplesToSkip_ = kStartupSkip;
    reopen_ = 0;
  } else {
    Seek(frame, end);
  }
  if (CDEDuruz3::Decode() < 0) return Refuse(error_);
  // Set before the patch is looked at, so that Refuse can take it back: a frame with a bad patch
  // is not delivered.
  waiting_ = kGranuleSamples;
  readOffset_ = 0;
  input_ += 1 + frameLength();
  bytesLeft_ -= frameLength() + 1;
  if (bytesLeft_ > 0 && *input_ == kRawPatchMarker) return ApplyRawPatch();
  return true;
}

int32_t CDEDuruz3DecF::Decode(float* const* outputs, int32_t maximum) {
  if (samplesToDeliver_ == 0) return 0;
  if (samplesToDeliver_ > 0) maximum = std::min(maximum, samplesToDeliver_);
  int written = 0;
  while (written < maximum) {
    if (waiting_ == 0) {
      if (bytesLeft_ <= 0 || failed_) break;
      if (!DecodeNextFrame()) break;
    }
    // On a fresh stream the first frame is dropped whole, 1105 - 576 = 529, and the second begins
    // at offset 529 with 47 samples left to deliver.
    if (samplesToSkip_ < waiting_) {
      readOffset_ += samplesToSkip_;
      waiting_ -= samplesToSkip_;
      samplesToSkip_ = 0;
    } else {
      samplesToSkip_ -= waiting_;
      waiting_ = 0;
      continue;
    }
    const int k = std::min(waiting_, maximum - written);
    for (int c = 0; c < streamChannels(); ++c) {
      // A frame with fewer channels than the stream repeats its one channel.
      const float* source = output(std::min(c, frameChannels() - 1)) + readOffset_;
      Zerl::CopyFloats(outputs[c] + written, source, k);
    }
    readOffset_ += k;
    waiting_ -= k;
    // An unlimited section keeps its negative count, so only the data ends it.
    if (samplesToDeliver_ > 0) samplesToDeliver_ -= k;
    written += k;
  }
  return written;
}

const char* Deduruz3CheckSection(const uint8_t* data, uint32_t bytes, int32_t samples) {
  if (samples <= 0) return nullptr;
  // Feed takes a signed byte count, so a larger size is capped and does not turn negative.
  if (bytes > static_cast<uint32_t>(INT32_MAX)) bytes = static_cast<uint32_t>(INT32_MAX);
  // The walk runs at bank registration, outside the engine heap that voices draw on.
  auto decoder = std::make_unique<CDEDuruz3DecF>();
  if (decoder->Feed(data, static_cast<int32_t>(bytes), samples) != 0) return "its data is too short for a frame";
  float scratch[CMpegBase::kMaxChannels][CMpegBase::kGranuleSamples];
  float* outputs[CMpegBase::kMaxChannels] = {scratch[0], scratch[1]};
  int32_t delivered = 0;
  int32_t got;
  while ((got = decoder->Decode(outputs, CMpegBase::kGranuleSamples)) > 0) delivered += got;
  // Asked before the sample count, because a refused frame also delivers too little and its own
  // message says more.
  if (decoder->Failed()) return decoder->Error();
  if (delivered < samples) return "its frames end before its samples do";
  return nullptr;
}

}  // namespace Snd

namespace {

Snd::Zerl::MultiChannelDecoder* MakeDeduruz3Decoder() { return Snd::Zerl::Create<Snd::CDEDuruz3DecF>(); }

}  // namespace

void SNDSYS_linkdeduruz3() { MIXI_initunpackdeduruz3(MakeDeduruz3Decoder); }
