/*
 * Removes a soldier at his squad place by sending his body's event receiver a vanish damage event.
 * Both evaluation entry points of the class lead to HasArrived, which tests the distance and sends
 * the event in the same call, so asking the question is also what removes him.
 */
#include "ai/tactics/VanishOnArrivalTactic.h"

#include <new>

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "game/EventReceivers.h"
#include "scene/DamageEvent.h"
#include "scene/SceneNode.h"

namespace AI::Creative {
VanishOnArrivalTactic* VanishOnArrivalTactic::GetInstance() {
  // Built in static storage with placement new, so no destructor runs at program exit and the
  // pointer stays valid until then.
  alignas(VanishOnArrivalTactic) static unsigned char storage[sizeof(VanishOnArrivalTactic)];
  static VanishOnArrivalTactic* instance = nullptr;
  if (instance == nullptr) instance = new (storage) VanishOnArrivalTactic();
  return instance;
}

bool VanishOnArrivalTactic::HasArrived(SoldierAI* soldier) {
  const GpsMemberController* member = soldier != nullptr ? soldier->GetSquadMemberController() : nullptr;
  if (member == nullptr) return false;
  // Both sides are squared, which spares a square root; standing exactly at the threshold counts
  // as arrived.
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
