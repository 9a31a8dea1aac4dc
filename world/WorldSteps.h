#pragma once
// The steps of the rooms above world/ that it runs at fixed places. Each room installs
// its step when its classes come up: the scripted sequences (script/sequences/CScriptedGag.h)
// when the level's sequences are made, the mesh actors that play them
// (objects/MeshActorManager.h) at their InitClass, the particle sizes
// (effects/ImpactParticleList.h) at the particle manager's. An empty step is skipped: a
// bullet's impact then shows no effect, and every effect has size 0. Main thread only.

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
  // The size class (0 to 3) of an impact effect: that of the particles the level's
  // sequences start under the effect's id, 0 when they start none.
  unsigned (*impactEffectSize)(uint32_t effect) = nullptr;
};

extern constinit Steps g_steps;

}  // namespace kestrel::world
