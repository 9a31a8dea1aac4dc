#pragma once
// The AI soldiers' voice calls: pain, death and the calls a soldier makes when it
// kills an enemy, spoken in the soldier's voice type. Main thread only.

#include <cstdint>

class IAgentBody;

namespace AI {

class DialogueManager {
 public:
  // The voice calls the soldier object makes: pain, death, and a kill by an Axis or an
  // Allied soldier.
  enum ECall : int32_t { kPain = 0, kDeath = 1, kKillByAxis = 9, kKillByAllied = 18 };

  // Plays the call in the soldier's voice. A soldier without a voice type is
  // reported. The program loads no voice banks, so no call plays: false.
  static bool PlayAID(int32_t call, const IAgentBody* soldier);
};

}  // namespace AI
