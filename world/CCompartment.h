#pragma once
// Compartments: the pieces of the level's world streamed in and out around the player.
// Class lifecycle steps run by start-up, the level load, restart and shutdown. The class
// keeps no class-wide state, so each step has nothing to create, clear or free. No
// compartment record type is registered, so the level stream skips compartment records
// as unknown. The class start-up makes the level's occluder list, which shutdown
// empties.

class CDrawContext;
class CScreen;

class CCompartment {
 public:
  static void InitClass(CScreen* screen);
  static void Shutdown();
  static void GlobalReset();
  static void ReleaseSharedRenderNode();
  // Builds the view's occluder anti-frustums before its compartments are culled.
  static void SetCullingAntiFrustum(CDrawContext& drawContext);
};
