#pragma once
// The tactics this room makes, registered with the tactic manager under the names the
// levels' tactics lists give them (ai/agent/TacticManager.h): the fighting, moving and
// reacting tactics with their variants, and the scripted tactics of the creative
// manager (ai/tactics/CreativeManager.h); and the tactics an agent turns to outside its list,
// installed as the agent's steps (ai/agent/AgentSteps.h). The global AI registers them at
// class start-up; registering again is harmless. Main thread only.

namespace AI {

void RegisterTactics();

}  // namespace AI
