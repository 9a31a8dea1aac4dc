#pragma once
// A colour of four float channels, 1.0 being full intensity: red, green, blue, alpha.

struct CNormColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};
