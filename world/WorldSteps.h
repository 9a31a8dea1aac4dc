#pragma once
// The steps of the rooms above world/ that it runs at fixed places. Each room installs
// its step when its classes come up: the scripted sequences (script/CScriptedGag.h)
// when the level's sequences are made, the mesh actors that play them
// (objects/MeshActorManager.h) at their InitClass. An empty step is skipped: a bullet's
// impact then shows no effect. Main thread only.

#include <cstdint>

class CMatrix;

namespace kestrel::world {

struct Steps {
  // Whether an impact effect (the id a surface material or a bullet names) is one of
  // the level's scripted sequences.
  bool (*isImpactEffect)(uint32_t effect) = nullptr;
  // Plays the impact effect at the impact's matrix (a mesh actor in the scene, gone
  // once the sequence completes).
  void (*spawnImpactEffect)(uint32_t effect, const CMatrix& impact) = nullptr;
};

extern constinit Steps g_steps;

}  // namespace kestrel::world
