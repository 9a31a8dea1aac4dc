#pragma once
// Texture projectors (lights with a picture, shadows). Class lifecycle steps run by
// start-up, the level load, restart and shutdown. The class keeps no class-wide state,
// so each step has nothing to create, clear or free. No projector record type is
// registered, so the level stream skips projector records as unknown.

class CProjector {
 public:
  static void InitClass();
  static void FixupData() {}
  static void Shutdown() {}
};
