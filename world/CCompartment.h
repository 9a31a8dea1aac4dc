#pragma once
// Compartments: the pieces of the level's world streamed in and out around the player.
// Class lifecycle steps run by start-up, the level load, restart and shutdown. The class
// keeps no class-wide state, so each step has nothing to create, clear or free. No
// compartment record type is registered, so the level stream skips compartment records
// as unknown.

class CScreen;

class CCompartment {
 public:
  static void InitClass(CScreen* screen);
  static void Shutdown();
  static void GlobalReset();
  static void ReleaseSharedRenderNode();
};
