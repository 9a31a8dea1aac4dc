#pragma once
// The MAD video encoder: YUV 4:2:0 pictures in, MAD chunks out ("MADk" key frames,
// "MADm" predicted frames kept as the next reference, "MADe" predicted frames not kept).
// Blocks of predicted frames are either coded whole or copied from the reference at the
// macroblock's motion vector with a brightness offset, whichever is closer. The encoder
// keeps the decoder's own reconstruction, bit for bit, as its reference.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel::tools {

struct YuvPicture {
  int32_t width = 0;   // a multiple of 16
  int32_t height = 0;  // a multiple of 16
  std::vector<uint8_t> y, u, v;  // chroma planes width/2 x height/2

  YuvPicture() = default;
  YuvPicture(int32_t w, int32_t h)
      : width(w), height(h), y(static_cast<size_t>(w) * h), u(y.size() / 4), v(y.size() / 4) {}
};

enum class MadFrameKind { Key, Reference, Predicted };

class MadEncoder {
 public:
  // period: the frame period in 1/65535 ms; scale: the quantiser scale (1..127).
  MadEncoder(int32_t width, int32_t height, int32_t period, int32_t scale);

  // One chunk (header included) for the picture; the first chunk must be a key frame.
  std::vector<uint8_t> Encode(const YuvPicture& picture, MadFrameKind kind);
  // The picture the decoder makes of the last chunk.
  const YuvPicture& LastReconstruction() const { return m_last; }

 private:
  int32_t m_width, m_height, m_period, m_scale;
  YuvPicture m_reference;
  YuvPicture m_last;
  bool m_haveReference = false;
};

// The frame period of a frame rate, in 1/65535 ms.
int32_t MadPeriodForRate(double framesPerSecond);

}  // namespace kestrel::tools
