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

}  // namespace ZQGL
