#pragma once
// Runtime skeletons of characters. Class lifecycle steps run by start-up, the level
// load, restart and shutdown.
//
// The skinning-matrix buffer the skeletons write each character's blended joint
// matrices into before its meshes are drawn is published once, at the first
// Startup, as "ZQGLAnimationBuffer": the skinned render methods' palette. It lives
// for the whole run. Main thread only.

#include <cstdint>

#include "core/BigEndian.h"
#include "gfxlib/SkinPosMatricesOut.h"

namespace ORVO::Character {

class Skeleton {
 public:
  static constexpr int kAnimationBufferMatrices = static_cast<int>(kSkinPaletteMatrices);

  // One matrix as render methods read it: 4x4 big-endian floats in row-vector form,
  // element [row][column] at byte 16 row + 4 column.
  struct AnimationMatrix {
    kestrel::be_f32 m[4][4];
  };
  static_assert(sizeof(AnimationMatrix) == 64);

  // Creates the animation buffer (every matrix the identity) and publishes it, once;
  // without memory nothing is published and a model binding it is refused.
  static void Startup();
  static void Shutdown();

  static AnimationMatrix* s_pAnimationBuffer;  // kAnimationBufferMatrices, console memory
};

}  // namespace ORVO::Character
