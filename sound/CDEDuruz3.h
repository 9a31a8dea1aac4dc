#pragma once
// The engine's Layer III container: one granule a frame behind a one-byte header, the
// side information of that granule only and its own main data (no bit reservoir).
// Open and Decode turn the frame at the bit reader into 576 samples per channel.

#include <cstdint>

#include "sound/CMpegLayer3Base.h"

namespace Snd {

class CDEDuruz3 : public CMpegLayer3Base {
 public:
  CDEDuruz3();

  // Starts a stream whose first frame begins at `data` (its header byte): clears the
  // filter and synthesis history. -1 when the header is refused.
  int Open(const uint8_t* data, const uint8_t* end);
  int ProcessHeader(uint8_t header);
  // Decodes the frame at the bit reader into the output buffer. 0, or -1 when the
  // frame is refused (Error() says why).
  int Decode();

  // Bytes of the frame just decoded (bits read, rounded up).
  int frameLength() const { return frameLength_; }
  // The channel count of the frame just decoded and of the stream's first frame.
  int frameChannels() const { return channels_; }
  int streamChannels() const { return streamChannels_; }
  const float* output(int channel) const { return output_[channel]; }
  float* output(int channel) { return output_[channel]; }
  const char* Error() const { return error_; }

 protected:
  const char* error_ = "";

 private:
  bool GetSideInfo(int granule);
  void ReadChannelFields(Layer3GranuleInfo& info, bool lowerSampling);
  void GetScaleFactors(int granule, int ch);
  void GetLsfScaleFactors(int granule, int ch);
  int GetLsfScaleData(const Layer3GranuleInfo& info, bool intensityRight, int slen[4]);
  void DecodeHuffman(const Layer3GranuleInfo& info, int ch, int64_t partEnd);
  void DecodeMono(int granule);
  void DecodeStereo(int granule);
  void DecodeChannel(int granule, int ch);
  void Synthesise(int granule, int ch);

  int streamChannels_ = 1;
  int frameLength_ = 0;
  float output_[kMaxChannels][kGranuleSamples];
};

}  // namespace Snd
