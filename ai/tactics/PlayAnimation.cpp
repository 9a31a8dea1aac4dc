/*
 * Unfolds one queued action into up to three stationary steps and then ends, which lets the queue
 * go on to them. Each step is queued on its own, so a refused one does not hold back those after
 * it.
 */
#include "ai/tactics/PlayAnimation.h"

#include <memory>

#include "ai/agent/CStationaryAction.h"
#include "ai/agent/SoldierAI.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/RigControllerNPC.h"
#include "core/GameTicks.h"

namespace {

// Queues one step behind the running action; null when the queue or the memory is
// full.
CStationaryAction* QueueStep(SoldierAI& agent, AI::RuntimeRig::IRigInstance* rig, uint32_t step, uint32_t package) {
  auto action = std::make_unique<CStationaryAction>();
  if (action == nullptr) return nullptr;
  action->SetAction(&agent, rig, step, package);
  // Taken before the move empties the owner; it is returned only when the queue accepted the
  // action.
  CStationaryAction* queued = action.get();
  return agent.Actions().AddAction(std::move(action)) ? queued : nullptr;
}

}  // namespace

bool PlayAnimation::Run(float, SoldierAI* agent) {
  if (agent == nullptr) return false;
  AI::RuntimeRig::IRigInstance* rig = agent->GetRigController().GetRigOfProtocol(AI::RuntimeRig::Protocols::kFixedFire);
  if (rig == nullptr) return false;
  if (m_enterStep != 0) QueueStep(*agent, rig, kEnterStep, m_animPackage);
  if (m_actionStep != 0) {
    CStationaryAction* action = QueueStep(*agent, rig, AI::RuntimeRig::AnimationStep::kAction, m_animPackage);
    if (action != nullptr && m_holdSeconds > 0.0f) {
      action->SetHold(true);
      action->SetDuration(m_holdSeconds * kTicksPerSecond);
    }
  }
  // Only the exit step is told to release the rig, so a trigger without one leaves the rig as it
  // was.
  if (m_exitStep != 0) {
    if (CStationaryAction* exit = QueueStep(*agent, rig, AI::RuntimeRig::AnimationStep::kExit, m_animPackage)) {
      exit->SetReleaseRigOnEnd(true);
    }
  }
  return false;
}
