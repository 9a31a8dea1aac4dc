#pragma once
// A colour of four 8-bit channels, as the screen's clear colour and the fog use it.

#include <cstdint>

struct CColor {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;
};
