#pragma once
// Mesh actors: placed meshes with their own behaviour. Class lifecycle steps run by
// start-up, the level load, restart and shutdown. The class keeps no class-wide state,
// so each step has nothing to create, clear or free.

namespace MeshActor {

class Manager {
 public:
  static void InitClass();
  static void PostInit();
  static void Reset();
};

}  // namespace MeshActor
