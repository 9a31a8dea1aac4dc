#pragma once
// A colour of four 8-bit channels, as the screen's clear colour and the fog use it.

#include <cstdint>

struct CColor {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;
};

// The colour as one vertex colour word: red in the top byte, alpha in the lowest.
constexpr uint32_t PackColorWord(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{b} << 8) | a;
}
constexpr uint32_t PackColorWord(const CColor& colour) { return PackColorWord(colour.r, colour.g, colour.b, colour.a); }

// A colour of four float channels; lights keep red, green and blue in 0 to 255 units.
struct CColor4f {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};
