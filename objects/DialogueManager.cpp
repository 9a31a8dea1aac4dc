#include "objects/DialogueManager.h"

#include "core/Print.h"
#include "objects/IAgentBody.h"

namespace AI {

namespace {

struct AskedCalls {
  int32_t lastCall = -1;
  const IAgentBody* lastSpeaker = nullptr;
  int count = 0;
};

constinit AskedCalls s_asked;

}  // namespace

bool DialogueManager::PlayAID(int32_t call, const IAgentBody* soldier) {
  if (soldier == nullptr) return false;
  s_asked.lastCall = call;
  s_asked.lastSpeaker = soldier;
  ++s_asked.count;
  if (soldier->GetVoiceType() == 0) {
    SysPrintMsg("AID: No VoiceType specified for this soldier, bailing out!\n");
    return false;
  }
  return false;
}

int32_t DialogueManager::GetLastCall() { return s_asked.lastCall; }
const IAgentBody* DialogueManager::GetLastSpeaker() { return s_asked.lastSpeaker; }
int DialogueManager::GetNumCalls() { return s_asked.count; }

}  // namespace AI
