#pragma once
// The AI soldiers' voice calls: pain, death, the calls a soldier makes when it kills
// an enemy and the squad mate's answer to the player's squad commands, spoken in the
// soldier's voice type. Main thread only.
//
// The program loads no voice banks, so no call is heard: the manager keeps the last
// call asked of a soldier, its speaker and a count of the calls asked.

#include <cstdint>

class IAgentBody;

namespace AI {

class DialogueManager {
 public:
  // The voice calls the soldier object makes: pain, death, and a kill by an Axis or an
  // Allied soldier.
  enum ECall : int32_t { kPain = 0, kDeath = 1, kKillByAxis = 9, kKillByAllied = 18 };

  // Plays the call in the soldier's voice; false, since no call plays. A soldier
  // without a voice type is reported. The call is kept whatever the voice type.
  static bool PlayAID(int32_t call, const IAgentBody* soldier);

  // The last call asked (-1 before the first), its speaker and the calls asked since
  // start-up.
  static int32_t GetLastCall();
  static const IAgentBody* GetLastSpeaker();
  static int GetNumCalls();
};

}  // namespace AI
