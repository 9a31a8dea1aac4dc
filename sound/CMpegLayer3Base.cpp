// Requantisation, stereo processing, reordering, alias reduction and the hybrid filter
// of the Layer III decoder, from ISO/IEC 11172-3 and 13818-3.

#include "sound/CMpegLayer3Base.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/MathFun.h"
#include "sound/Layer3Lanes.h"
#include "sound/Layer3Tables.h"

namespace Snd {

namespace {

// The table is indexed by the magnitude itself, so 8206 is its last valid index and the size is
// one more.
constexpr int kPow43Entries = 8207;  // quantised magnitudes up to 15 + 2^13 - 1
constexpr int kImdctLongColumns = 20;

// The tables are computed in double precision, rounded to float and then just read, so decoders
// can share one copy.
struct Layer3StageTables {
  float sToPowerOf4over3[kPow43Entries];
  // 2^(-q/4) for q = -256..767, the requantiser's quarter-step exponents.
  float sTwoToNegativeQuarterPower[1024];
  // Each pair satisfies cs^2 + ca^2 = 1, which makes the alias butterfly a plain rotation that
  // keeps the energy of its two lines.
  float aliasCs[8];
  float aliasCa[8];
  // The long IMDCT's independent outputs (0..8 and 18..26, the rest mirror them) by
  // input line: column j < 9 is output j, column 9 + j output 18 + j; two zero
  // columns pad each row to a whole number of vector lanes.
  float imdctLong[18][kImdctLongColumns];
  // Indexed by output first and input line second, the reverse of imdctLong: the short transform
  // sums over the lines for one output at a time.
  float imdctShort[12][6];
  float win[4][36];  // the long windows by block type 0, 1, 3 (index 2 unused)
  float winShort[12];
  float tanRatio[7][2];      // MPEG-1 intensity: left and right factors by position
  float io[2][32];           // lower sampling frequencies: io^n by intensity scale

  Layer3StageTables() {
    for (int i = 0; i < kPow43Entries; ++i) sToPowerOf4over3[i] = static_cast<float>(std::pow(i, 4.0 / 3.0));
    // Index 256 holds exponent 0, a gain of 1. Index 0 holds 2^64, and the topmost entries are too
    // small for a float and become 0.
    for (int q = 0; q < 1024; ++q) sTwoToNegativeQuarterPower[q] = static_cast<float>(std::exp2(-(q - 256) / 4.0));
    for (int i = 0; i < 8; ++i) {
      const double c = kLayer3AliasCoefficients[i];
      const double root = std::sqrt(1.0 + c * c);
      aliasCs[i] = static_cast<float>(1.0 / root);
      aliasCa[i] = static_cast<float>(c / root);
    }
    const double pi = kestrel::core::kPi;
    for (int k = 0; k < 18; ++k) {
      for (int j = 0; j < kImdctLongColumns; ++j) {
        // Columns 0..8 stand for outputs 0..8 and columns 9..17 for outputs 18..26; column 9, for
        // example, gives 9 + 9 = 18.
        const int i = j < 9 ? j : 9 + j;
        imdctLong[k][j] = j < 18 ? static_cast<float>(std::cos(pi / 72.0 * (2 * i + 19) * (2 * k + 1))) : 0.0f;
      }
    }
    for (int i = 0; i < 12; ++i) {
      for (int k = 0; k < 6; ++k) imdctShort[i][k] = static_cast<float>(std::cos(pi / 24.0 * (2 * i + 7) * (2 * k + 1)));
      winShort[i] = static_cast<float>(std::sin(pi / 12.0 * (i + 0.5)));
    }
    for (int i = 0; i < 36; ++i) {
      const float longSine = static_cast<float>(std::sin(pi / 36.0 * (i + 0.5)));
      win[0][i] = longSine;
      // Start window (type 1): long rise, flat, short fall, zeros.
      if (i < 18) win[1][i] = longSine;
      else if (i < 24) win[1][i] = 1.0f;
      else if (i < 30) win[1][i] = static_cast<float>(std::sin(pi / 12.0 * (i - 18 + 0.5)));
      else win[1][i] = 0.0f;
      // Stop window (type 3): zeros, short rise, flat, long fall.
      if (i < 6) win[3][i] = 0.0f;
      else if (i < 12) win[3][i] = static_cast<float>(std::sin(pi / 12.0 * (i - 6 + 0.5)));
      else if (i < 18) win[3][i] = 1.0f;
      else win[3][i] = longSine;
      // Short blocks take winShort instead, so this row is filled just to leave no entry
      // undefined.
      win[2][i] = 0.0f;
    }
    for (int p = 0; p < 7; ++p) {
      // At position 6 the angle is pi / 2, where the tangent has no finite value. The limits of
      // the two ratios, 1 and 0, are stored directly.
      if (p == 6) {
        tanRatio[p][0] = 1.0f;
        tanRatio[p][1] = 0.0f;
      } else {
        // The two factors sum to 1. Position 0 gives 0 and 1, all to the right; position 3 has t =
        // 1 and gives one half to both sides.
        const double t = std::tan(p * pi / 12.0);
        tanRatio[p][0] = static_cast<float>(t / (1.0 + t));
        tanRatio[p][1] = static_cast<float>(1.0 / (1.0 + t));
      }
    }
    for (int n = 0; n < 32; ++n) {
      io[0][n] = static_cast<float>(std::pow(2.0, -0.25 * n));
      io[1][n] = static_cast<float>(std::pow(2.0, -0.5 * n));
    }
  }
};

// The tables are built on the first call. The decoder's constructor makes that call, so the cost
// does not fall on the first decoded frame.
const Layer3StageTables& StageTables() {
  static const Layer3StageTables tables;
  return tables;
}

// The gain 2^(-q/4). Exponents outside -256..767 saturate at the table's ends, so extreme stream
// values cannot index outside it.
float QuarterPowerGain(int q) {
  return StageTables().sTwoToNegativeQuarterPower[std::clamp(q + 256, 0, 1023)];
}

constexpr float kInverseSqrt2 = 0.70710678118654752f;

// The first short band of a mixed block: the one starting at line 36.
int FirstMixedShortBand(const Layer3BandIndex& bands) {
  // Short band starts count the lines of one window, and three windows share the spectrum, hence
  // the factor 3. With starts 0, 4, 8, 12 the loop stops at band 3, because 12 * 3 = 36.
  int band = 0;
  while (band < 13 && bands.shortBands[band] * 3 < 36) ++band;
  return band;
}

}  // namespace

CMpegLayer3Base::CMpegLayer3Base() : powerOf4over3_(StageTables().sToPowerOf4over3) {
  std::memset(scfsi_, 0, sizeof(scfsi_));
  std::memset(scaleFactors_, 0, sizeof(scaleFactors_));
  std::memset(sideInfo_, 0, sizeof(sideInfo_));
  std::memset(intensityLimitLong_, 0, sizeof(intensityLimitLong_));
  std::memset(intensityLimitShort_, 0, sizeof(intensityLimitShort_));
  ResetLayer3State();
}

// Needed wherever decoding restarts, or the first granule would be added to the tail of unrelated
// audio. A count of 32 makes the next Hybrid call treat every subband as possibly holding overlap.
void CMpegLayer3Base::ResetLayer3State() {
  std::memset(overlap_, 0, sizeof(overlap_));
  for (int& subbands : overlapSubbands_) subbands = 32;
}

void CMpegLayer3Base::ScaleSamples(int ch, int firstLine, int lastLine, float gain) {
  float* lines = spectrum_[ch];
  // Lines from nonZeroLines_ on are taken to be zero, so scaling them would change nothing. A band
  // that starts beyond that point runs no iteration.
  const int end = std::min(lastLine, nonZeroLines_[ch]);
  for (int i = firstLine; i < end; ++i) lines[i] *= gain;
}

// Applies the gains of the bands in place. The 4/3 power is not taken here, so the lines must
// already hold it. Short blocks are still stored window after window within a band, which is why
// this has to run before Reorder.
void CMpegLayer3Base::Dequantize(const Layer3GranuleInfo& info, int ch) {
  const Layer3BandIndex& bands = CMpegLayer3Tables::sfBandIndex[rateRow_];
  const Layer3ScaleFactors& sf = scaleFactors_[ch];
  // In quarter steps: a scale factor unit divides by 2^0.5 with a shift of 2, and by 2 with a
  // shift of 4.
  const int scaleShift = info.scalefac_scale ? 4 : 2;
  // A global gain of 210 means a factor of 1. With global_gain 180, scale factor 3, no
  // pre-emphasis and a shift of 2, q = 30 + 6 = 36 and the gain is 2^-9.
  const int base = 210 - info.global_gain;
  const bool shortBlocks = info.window_switching_flag && info.block_type == 2;
  int firstShortBand = 0;
  int longEnd = 576;
  if (shortBlocks) {
    if (info.mixed_block_flag) {
      firstShortBand = FirstMixedShortBand(bands);
      longEnd = bands.shortBands[firstShortBand] * 3;
    } else {
      longEnd = 0;
    }
  }
  for (int b = 0; b < 22 && bands.longBands[b] < longEnd; ++b) {
    const int pre = info.preflag ? pretab[b] : 0;
    const int q = base + scaleShift * (sf.longBands[b] + pre);
    // The minimum cuts a long band that would reach into the short part of a mixed block, whose
    // lines would otherwise be scaled twice.
    ScaleSamples(ch, bands.longBands[b], std::min<int>(bands.longBands[b + 1], longEnd), QuarterPowerGain(q));
  }
  if (!shortBlocks) return;
  for (int b = firstShortBand; b < 13; ++b) {
    const int start = bands.shortBands[b];
    const int width = bands.shortBands[b + 1] - start;
    for (int w = 0; w < 3; ++w) {
      // One unit of subblock gain is eight quarter steps, so it divides that window by 4.
      const int q = base + 8 * info.subblock_gain[w] + scaleShift * sf.shortBands[b][w];
      // For start 4, width 4 and window 1 the lines are 16..19: twelve lines of lower bands, then
      // the four of window 0.
      const int first = start * 3 + w * width;
      ScaleSamples(ch, first, first + width, QuarterPowerGain(q));
    }
  }
}

// Turns middle and side into left and right in place. Both inputs are copied first because each
// output needs both. A second pass over the same lines would undo the first, so callers must cover
// a line at most once.
void CMpegLayer3Base::MiddleSide(int firstLine, int lastLine) {
  float* left = spectrum_[0];
  float* right = spectrum_[1];
  for (int i = firstLine; i < lastLine; ++i) {
    const float m = left[i];
    const float s = right[i];
    left[i] = (m + s) * kInverseSqrt2;
    right[i] = (m - s) * kInverseSqrt2;
  }
}

// The factors that spread the left channel's line over both outputs. At MPEG-1 rates the position
// must be 0..6, which the callers check before calling, as it indexes a table of seven rows.
void CMpegLayer3Base::i_stereo_k_values(int position, int band, bool shortBand, float* left, float* right) const {
  const Layer3StageTables& tables = StageTables();
  if (!lowerSamplingFrequency()) {
    *left = tables.tanRatio[position][0];
    *right = tables.tanRatio[position][1];
    return;
  }
  (void)band;
  (void)shortBand;
  // The low bit of the right channel's scalefac_compress picks the step: 2^-0.25 or 2^-0.5 per
  // unit.
  const int scale = sideInfo_[0][1].scalefac_compress & 1;
  // Odd positions attenuate the left side, even ones the right. Position 3 at scale 0 gives left
  // io[0][2] = 2^-0.5, about 0.707, and right 1.
  if (position == 0) {
    *left = 1.0f;
    *right = 1.0f;
  } else if (position & 1) {
    *left = tables.io[scale][std::min((position + 1) >> 1, 31)];
    *right = 1.0f;
  } else {
    *left = 1.0f;
    *right = tables.io[scale][std::min(position >> 1, 31)];
  }
}

// Handles the bands from firstBand up, where the right channel is zero and the left carries the
// shared signal. Bands below are the caller's job, so middle/side is not applied twice.
void CMpegLayer3Base::IntensityLong(const Layer3GranuleInfo&, int firstBand, bool middleSide) {
  const Layer3BandIndex& bands = CMpegLayer3Tables::sfBandIndex[rateRow_];
  const Layer3ScaleFactors& sf = scaleFactors_[1];
  for (int b = firstBand; b < 22; ++b) {
    const int first = bands.longBands[b];
    const int last = bands.longBands[b + 1];
    // The last band has no scale factor of its own and takes the one below it.
    const int sfBand = b == 21 ? 20 : b;
    const int position = sf.longBands[sfBand];
    // An illegal position marks a band without intensity coding: 7 at MPEG-1 rates, a limit kept
    // per band at the lower ones. Such a band falls back to middle/side, or stays as it is.
    const bool legal = lowerSamplingFrequency() ? position != intensityLimitLong_[sfBand] : position < 7;
    if (!legal) {
      if (middleSide) MiddleSide(first, last);
      continue;
    }
    float kl, kr;
    i_stereo_k_values(position, sfBand, false, &kl, &kr);
    for (int i = first; i < last; ++i) {
      // The value is saved first because the left line is overwritten before the right one is
      // computed from it.
      const float value = spectrum_[0][i];
      spectrum_[0][i] = value * kl;
      spectrum_[1][i] = value * kr;
    }
  }
}

// Finds the intensity bound separately for each window, as the three may end at different bands.
// It relies on the window-by-window line order, so it must run before Reorder.
void CMpegLayer3Base::IntensityShort(const Layer3GranuleInfo& right, bool middleSide) {
  const Layer3BandIndex& bands = CMpegLayer3Tables::sfBandIndex[rateRow_];
  const Layer3ScaleFactors& sf = scaleFactors_[1];
  const int firstShortBand = right.mixed_block_flag ? FirstMixedShortBand(bands) : 0;
  // The long part of a mixed block gets no intensity here, and the loops below start above it.
  if (right.mixed_block_flag && middleSide) MiddleSide(0, bands.shortBands[firstShortBand] * 3);
  for (int w = 0; w < 3; ++w) {
    // Bands above the highest one with a non-zero right-channel line of this window.
    int firstIntensity = firstShortBand;
    // The search runs from the top down. A window with no non-zero line keeps firstShortBand,
    // making all its short bands candidates; a non-zero band 12 gives 13 and leaves none.
    for (int b = 12; b >= firstShortBand; --b) {
      const int start = bands.shortBands[b];
      const int width = bands.shortBands[b + 1] - start;
      const int first = start * 3 + w * width;
      bool nonZero = false;
      for (int i = first; i < first + width && !nonZero; ++i) nonZero = spectrum_[1][i] != 0.0f;
      if (nonZero) {
        firstIntensity = b + 1;
        break;
      }
    }
    for (int b = firstShortBand; b < 13; ++b) {
      const int start = bands.shortBands[b];
      const int width = bands.shortBands[b + 1] - start;
      const int first = start * 3 + w * width;
      // Band 12 has no position of its own and borrows that of band 11.
      const int sfBand = b == 12 ? 11 : b;
      const int position = sf.shortBands[sfBand][w];
      const bool legal = lowerSamplingFrequency() ? position != intensityLimitShort_[sfBand] : position < 7;
      if (b < firstIntensity || !legal) {
        if (middleSide) MiddleSide(first, first + width);
        continue;
      }
      float kl, kr;
      i_stereo_k_values(position, sfBand, true, &kl, &kr);
      for (int i = first; i < first + width; ++i) {
        const float value = spectrum_[0][i];
        spectrum_[0][i] = value * kl;
        spectrum_[1][i] = value * kr;
      }
    }
  }
}

// Works on both channels at once, so both must be dequantised first. Mode 1 is joint stereo; in
// other modes the channels are already left and right. Bit 2 of the extension selects middle/side
// and bit 1 intensity.
void CMpegLayer3Base::Stereo(const Layer3GranuleInfo& right) {
  if (channelMode_ != 1) return;
  const bool middleSide = (modeExtension_ & 2) != 0;
  const bool intensity = (modeExtension_ & 1) != 0;
  if (!intensity) {
    if (middleSide) MiddleSide(0, kGranuleSamples);
    return;
  }
  if (right.window_switching_flag && right.block_type == 2) {
    IntensityShort(right, middleSide);
    return;
  }
  // Long blocks: bands above the highest non-zero line of the right channel.
  const Layer3BandIndex& bands = CMpegLayer3Tables::sfBandIndex[rateRow_];
  // Stays -1 for a silent right channel, which makes firstBand 0 and opens the whole spectrum to
  // intensity.
  int lastNonZero = -1;
  for (int i = kGranuleSamples - 1; i >= 0; --i) {
    if (spectrum_[1][i] != 0.0f) {
      lastNonZero = i;
      break;
    }
  }
  int firstBand = 0;
  while (firstBand < 22 && bands.longBands[firstBand] <= lastNonZero) ++firstBand;
  // Middle/side covers the bands below the bound, and IntensityLong decides for those above it.
  if (middleSide) MiddleSide(0, bands.longBands[firstBand]);
  IntensityLong(right, firstBand, middleSide);
}

void CMpegLayer3Base::Reorder(const Layer3GranuleInfo& info, int ch) {
  if (!(info.window_switching_flag && info.block_type == 2)) return;
  const Layer3BandIndex& bands = CMpegLayer3Tables::sfBandIndex[rateRow_];
  const int firstShortBand = info.mixed_block_flag ? FirstMixedShortBand(bands) : 0;
  float reordered[kGranuleSamples];
  float* xr = spectrum_[ch];
  for (int b = firstShortBand; b < 13; ++b) {
    const int start = bands.shortBands[b];
    const int width = bands.shortBands[b + 1] - start;
    for (int w = 0; w < 3; ++w) {
      for (int f = 0; f < width; ++f) reordered[3 * (start + f) + w] = xr[3 * start + w * width + f];
    }
  }
  // Lines below the first short band were not written to the scratch array, so they must be left
  // out of the copy.
  const int first = bands.shortBands[firstShortBand] * 3;
  std::memcpy(xr + first, reordered + first, sizeof(float) * (kGranuleSamples - first));
}

// Smooths the boundaries between neighbouring subbands that use the long transform. Pure short
// blocks have none, and a mixed block has one, between subbands 0 and 1. Run it before Hybrid,
// which reads the result.
void CMpegLayer3Base::AntiAlias(const Layer3GranuleInfo& info, int ch) {
  int boundaries = 31;
  if (info.window_switching_flag && info.block_type == 2) {
    if (!info.mixed_block_flag) return;
    boundaries = 1;
  }
  const Layer3StageTables& tables = StageTables();
  float* xr = spectrum_[ch];
  for (int sb = 1; sb <= boundaries; ++sb) {
    float* up = xr + 18 * sb - 1;
    float* down = xr + 18 * sb;
    for (int i = 0; i < 8; ++i) {
      const float bu = up[-i];
      const float bd = down[i];
      up[-i] = bu * tables.aliasCs[i] - bd * tables.aliasCa[i];
      down[i] = bd * tables.aliasCs[i] + bu * tables.aliasCa[i];
    }
  }
}

// Turns the spectrum into 18 time slots per subband, adding the tail left by the granule before
// and keeping a new one. It must therefore run once per granule and channel, in stream order;
// skipping or repeating a call breaks the overlap.
void CMpegLayer3Base::Hybrid(const Layer3GranuleInfo& info, int ch, float subbands[32][kSynthesisSlots]) {
  const Layer3StageTables& tables = StageTables();
  const float* xr = spectrum_[ch];
  // Subbands above the last non-zero line only hand on their overlap (zero once the
  // granule before was silent there too).
  int lastLine = kGranuleSamples - 1;
  while (lastLine >= 0 && xr[lastLine] == 0.0f) --lastLine;
  // Rounds up to whole subbands: a last non-zero line of 40 gives 40 / 18 + 1 = 3.
  const int coded = lastLine < 0 ? 0 : lastLine / 18 + 1;
  const int active = std::max(coded, overlapSubbands_[ch]);
  // From here on the count promises that overlap from subband `coded` up is zero. The loop that
  // hands on old tails keeps that promise by clearing them.
  overlapSubbands_[ch] = coded;
  for (int sb = active; sb < 32; ++sb) {
    for (int t = 0; t < kSynthesisSlots; ++t) subbands[sb][t] = 0.0f;
  }
  for (int sb = coded; sb < active; ++sb) {
    float* previous = overlap_[ch][sb];
    // The polyphase filter bank reverses the frequency order in odd subbands; negating their odd
    // time slots compensates for it.
    const bool invert = (sb & 1) != 0;
    for (int t = 0; t < 18; ++t) {
      subbands[sb][t] = invert && (t & 1) ? -previous[t] : previous[t];
      previous[t] = 0.0f;
    }
    subbands[sb][18] = subbands[sb][19] = 0.0f;
  }
  for (int sb = 0; sb < coded; ++sb) {
    int blockType = info.window_switching_flag ? info.block_type : 0;
    // The two lowest subbands of a mixed block use the normal long window, whatever the block type
    // says.
    if (info.window_switching_flag && info.mixed_block_flag && sb < 2) blockType = 0;
    const float* in = xr + sb * 18;
    float z[36];
    if (blockType != 2) {
      // The IMDCT's outputs mirror: x[17 - i] = -x[i] and x[53 - i] = x[i]. Each
      // input line adds its column to every output at once (one sum per output, in
      // line order).
      const float* window = tables.win[blockType];
      Layer3Lanes lanes[5] = {};
      static_assert(kImdctLongColumns == 5 * 4);
      for (int k = 0; k < 18; ++k) {
        const Layer3Lanes line = SplatLanes(in[k]);
        const float* column = tables.imdctLong[k];
        lanes[0] += line * LoadLanes(column);
        lanes[1] += line * LoadLanes(column + 4);
        lanes[2] += line * LoadLanes(column + 8);
        lanes[3] += line * LoadLanes(column + 12);
        lanes[4] += line * LoadLanes(column + 16);
      }
      float sums[kImdctLongColumns];
      for (int v = 0; v < 5; ++v) StoreLanes(sums + 4 * v, lanes[v]);
      for (int i = 0; i < 9; ++i) {
        const float a = sums[i];
        const float b = sums[9 + i];
        z[i] = a * window[i];
        z[17 - i] = -a * window[17 - i];
        z[18 + i] = b * window[18 + i];
        z[35 - i] = b * window[35 - i];
      }
    } else {
      // The short windows accumulate into z, so it must start at zero. Outputs 0..5 and 30..35
      // receive nothing and stay zero.
      for (float& value : z) value = 0.0f;
      for (int w = 0; w < 3; ++w) {
        for (int i = 0; i < 12; ++i) {
          const float* c = tables.imdctShort[i];
          float sum = 0.0f;
          for (int k = 0; k < 6; ++k) sum += in[3 * k + w] * c[k];
          // Each 12-sample window starts 6 after the one before, so neighbours overlap by half:
          // z[12] sums sample 6 of window 0 and sample 0 of window 1.
          z[6 + 6 * w + i] += sum * tables.winShort[i];
        }
      }
    }
    float* previous = overlap_[ch][sb];
    const bool invert = (sb & 1) != 0;
    for (int t = 0; t < 18; ++t) {
      // The old tail must be read before the next statement replaces it with this granule's second
      // half. The stored tail is not sign-inverted; that happens when it is output.
      float value = z[t] + previous[t];
      previous[t] = z[18 + t];
      if (invert && (t & 1)) value = -value;
      subbands[sb][t] = value;
    }
    // PolySynth loads slots in fours, so its last load also reads slots 18 and 19.
    subbands[sb][18] = subbands[sb][19] = 0.0f;
  }
}

}  // namespace Snd
