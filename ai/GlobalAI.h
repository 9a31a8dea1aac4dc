#pragma once
// The AI of the whole level. Class lifecycle steps run by start-up, the level load,
// restart and shutdown: the level's game variables (objects/CGameVarNamespace.h)
// come up, are emptied and go down with it; the archetype records
// (ai/CArchetypeManager.h), registered at InitClass, are freed at the level's end; the
// danger spots (ai/HotSpotPoint.h) and the encounter's notices (ai/EncounterManager.h)
// go with a restart and the level's end.

namespace AI {

class GlobalAI {
 public:
  static void InitClass();
  static void Startup();
  static void Reset();
  static void Shutdown();
  // Advances the level's shared AI by dt frames: the danger spots run out.
  static void Update(float dt);
};

}  // namespace AI
