#pragma once
// Particle systems. No particle record type is registered, so the level stream
// skips particle records as unknown; with no particles the frame step and the
// lifecycle steps have nothing to do.

#include "effects/IParticleSystem.h"

class CScreen;

class CPSManager {
 public:
  static void InitClass(CScreen* screen);
  static void Startup();
  static void Reset();
  static void Shutdown();
  static void Update(float dt);
  // A particle system of the definition id added to the scene, or null when it
  // cannot be made: with no particle definitions loaded, none is made.
  static IParticleSystem* Create(unsigned int id, bool addToScene);
};
