/*
 * Runs a passenger's ride as a small state machine kept in the soldier's request words: word 0
 * names the tactic, word 1 holds the state. Eval seats him and starts the ride, repeats the ride
 * step until the state changes, then takes him through dismounting to done, one state for each
 * call. The rig steps themselves are left to PassengerSteps.
 */
#include "ai/tactics/VehicleSOBTactic.h"

#include <new>

#include "ai/agent/AIActionList.h"
#include "ai/agent/SoldierAI.h"
#include "ai/nav/IRigInstance.h"
#include "ai/tactics/PassengerSteps.h"
#include "scene/SceneNode.h"

namespace AI::Creative {

using RuntimeRig::IRigCollection;
using RuntimeRig::IRigInstance;

namespace {

// Pins the hashed name to its number: renaming the tactic or changing the hash stops the build
// instead of silently changing the key that request word 0 is compared with.
static_assert(VehicleSOBTactic::kRegistryKey == 0x43B080F4u);

void WriteRequest(SoldierAI* soldier, uint32_t state) {
  PassengerSteps::WriteRequest(soldier, VehicleSOBTactic::kRegistryKey, state);
}

}  // namespace

VehicleSOBTactic* VehicleSOBTactic::GetInstance() {
  alignas(VehicleSOBTactic) static unsigned char storage[sizeof(VehicleSOBTactic)];
  static VehicleSOBTactic* instance = nullptr;
  if (instance == nullptr) instance = new (storage) VehicleSOBTactic();
  return instance;
}

bool VehicleSOBTactic::SelectRig(SoldierAI* soldier, IRigInstance*& seat) {
  seat = nullptr;
  // Only the first rig of the seat type is looked up; the rest of the row is reached through its
  // neighbour links.
  IRigInstance* row = PassengerSteps::FirstRigOfType(PassengerSteps::RigsHeRides(soldier), kSeatRigType, false);
  // From the back of the row (its right end) forward.
  seat = PassengerSteps::FirstFreeFromEnd(row, IRigInstance::kRightNeighbor, IRigInstance::kLeftNeighbor);
  return seat != nullptr;
}

bool VehicleSOBTactic::QueueStep(SoldierAI* soldier, IRigInstance* seat, uint32_t step) {
  return PassengerSteps::QueueStep(soldier, seat, step, kSeatRigType);
}

bool VehicleSOBTactic::IsInterruptible(SoldierAI* soldier) {
  // A request that belongs to another tactic, or none at all, puts no hold on him here.
  if (soldier == nullptr || soldier->GetRequestWord(0) != kRegistryKey) return true;
  return soldier->GetRequestWord(1) == kDone;
}

bool VehicleSOBTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  const uint32_t tactic = soldier->GetRequestWord(0);
  const uint32_t state = soldier->GetRequestWord(1);
  // Word 0 must be empty or carry this key. Another tactic's request is left untouched, and a
  // finished ride is not started again while its request stands.
  if ((tactic != 0 && tactic != kRegistryKey) || (tactic == kRegistryKey && state == kDone)) return false;
  auto& rigs = soldier->GetRigController();
  IRigInstance* seat = rigs.GetRig();
  // Having no rig means he is not seated yet. Seat, first ride step and request are all set in
  // this one call, so the next Eval finds a rig and goes by the state.
  if (seat == nullptr) {
    if (!SelectRig(soldier, seat)) return false;
    rigs.ActionSetRig(seat, true);
    QueueStep(soldier, seat, kRideStep);
    WriteRequest(soldier, kRiding);
    PassengerSteps::HideWeapon(soldier, true);
    return true;
  }
  // He already holds a rig, but no request of this tactic stands, so the soldier is claimed
  // without a step being queued or a state written.
  if (tactic != kRegistryKey) return true;
  switch (state) {
    case kRiding:
      // The state stays as it is, so each further call queues the ride step again until something
      // else writes a new state.
      QueueStep(soldier, seat, kRideStep);
      break;
    case kDismountOrdered:
      // Off the vehicle first, so that the step down plays where he is in the world.
      if (SceneNode* body = soldier->GetGameObject()) body->Detach();
      QueueStep(soldier, seat, kDismountStep);
      WriteRequest(soldier, kDismounting);
      break;
    case kDismounting:
      // Reached on the Eval after the dismount step was queued. Marking the request done makes
      // later calls decline and lets IsInterruptible answer true.
      PassengerSteps::RigWhereHeStands(soldier, kStandStep);
      WriteRequest(soldier, kDone);
      break;
    // kWaiting ends up here: the soldier stays claimed, but nothing is queued.
    default:
      break;
  }
  return true;
}

}  // namespace AI::Creative
