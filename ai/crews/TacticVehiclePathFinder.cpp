/*
 * Fills a vehicle crew's action queue with its next step: an ordered shot first, then an aimed
 * main-gun shot, then a drive leg, with a hull machine-gun burst added beside it or on its own.
 * The choice rests on the crew's switches, orders and timers. The tactic is one shared instance,
 * so EvalVehicle keeps its results in the crew and none in itself. Timers that pace an action are
 * zeroed just before it is queued.
 */
#include "ai/crews/TacticVehiclePathFinder.h"

#include <memory>
#include <new>

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/TacticManager.h"
#include "ai/crews/CVehicleAI.h"
#include "ai/crews/CVehicleMachineGunFireAction.h"
#include "ai/crews/CVehicleMotionAction.h"
#include "ai/crews/CVehicleTankGunFireAction.h"
#include "vehicles/CVehicle.h"

namespace {

static_assert(TacticVehiclePathFinder::kRegistryKey == 0xA108D65Du);

// The instance lives in static storage, built on first use and never destroyed: it
// outlives every level and every reset of the memory the levels use.

// The target the crew's update chose this frame when it was seen lately; null otherwise.
TargetableObject* FreshTarget(CVehicleAI& crew) {
  TargetableObject* target = crew.Targeting().GetLastComputedTarget();
  if (target == nullptr) return nullptr;
  return crew.Targeting().TimeSinceLastVisible(target) < TacticVehiclePathFinder::kSeenWithin ? target : nullptr;
}

}  // namespace

TacticVehiclePathFinder* TacticVehiclePathFinder::GetInstance() {
  alignas(TacticVehiclePathFinder) static unsigned char storage[sizeof(TacticVehiclePathFinder)];
  static TacticVehiclePathFinder* instance = nullptr;
  if (instance == nullptr) instance = new (storage) TacticVehiclePathFinder();
  return instance;
}

void TacticVehiclePathFinder::Register() {
  TacticManager::RegisterTactic(kRegistryKey, []() -> ITactic* { return GetInstance(); });
}

bool TacticVehiclePathFinder::EvalVehicle(CVehicleAI* crew) {
  if (crew == nullptr) return false;
  CVehicle& vehicle = crew->GetVehicle();
  if (vehicle.IsDestroyed()) return false;
  AI::TimerController& timers = *crew->GetTimerController();
  AIActionList& actions = crew->Actions();
  const bool automatic = crew->HasOrder(CVehicleAI::kAutomaticFire);
  const bool hold = crew->HasSwitch(CVehicleAI::kHold);
  bool queued = false;
  if (!automatic && crew->HasOrder(CVehicleAI::kFireOrder)) {
    queued = actions.AddAction(std::make_unique<CVehicleTankGunFireAction>(*crew, nullptr));
  }
  if (!queued && automatic && vehicle.HasTurret() && crew->HasSwitch(CVehicleAI::kMainGunOn) && !hold &&
      timers.GetTimer(CVehicleAI::kMainGunTimer) > CVehicleAI::kMainGunInterval) {
    if (TargetableObject* target = FreshTarget(*crew)) {
      timers.SetTimer(CVehicleAI::kMainGunAimTimer, 0.0f);
      queued = actions.AddAction(std::make_unique<CVehicleTankGunFireAction>(*crew, target));
    }
  }
  if (!queued && crew->HasSwitch(CVehicleAI::kMayDrive)) {
    if (const GpsMemberController* member = crew->GetSquadMemberController()) {
      // The main-gun clock doubles as the leg's length: the leg ends once it passes 3 s, and the
      // same reading then lets the main gun go first above. Without a fresh target another leg
      // starts and the count begins again. A leg cut short at 1 s by a moved objective also
      // restarts it when the next leg is queued, putting the gun off further.
      timers.SetTimer(CVehicleAI::kMainGunTimer, 0.0f);
      CVector3 objective;
      member->GetMicroObjective(objective);
      auto motion = std::make_unique<CVehicleMotionAction>(*crew, hold);
      if (motion != nullptr) motion->SetVehicleMoveTo(objective);
      queued = actions.AddAction(std::move(motion));
    }
  }
  // Tested whether or not something is queued already, so the hull gun can fire during a drive leg
  // or while the turret aims.
  if (automatic && crew->HasSwitch(CVehicleAI::kMachineGunOn) && !hold &&
      timers.GetTimer(CVehicleAI::kMachineGunTimer) > CVehicleAI::kMachineGunInterval) {
    TargetableObject* target = FreshTarget(*crew);
    if (target != nullptr && !target->IsInRig()) {
      timers.SetTimer(CVehicleAI::kBurstTimer, 0.0f);
      auto gun = std::make_unique<CVehicleMachineGunFireAction>(*crew, target);
      // Beside the action queued above, or on its own.
      const bool added = queued ? actions.AddLinkedAction(std::move(gun)) : actions.AddAction(std::move(gun));
      // A refused burst does not undo the action queued before it.
      queued = queued || added;
    }
  }
  return queued;
}
