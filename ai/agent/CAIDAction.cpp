/*
 * Ties a voice call to the soldier's last queued action: CreateAIDAction checks the call and links
 * the action, and Run later hands it to PlayAID, with a null speaker if the agent has no fitting
 * body.
 */
#include "ai/agent/CAIDAction.h"

#include <memory>

#include "ai/agent/SoldierAI.h"
#include "objects/DialogueManager.h"
#include "objects/IAgentBody.h"
#include "scene/SceneNode.h"

bool CAIDAction::Run(float, SoldierAI* agent) {
  if (!HasRun()) {
    SetHasRun();
    SceneNode* node = agent != nullptr ? agent->GetGameObject() : nullptr;
    const IAgentBody* speaker = node != nullptr ? SceneNodeCast<IAgentBody>(node) : nullptr;
    AI::DialogueManager::PlayAID(m_call, speaker);
  }
  return false;
}

namespace AI {

CAIDAction* DialogueManager::CreateAIDAction(SoldierAI* agent, int32_t call) {
  if (agent == nullptr || call == VoiceCall::kNone || call < 0 || call >= VoiceCall::kCount) return nullptr;
  // Linked to the last queued action: with none there is nothing to say it with.
  if (agent->Actions().GetLastAction() == nullptr) return nullptr;
  auto action = std::make_unique<CAIDAction>(call);
  // Taken before the move gives ownership to the chain; it is good only until the action finishes
  // there.
  CAIDAction* made = action.get();
  return agent->Actions().AddLinkedAction(std::move(action)) ? made : nullptr;
}

}  // namespace AI
