#pragma once
// The shadow manager: one instance, made empty on first use. Its casters and drawing
// come with the projectors.

class CShadowManager {
 public:
  // Creates the instance on first use and runs its Init; never null.
  static CShadowManager* GetSingleton();
  // Nothing to set up.
  void Init() {}
};
