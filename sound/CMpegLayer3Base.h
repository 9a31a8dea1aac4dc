#pragma once
// The Layer III signal stages between the coded spectrum and the synthesis: the side
// information of a granule, the scale factors, requantisation, stereo processing,
// short-block reordering, alias reduction and the hybrid filter (IMDCT with
// overlap-add and frequency inversion).

#include <cstdint>

#include "sound/CMpegBase.h"

namespace Snd {

// One channel's side information of one granule.
struct Layer3GranuleInfo {
  int part2_3_length;
  int big_values;
  int global_gain;
  int scalefac_compress;
  int window_switching_flag;
  int block_type;
  int mixed_block_flag;
  int table_select[3];
  int subblock_gain[3];
  int region0_count;
  int region1_count;
  int preflag;
  int scalefac_scale;
  int count1table_select;
};

// One channel's scale factors: 22 long bands, 13 short bands of 3 windows.
struct Layer3ScaleFactors {
  int longBands[22];
  int shortBands[13][3];
};

class CMpegLayer3Base : public CMpegBase {
 public:
  CMpegLayer3Base();

 protected:
  // The granule's spectrum per channel (576 lines): the signed powers |q|^(4/3) of the
  // quantised values after Huffman decoding, scaled by the band gains in place.
  float spectrum_[kMaxChannels][kGranuleSamples];
  // x^(4/3) by quantised magnitude x (0..8206).
  const float* powerOf4over3_;
  // Lines past the last non-zero quantised value, per channel.
  int nonZeroLines_[kMaxChannels];

  Layer3GranuleInfo sideInfo_[2][kMaxChannels];  // [granule][channel]
  int scfsi_[kMaxChannels][4];
  Layer3ScaleFactors scaleFactors_[kMaxChannels];
  // Lower sampling frequencies: the largest value each band's intensity position can
  // take (that value marks the band as not intensity coded), long and short bands.
  int intensityLimitLong_[22];
  int intensityLimitShort_[13];

  // Clears the overlap of the hybrid filter (a reopened stream).
  void ResetLayer3State();

  // Scales channel ch's lines by their band gains.
  void Dequantize(const Layer3GranuleInfo& info, int ch);
  // Middle/side and intensity stereo of a two-channel granule.
  void Stereo(const Layer3GranuleInfo& right);
  // Reorders the short-block lines so that each subband holds its three windows
  // interleaved (line 3k + w of the subband is window w's coefficient k).
  void Reorder(const Layer3GranuleInfo& info, int ch);
  void AntiAlias(const Layer3GranuleInfo& info, int ch);
  // IMDCT, overlap-add and frequency inversion into 32 subbands of 18 slots (the
  // synthesis's two padding slots zero).
  void Hybrid(const Layer3GranuleInfo& info, int ch, float subbands[32][kSynthesisSlots]);

 private:
  void ScaleSamples(int ch, int firstLine, int lastLine, float gain);
  void IntensityLong(const Layer3GranuleInfo& right, int firstBand, bool middleSide);
  void IntensityShort(const Layer3GranuleInfo& right, bool middleSide);
  void i_stereo_k_values(int position, int band, bool shortBand, float* left, float* right) const;
  void MiddleSide(int firstLine, int lastLine);

  float overlap_[kMaxChannels][32][18];
  int overlapSubbands_[kMaxChannels];  // subbands whose overlap may be non-zero
};

}  // namespace Snd
