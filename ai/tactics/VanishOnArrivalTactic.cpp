#include "ai/tactics/VanishOnArrivalTactic.h"

#include <new>

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "game/EventReceivers.h"
#include "scene/DamageEvent.h"
#include "scene/SceneNode.h"

namespace AI::Creative {
namespace {

alignas(VanishOnArrivalTactic) unsigned char s_storage[sizeof(VanishOnArrivalTactic)];
VanishOnArrivalTactic* s_instance = nullptr;

}  // namespace

VanishOnArrivalTactic* VanishOnArrivalTactic::GetInstance() {
  if (s_instance == nullptr) s_instance = new (s_storage) VanishOnArrivalTactic();
  return s_instance;
}

bool VanishOnArrivalTactic::HasArrived(SoldierAI* soldier) {
  const GpsMemberController* member = soldier != nullptr ? soldier->GetSquadMemberController() : nullptr;
  if (member == nullptr) return false;
  if (soldier->GetDistanceToMicroObjectiveSquared() >
      member->GetPropertySquared(GpsMemberController::kMicroObjectiveThreshold)) {
    return false;
  }
  DamageEvent damage;
  damage.InitializeAsVanishDamage();
  SceneNode* body = soldier->GetGameObject();
  IEventReceiver* receiver = body != nullptr ? body->GetEventReceiver() : nullptr;
  if (receiver != nullptr) receiver->HandleEventOrMessage(damage);
  return true;
}

}  // namespace AI::Creative
