/*
 * Brings a soldier to a rig of this tactic's type and has him fire a burst there. Eval works in
 * two stages, told apart by the rig he holds: without a fitting one it looks ahead and queues the
 * walk, with one it queues the stand, the burst and the exit. No other progress is stored, so the
 * held rig alone decides what the next Eval does.
 */
#include "ai/tactics/StandAndFireICSTactic.h"

#include <memory>
#include <new>

#include "ai/agent/CStationaryAction.h"
#include "ai/agent/FireActions.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/WeaponController.h"
#include "ai/nav/IRigInstance.h"
#include "ai/tactics/AmbientICSTactic.h"
#include "ai/tactics/LocomotionICSTactic.h"
#include "ai/tactics/TacticMovement.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "scene/SceneNode.h"

namespace AI::Creative {

using RuntimeRig::IRigInstance;

StandAndFireICSTactic* StandAndFireICSTactic::GetInstance() {
  alignas(StandAndFireICSTactic) static unsigned char storage[sizeof(StandAndFireICSTactic)];
  static StandAndFireICSTactic* instance = nullptr;
  if (instance == nullptr) instance = new (storage) StandAndFireICSTactic();
  return instance;
}

bool StandAndFireICSTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  IRigInstance* held = soldier->GetRigController().GetRig();
  if (held == nullptr || held->GetType() != kRigType) {
    IRigInstance* rig = nullptr;
    if (!LocomotionICSTactic::SelectRigAhead(soldier, kRigType, kAheadThreshold, IsDistanceBased(), &rig)) {
      return false;
    }
    return LocomotionICSTactic::WalkToRig(soldier, rig);
  }
  auto stand = std::make_unique<CStationaryAction>();
  if (stand == nullptr) return false;
  stand->SetAction(soldier, held, AI::AmbientICSTactic::kActionStep, 0);
  // A refused stand ends Eval before the gun's ammunition is touched.
  if (!soldier->Actions().AddAction(std::move(stand))) return false;
  SceneNode* node = soldier->GetGameObject();
  CSoldierObject* body = node != nullptr ? SceneNodeCast<CSoldierObject>(node) : nullptr;
  if (CWeapon* gun = body != nullptr ? body->GetWeaponSlot(CSoldierObject::kPrimaryWeapon) : nullptr) {
    // The clip is set to the burst's rounds without taking them from the reserve. A negative
    // reserve is passed as 0, since -1 turned unsigned would become a huge number.
    gun->SetAmmo(kRounds, static_cast<unsigned int>(gun->GetReserve() > 0 ? gun->GetReserve() : 0));
  }
  // Without memory for it the stand plays without the burst.
  soldier->Actions().AddLinkedAction(std::make_unique<CFireAction>(
      kRounds, CSoldierObject::kPrimaryWeapon, static_cast<AI::Weapon::EFireDirectionBase>(kFireDirectionBase)));
  // Queued after the burst is linked, so that the burst goes with the stand. The rig is released
  // when the exit ends; if the exit cannot be queued, Eval still returns true for the stand.
  if (CStationaryAction* exit = TacticMovement::AddStationaryAction(soldier, held, AI::AmbientICSTactic::kExitStep,
                                                                    nullptr, WeaponController::kNoVoiceCall)) {
    exit->SetReleaseRigOnEnd(true);
  }
  return true;
}

}  // namespace AI::Creative
