#pragma once
// A colour of the pixel pipeline, 8 bits a component (255 = 1.0): what the
// rasteriser hands TEV, what TEV hands the pixel engine and what the embedded frame
// buffer holds after widening. Shared by TEV, the pixel engine and the embedded frame
// buffer; the texture unit's Texel has the same layout.

#include <cstdint>

namespace kestrel::gx {

struct Color8 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  friend bool operator==(const Color8&, const Color8&) = default;
};

}  // namespace kestrel::gx
