#pragma once
// Second-order spherical-harmonic irradiance for diffuse lighting. The light code
// fills one from stored harmonics, adds directional lights to it and copies its rows
// into the light data that render methods evaluate per normal.

#include "gfxlib/Transform.h"

namespace ZQGL {

// Ten rows of four channels (red, green, blue, fourth). For a unit normal (x, y, z)
// the irradiance of channel c is
//   row0 + row1 x^2 + row2 y^2 + row3 z^2 + row4 xy + row5 xz + row6 yz
//        + row7 x + row8 y + row9 z,
// each row taken at component c.
class Irradiance {
 public:
  static constexpr int kRowCount = 10;

  Irradiance();  // every value 0

  // h: 27 floats, nine (red, green, blue) triples in the order constant, x^2 - y^2,
  // z^2, xy, xz, yz, x, y, z. The fourth channel of every row becomes 0.
  void InitByHarmonics(const float* h);
  // Adds a light of the given colour, scaled by weight, arriving from direction
  // (x, y, z) (a unit vector towards the light).
  void UpdateCoeffs(const COORD4& colour, float weight, float x, float y, float z);
  // Adds a directional light, and a twentieth of its colour subtracted from the
  // opposite direction so that the back side is darker than an unlit one.
  void UpdateByDirectionalLight(const COORD4& direction, const COORD4& colour);

  // The irradiance of every channel for the normal (x, y, z).
  COORD4 Evaluate(float x, float y, float z) const;

  COORD4 mRows[kRowCount];
};

}  // namespace ZQGL
