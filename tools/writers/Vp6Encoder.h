#pragma once
// A key-frame VP6 encoder: YUV 4:2:0 pictures in, compressed VP6 frames out, for the
// movie writer's "MV0K" chunks. Every frame is an intra frame at one fixed quantiser with
// the format's default probabilities; each 8x8 block carries its DC coefficient only, so
// the picture is a mosaic of 8x8 block means (a coarse picture, which is all the demo
// disc and the tests need). The encoder keeps the picture a decoder makes of each frame.

#include <cstdint>
#include <vector>

#include "tools/writers/MadEncoder.h"

namespace kestrel::tools {

class Vp6KeyFrameEncoder {
 public:
  // width and height: multiples of 16 up to 4080.
  Vp6KeyFrameEncoder(int32_t width, int32_t height);

  // One compressed key frame for the picture (no chunk header).
  std::vector<uint8_t> Encode(const YuvPicture& picture);
  // The picture a decoder makes of the last frame, upright.
  const YuvPicture& LastReconstruction() const { return m_last; }

 private:
  int32_t m_width, m_height;
  YuvPicture m_last;
};

}  // namespace kestrel::tools
