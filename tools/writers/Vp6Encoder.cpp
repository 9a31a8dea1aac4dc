#include "tools/writers/Vp6Encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/writers/Vp6BoolEncoder.h"

namespace kestrel::tools {

namespace {

// The fixed quantiser (0 coarsest .. 63 finest) and its DC step, four times the
// format's DC table entry for it (19).
constexpr int kVp6Quantiser = 40;
constexpr int kVp6DcStep = 19 * 4;
// Format version 6 with the filter-header bits set, so the header carries its loop
// filter choice (none) and the coefficients share the one bool-coded partition.
constexpr uint8_t kVp6VersionAndProfile = (6 << 3) | 0x06;
constexpr uint8_t kVp6Half = 128;

// The probabilities that a key frame keeps each of its coefficient models: DC (plane
// type, node), run (coefficient group, node) and the other coefficients (code type,
// plane type, group, node). Kept, the DC and coefficient models are 128 throughout.
constexpr uint8_t kVp6KeepDcModel[2][11] = {
    {146, 255, 181, 207, 232, 243, 238, 251, 244, 250, 249},
    {179, 255, 214, 240, 250, 255, 244, 255, 255, 255, 255},
};
constexpr uint8_t kVp6KeepRunModel[2][14] = {
    {219, 246, 238, 249, 232, 239, 249, 255, 248, 253, 239, 244, 241, 248},
    {198, 232, 251, 253, 219, 241, 253, 255, 248, 249, 244, 238, 251, 255},
};
constexpr uint8_t kVp6KeepCoefficientModel[3][2][6][11] = {
    {{{227, 246, 230, 247, 244, 255, 255, 255, 255, 255, 255},
      {255, 255, 209, 231, 231, 249, 249, 253, 255, 255, 255},
      {255, 255, 225, 242, 241, 251, 253, 255, 255, 255, 255},
      {255, 255, 241, 253, 252, 255, 255, 255, 255, 255, 255},
      {255, 255, 248, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
     {{240, 255, 248, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 240, 253, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}}},
    {{{206, 203, 227, 239, 247, 255, 253, 255, 255, 255, 255},
      {207, 199, 220, 236, 243, 252, 252, 255, 255, 255, 255},
      {212, 219, 230, 243, 244, 253, 252, 255, 255, 255, 255},
      {236, 237, 247, 252, 253, 255, 255, 255, 255, 255, 255},
      {240, 240, 248, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
     {{230, 233, 249, 255, 255, 255, 255, 255, 255, 255, 255},
      {238, 238, 250, 255, 255, 255, 255, 255, 255, 255, 255},
      {248, 251, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}}},
    {{{225, 239, 227, 231, 244, 253, 243, 255, 255, 253, 255},
      {232, 234, 224, 228, 242, 249, 242, 252, 251, 251, 255},
      {235, 249, 238, 240, 251, 255, 249, 255, 253, 253, 255},
      {249, 253, 251, 250, 255, 255, 255, 255, 255, 255, 255},
      {251, 250, 249, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
     {{243, 244, 250, 250, 255, 255, 255, 255, 255, 255, 255},
      {249, 248, 250, 253, 255, 255, 255, 255, 255, 255, 255},
      {253, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}}},
};

// The DC token's probabilities by context (how many of the left and above blocks have
// a DC residual), as (scale, offset) pairs applied to the DC model's 128: nodes 0 (a
// coefficient at all), 2 (above 1), 3 (above 4) and 4 (above 2).
constexpr int kVp6DcContext[3][5][2] = {
    {{122, 133}, {0, 1}, {78, 171}, {139, 117}, {168, 79}},
    {{133, 51}, {0, 1}, {169, 71}, {214, 44}, {210, 38}},
    {{142, -16}, {0, 1}, {221, -30}, {246, -3}, {203, 17}},
};

// Large coefficients: six categories from 5 up, each a bias and extra bits coded at
// these probabilities (the highest bit first).
constexpr int kVp6CategoryBias[6] = {5, 7, 11, 19, 35, 67};
constexpr int kVp6CategoryBits[6] = {1, 2, 3, 4, 5, 11};
constexpr uint8_t kVp6CategoryProbabilities[6][11] = {
    {159}, {145, 165}, {140, 148, 173}, {135, 140, 155, 176}, {130, 134, 141, 157, 180},
    {129, 130, 133, 140, 153, 177, 196, 230, 243, 254, 254},
};
constexpr int kVp6LargestResidual = 67 + 2047;

uint8_t DcProbability(int context, int node) {
  const int scaled = ((kVp6Half * kVp6DcContext[context][node][0] + 128) >> 8) + kVp6DcContext[context][node][1];
  return static_cast<uint8_t>(std::clamp(scaled, 1, 255));
}

// The 8-bit value a decoder puts in every pixel of a block whose only coefficient is a
// DC of `dc` steps.
int DcBlockValue(int dc) {
  constexpr int64_t kCos4 = 46341;  // cos(pi/4) in 1/65536
  const int64_t row = (kCos4 * dc * kVp6DcStep) >> 16;
  const int64_t column = (kCos4 * row) >> 16;
  return static_cast<int>(std::clamp<int64_t>((column + 8 + 16 * 128) >> 4, 0, 255));
}

// The DC (in steps) whose block value is nearest the mean.
int DcForMean(int mean) {
  const int guess = static_cast<int>(std::lround((mean - 128) * 32.0 / kVp6DcStep));
  int best = guess;
  for (int dc = guess - 2; dc <= guess + 2; ++dc) {
    if (std::abs(DcBlockValue(dc) - mean) < std::abs(DcBlockValue(best) - mean)) best = dc;
  }
  return best;
}

// A neighbour's DC as the predictor sees it.
struct DcNeighbour {
  bool coded = false;  // in this frame
  int dc = 0;
  bool residual = false;
};

void PutDcResidual(Vp6BoolEncoder& coder, int residual, int context) {
  const int size = std::abs(residual);
  coder.Put(size != 0, DcProbability(context, 0));
  if (size != 0) {
    coder.Put(size > 1, DcProbability(context, 2));
    if (size > 1) {
      coder.Put(size > 4, DcProbability(context, 3));
      if (size <= 4) {
        coder.Put(size > 2, DcProbability(context, 4));
        if (size > 2) coder.Put(size == 4, kVp6Half);
      } else {
        int category = 0;
        while (category < 5 && size >= kVp6CategoryBias[category + 1]) ++category;
        // The category tree: {0, 1} under a 0, {2, 3} and {4, 5} under a 1.
        coder.Put(category >= 2, kVp6Half);
        if (category < 2) {
          coder.Put(category == 1, kVp6Half);
        } else {
          coder.Put(category >= 4, kVp6Half);
          coder.Put(category == 3 || category == 5, kVp6Half);
        }
        const int extra = size - kVp6CategoryBias[category];
        for (int bit = kVp6CategoryBits[category] - 1; bit >= 0; --bit) {
          coder.Put(((extra >> bit) & 1) != 0, kVp6CategoryProbabilities[category][bit]);
        }
      }
    }
    coder.Put(residual < 0, kVp6Half);
  }
  // No further coefficient: the end-of-block decisions.
  coder.Put(false, kVp6Half);
  coder.Put(false, kVp6Half);
}

// One plane, bottom row first (the order the format stores pictures in).
struct CodedPlane {
  std::vector<uint8_t>* pixels;
  int width;
  int height;

  uint8_t& At(int x, int codedY) const { return (*pixels)[static_cast<size_t>(height - 1 - codedY) * width + x]; }

  int BlockMean(int x0, int y0) const {
    int sum = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) sum += At(x0 + x, y0 + y);
    }
    return (sum + 32) / 64;
  }

  void FillBlock(int x0, int y0, uint8_t value) const {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) At(x0 + x, y0 + y) = value;
    }
  }
};

}  // namespace

Vp6KeyFrameEncoder::Vp6KeyFrameEncoder(int32_t width, int32_t height)
    : m_width(width), m_height(height), m_last(width, height) {}

std::vector<uint8_t> Vp6KeyFrameEncoder::Encode(const YuvPicture& source) {
  const int columns = m_width / 16;
  const int rows = m_height / 16;
  YuvPicture picture = source;
  const CodedPlane in[3] = {{&picture.y, m_width, m_height},
                            {&picture.u, m_width / 2, m_height / 2},
                            {&picture.v, m_width / 2, m_height / 2}};
  const CodedPlane out[3] = {{&m_last.y, m_width, m_height},
                             {&m_last.u, m_width / 2, m_height / 2},
                             {&m_last.v, m_width / 2, m_height / 2}};

  Vp6BoolEncoder coder;
  coder.PutBits(0, 2);    // no scaling
  coder.Put(false, kVp6Half);  // no deblocking filter ...
  coder.Put(false, kVp6Half);  // ... of either kind
  coder.Put(false, kVp6Half);  // coefficients bool-coded, not Huffman-coded
  for (const auto& plane : kVp6KeepDcModel) {
    for (uint8_t p : plane) coder.Put(false, p);
  }
  coder.Put(false, kVp6Half);  // the default scan order
  for (const auto& group : kVp6KeepRunModel) {
    for (uint8_t p : group) coder.Put(false, p);
  }
  for (const auto& code : kVp6KeepCoefficientModel) {
    for (const auto& plane : code) {
      for (const auto& group : plane) {
        for (uint8_t p : group) coder.Put(false, p);
      }
    }
  }

  // The DC predictor's neighbours: the blocks above (two luma per macroblock column, one
  // of each chroma plane, each range with a coded entry before it) and to the left.
  std::vector<DcNeighbour> above(static_cast<size_t>(4 * columns + 6));
  above[static_cast<size_t>(2 * columns + 2)].coded = true;
  above[static_cast<size_t>(3 * columns + 4)].coded = true;
  int lastDc[3] = {0, 128, 128};
  constexpr int kLeftOf[6] = {0, 0, 1, 1, 2, 3};
  constexpr int kPlaneOf[6] = {0, 0, 0, 0, 1, 2};
  for (int row = 0; row < rows; ++row) {
    DcNeighbour left[4] = {};
    for (int column = 0; column < columns; ++column) {
      const int aboveOf[6] = {1 + 2 * column, 2 + 2 * column, 1 + 2 * column, 2 + 2 * column,
                              2 * columns + 3 + column, 3 * columns + 5 + column};
      for (int b = 0; b < 6; ++b) {
        const int plane = kPlaneOf[b];
        const int x0 = plane == 0 ? column * 16 + (b & 1) * 8 : column * 8;
        const int y0 = plane == 0 ? row * 16 + (b >> 1) * 8 : row * 8;
        DcNeighbour& l = left[kLeftOf[b]];
        DcNeighbour& a = above[static_cast<size_t>(aboveOf[b])];
        int predicted = 0;
        int count = 0;
        if (l.coded) predicted += l.dc, ++count;
        if (a.coded) predicted += a.dc, ++count;
        if (count == 0) predicted = lastDc[plane];
        if (count == 2) predicted /= 2;
        const int wanted = DcForMean(in[plane].BlockMean(x0, y0));
        const int residual = std::clamp(wanted - predicted, -kVp6LargestResidual, kVp6LargestResidual);
        PutDcResidual(coder, residual, int{l.residual} + int{a.residual});
        const int dc = predicted + residual;
        l = a = DcNeighbour{true, dc, residual != 0};
        lastDc[plane] = dc;
        out[plane].FillBlock(x0, y0, static_cast<uint8_t>(DcBlockValue(dc)));
      }
    }
  }

  std::vector<uint8_t> frame = {static_cast<uint8_t>(kVp6Quantiser << 1), kVp6VersionAndProfile,
                                static_cast<uint8_t>(rows), static_cast<uint8_t>(columns),
                                static_cast<uint8_t>(rows), static_cast<uint8_t>(columns)};
  const std::vector<uint8_t> coded = coder.Finish();
  frame.insert(frame.end(), coded.begin(), coded.end());
  return frame;
}

}  // namespace kestrel::tools
