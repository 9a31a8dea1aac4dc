#pragma once
// The game-side graphics loader: loads model files and shape archives of a level and
// keeps their dynamic loaders. No level graphics are loaded through it yet, so it
// holds no loader: releasing and shutting down have nothing to free.

namespace ORVO {

class ZQGLLoader {
 public:
  // Frees the dynamic loaders of the files loaded for the level (their linked data
  // stays); the level load calls it once the objects are built.
  static void ReleaseDynamicLoaders();
  static void Shutdown();
};

}  // namespace ORVO
