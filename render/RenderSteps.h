#pragma once
// The steps of the rooms above render/ that it runs at fixed places. Each room installs
// its step when its class or its level data comes up: the back-buffer copies of the
// effects (effects/BackBufferCopy.h) at their InitClass, the level's surface materials
// (world/CSurfaceType.h) with their table. An empty step is skipped. Main thread only.

#include <cstdint>

namespace kestrel::render {

struct Steps {
  // At the end of each view's draw (CDrawContextZQGL::EndDraw): the back buffer has
  // changed, so any copy of it kept is stale.
  void (*invalidateBackBufferCopy)() = nullptr;
  // The decal type a bullet leaves on the surface a contact's surface key names (0: the
  // default decal), from the surface's material (CDecalManager::AddBulletDecal).
  uint32_t (*decalTypeOfSurface)(uintptr_t surfaceKey) = nullptr;
};

extern constinit Steps g_steps;

}  // namespace kestrel::render
