#pragma once
// A colour of four 8-bit channels, as the screen's clear colour and the fog use it.

#include <cstdint>

struct CColor {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;
};

// A colour of four float channels; lights keep red, green and blue in 0 to 255 units.
struct CColor4f {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};
