#pragma once
// The environment-map splay texture: a 4x4 32-bit texture that the environment-mapped
// render methods read as their indirect texture, published by name as
// "CEnvmap::pSplayTexture". Texel (x, y) is opaque, with green 255 x / 3 and red and
// blue 255 y / 3 (each truncated: 0, 85, 170, 255). Mirrored at its edges, filtered
// bilinearly. Built once at start-up; main thread.

namespace ZQGL {
class TAR;
}

class CEnvmap {
 public:
  static constexpr int kSplaySize = 4;  // texels a side

  static void InitClass();

  static void* s_pSplayTextureShape;
  static ZQGL::TAR* s_pSplayTextureTAR;
};
