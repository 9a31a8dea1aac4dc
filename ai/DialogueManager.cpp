/*
 * Answers a voice call with false in every case; for a body whose voice type is 0 it also prints a
 * message.
 */
#include "ai/DialogueManager.h"

#include "core/Print.h"
#include "ai/IAgentBody.h"

namespace AI {

bool DialogueManager::PlayAID(int32_t, const IAgentBody* soldier) {
  if (soldier == nullptr) return false;
  if (soldier->GetVoiceType() == 0) {
    SysPrintMsg("AID: No VoiceType specified for this soldier, bailing out!\n");
    return false;
  }
  return false;
}

}  // namespace AI
