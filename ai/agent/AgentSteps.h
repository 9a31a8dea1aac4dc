#pragma once
// The steps of the rooms above the soldier's agent (ai/agent/SoldierAI.h) that it runs at
// fixed places: joining the squad its placement names, which the squads install when
// their classes come up (ai/squads/GpsManager.h), and the tactics it turns to outside its
// tactics list, which the tactics install with their own (ai/tactics/TacticRegistration.h).
// An empty step is skipped: the agent then joins no squad, neither flinches nor dies
// by a tactic, walks no route and keeps no squad place. Main thread only.

#include <cstdint>

class GpsMemberController;
class SoldierAI;

namespace AI {

struct AgentSteps {
  // The agent's new membership of the squad of the id; null when no squad has the id
  // or it is full.
  GpsMemberController* (*joinSquad)(uint32_t squadId, SoldierAI& agent) = nullptr;
  // The hit reaction and the death (ai/tactics/TacticHitReaction.h); whether it queued either.
  bool (*reactToHit)(SoldierAI& agent) = nullptr;
  // The next pass along the agent's patrol route (ai/tactics/TacticPatrol.h).
  bool (*walkPatrolRoute)(SoldierAI& agent) = nullptr;
  // The walk to the agent's place in his squad (ai/tactics/TacticSquadMove.h).
  bool (*keepSquadPlace)(SoldierAI& agent) = nullptr;
};

extern constinit AgentSteps g_agentSteps;

}  // namespace AI
