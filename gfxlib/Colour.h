#pragma once
// A colour of the graphics library: red, green, blue and alpha bytes, in that order.

#include <cstdint>

namespace ZQGL {

struct Colour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};
static_assert(sizeof(Colour) == 4);

// A colour channel from a float on the 0-255 scale: truncated toward zero, values
// past 255 give 255, NaN and values below 0 give 0.
inline uint8_t TruncateToByte(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  return static_cast<uint8_t>(value);
}

}  // namespace ZQGL
