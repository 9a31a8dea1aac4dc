/*
 * Queues one idle animation a turn, chosen by the squad's idle stance. Missing data does not stop
 * it: without a squad the stance counts as 0, and without a rig a null one is passed on.
 */
#include "ai/tactics/FixedFireIdleTactic.h"

#include <new>

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/WeaponController.h"
#include "ai/nav/IRigInstance.h"
#include "ai/tactics/TacticMovement.h"
#include "scene/SceneNode.h"

namespace AI::Creative {

using RuntimeRig::IRigInstance;

namespace {

static_assert(FixedFireIdleTactic::kStandingIdle == 0xC2F8E197u);

}  // namespace

FixedFireIdleTactic* FixedFireIdleTactic::GetInstance() {
  alignas(FixedFireIdleTactic) static unsigned char storage[sizeof(FixedFireIdleTactic)];
  static FixedFireIdleTactic* instance = nullptr;
  if (instance == nullptr) instance = new (storage) FixedFireIdleTactic();
  return instance;
}

uint32_t FixedFireIdleTactic::IdleOfStance(int32_t stance) {
  // Stances count from 1 and the table from 0, so stance 2 reads entry 1. The range test keeps 0,
  // 4 or a negative stance from reading outside the table.
  return stance >= 1 && stance <= 3 ? kStanceIdles[stance - 1] : kStandingIdle;
}

bool FixedFireIdleTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return true;
  IRigInstance* rig = soldier->GetRigController().GetRigOfProtocol(RuntimeRig::Protocols::kFixedFire);
  // A rig already in fixed-fire use is kept; otherwise one is requested at his body's present
  // placement, so he idles without walking.
  if (rig == nullptr) {
    if (const SceneNode* body = soldier->GetGameObject()) {
      rig = soldier->GetRigController().GetFixedFireRigAtDestination(body->GetTMLocalToWorld());
    }
  }
  const GpsMemberController* member = soldier->GetSquadMemberController();
  const ISquad* squad = member != nullptr ? member->GetSquad() : nullptr;
  const int32_t stance = squad != nullptr ? squad->GetIdleStance() : 0;
  TacticMovement::AddStationaryAction(soldier, rig, IdleOfStance(stance), nullptr, WeaponController::kNoVoiceCall);
  return true;
}

}  // namespace AI::Creative
