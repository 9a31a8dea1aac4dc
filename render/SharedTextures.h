#pragma once
// The one set of textures shared by the level's models. Its registration of loaded
// archives comes with the model loader's binding by name; until then it holds no
// registrations, so there is nothing to drop at level shutdown.

class SharedTextures {
 public:
  // Never null.
  static SharedTextures* GetSingleton();
  void UnregisterTextures();
};
