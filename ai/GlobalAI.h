#pragma once
// The AI of the whole level. Class lifecycle steps run by start-up, the level load,
// restart and shutdown: the path finder (ai/nav/PathfinderManager.h) starts with the level,
// relaxes its areas' costs every frame and lets the network go at the level's end; the
// rig manager (ai/rigs/RigManager.h) and the archetype records (ai/agent/CArchetypeManager.h),
// registered at InitClass, keep their records to the level's end (a restart takes the
// rigs made at run time); the level's game variables (objects/CGameVarNamespace.h)
// come up, are emptied and go down with it; the danger spots (objects/HotSpotManager.h)
// go with a restart and the level's end, and so does the level's target list
// (ai/agent/TargetableObject.h), which the targets made afterwards fill again. The encounter
// director (objects/EncounterManager.h) starts each level with empty soldier lists and
// no pending calls, empties them at a restart and the level's end, and speaks its
// pending voice calls (objects/DialogueManager.h) every frame.

#include <cstdint>

namespace AI {

class GlobalAI {
 public:
  static void InitClass();
  // New soldiers take their agents (ai/agent/SoldierAgent.h) from here on; InitClass does it
  // with the AI's other steps.
  static void InstallSoldierAgents();
  // The level's squad count sizes the squad and objective tables (128 unless the
  // level's entry in the level table sets it).
  static constexpr int32_t kDefaultSquadCount = 128;
  static void Startup(int32_t squadCount = kDefaultSquadCount);
  static void Reset();
  static void Shutdown();
  // Advances the level's shared AI by dt frames: the areas' cost multipliers relax, the
  // danger spots run out and the encounter director speaks.
  static void Update(float dt);
};

}  // namespace AI
