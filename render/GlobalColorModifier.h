#pragma once
// The colour scale and offset applied to everything drawn, and the local light
// direction, which render methods read by name ("GlobalColorScale",
// "GlobalColorOffset", "LocalLightDirection"). Render methods read published
// variables big-endian, so the published values are kept in that byte order and
// read back through the getters. Main thread only.

#include "core/BigEndian.h"

struct CNormColor;

class GlobalColorModifier {
 public:
  // A colour as render methods read it: red, green, blue, alpha.
  struct PublishedColor {
    kestrel::be_f32 r;
    kestrel::be_f32 g;
    kestrel::be_f32 b;
    kestrel::be_f32 a;
  };
  static_assert(sizeof(PublishedColor) == 16);
  struct PublishedVector {
    kestrel::be_f32 x;
    kestrel::be_f32 y;
    kestrel::be_f32 z;
  };
  static_assert(sizeof(PublishedVector) == 12);

  // Start-up: restores the defaults and publishes the three variables.
  static void InitClass();
  static void SetDefaults();
  // A rigid render node sets its scale before it draws.
  static void SetScale(const CNormColor& color);
  static CNormColor GetScale();
  static CNormColor GetOffset();

  static PublishedColor scale;
  static PublishedColor offset;
  static const CNormColor defaultScale;   // (1, 1, 1, 1)
  static const CNormColor defaultOffset;  // (0, 0, 0, 0)
};

// (1, 0, 0).
extern GlobalColorModifier::PublishedVector LocalLightDirection;
