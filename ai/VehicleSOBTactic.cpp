/*
 * Seats a soldier in a free seat of the vehicle his body is attached to, keeps his ride step
 * queued, and takes him off again when ordered. Eval drives it: each call handles the state found
 * in the soldier's request words, with the tactic's key in word 0 and the state in word 1.
 * Progress is thus kept with the soldier, not in the tactic object. Eval never writes
 * kDismountOrdered itself; it only answers to it.
 */
#include "ai/VehicleSOBTactic.h"

#include <memory>
#include <new>

#include "ai/AIActionList.h"
#include "ai/CStationaryAction.h"
#include "ai/IRigCollection.h"
#include "ai/IRigInstance.h"
#include "ai/SoldierAI.h"
#include "objects/CSoldierObject.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"

namespace AI::Creative {

using RuntimeRig::IRigCollection;
using RuntimeRig::IRigInstance;

namespace {

static_assert(VehicleSOBTactic::kRegistryKey == 0x43B080F4u);

alignas(VehicleSOBTactic) unsigned char s_storage[sizeof(VehicleSOBTactic)];
VehicleSOBTactic* s_instance = nullptr;

// A seat row longer than this is taken as broken (a loop of neighbour links).
constexpr int kMaxSeatsInRow = 64;

void HideWeapon(SoldierAI* soldier) {
  SceneNode* node = soldier->GetGameObject();
  if (CSoldierObject* body = node != nullptr ? SceneNodeCast<CSoldierObject>(node) : nullptr) body->HideWeapon(true);
}

void WriteRequest(SoldierAI* soldier, uint32_t state) {
  soldier->SetRequestWord(0, VehicleSOBTactic::kRegistryKey);
  soldier->SetRequestWord(1, state);
  soldier->SetRequestByte(0);
}

}  // namespace

VehicleSOBTactic* VehicleSOBTactic::GetInstance() {
  if (s_instance == nullptr) s_instance = new (s_storage) VehicleSOBTactic();
  return s_instance;
}

bool VehicleSOBTactic::SelectRig(SoldierAI* soldier, IRigInstance*& seat) {
  seat = nullptr;
  const SceneNode* body = soldier != nullptr ? soldier->GetGameObject() : nullptr;
  const SceneNode* parent = body != nullptr ? body->GetParent() : nullptr;
  // A body directly under the scene root rides on nothing, so there are no seats to look for.
  if (parent == nullptr || parent == &CScene::g_scene.GetRoot()) return false;
  const IRigCollection* rigs = parent->GetRigCollection();
  if (rigs == nullptr) return false;
  IRigInstance* row = nullptr;
  for (IRigInstance* rig = rigs->GetFirstRig(); rig != nullptr && row == nullptr; rig = rigs->GetNextRig(rig)) {
    if (rig->GetType() == kSeatRigType) row = rig;
  }
  if (row == nullptr) return false;
  // Goes to the right end of the row first, then back left past locked seats, so the rightmost
  // free seat wins: in a row A, B, C with C locked, the walk reaches C and settles on B. A full
  // row runs off the left end and leaves row null.
  int steps = 0;
  while (IRigInstance* behind = row->GetNeighbor(IRigInstance::kRightNeighbor)) {
    if (++steps > kMaxSeatsInRow) return false;
    row = behind;
  }
  while (row != nullptr && row->GetLockedBy() != nullptr) {
    // steps still holds the rightward count, so both walks together may take at most 128 links
    // before the row is given up.
    if (++steps > 2 * kMaxSeatsInRow) return false;
    row = row->GetNeighbor(IRigInstance::kLeftNeighbor);
  }
  seat = row;
  return seat != nullptr;
}

bool VehicleSOBTactic::QueueStep(SoldierAI* soldier, IRigInstance* seat, uint32_t step) {
  auto action = std::make_unique<CStationaryAction>();
  if (action == nullptr) return false;
  action->SetAction(soldier, seat, step, kSeatRigType);
  return soldier->Actions().AddAction(std::move(action));
}

bool VehicleSOBTactic::IsInterruptible(SoldierAI* soldier) {
  if (soldier == nullptr || soldier->GetRequestWord(0) != kRegistryKey) return true;
  return soldier->GetRequestWord(1) == kDone;
}

bool VehicleSOBTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  const uint32_t tactic = soldier->GetRequestWord(0);
  const uint32_t state = soldier->GetRequestWord(1);
  // Word 0 must be free or already this tactic's. A finished ride is refused too, so the soldier
  // is not seated again while his words still read kDone.
  if ((tactic != 0 && tactic != kRegistryKey) || (tactic == kRegistryKey && state == kDone)) return false;
  auto& rigs = soldier->GetRigController();
  IRigInstance* seat = rigs.GetRig();
  if (seat == nullptr) {
    if (!SelectRig(soldier, seat)) return false;
    rigs.ActionSetRig(seat, true);
    QueueStep(soldier, seat, kRideStep);
    WriteRequest(soldier, kRiding);
    HideWeapon(soldier);
    return true;
  }
  if (tactic != kRegistryKey) return true;
  switch (state) {
    case kRiding:
      QueueStep(soldier, seat, kRideStep);
      break;
    case kDismountOrdered:
      // Off the vehicle first, so that the step down plays where he is in the world.
      if (SceneNode* body = soldier->GetGameObject()) body->Detach();
      QueueStep(soldier, seat, kDismountStep);
      WriteRequest(soldier, kDismounting);
      break;
    case kDismounting: {
      SceneNode* body = soldier->GetGameObject();
      IRigInstance* stand = body != nullptr ? rigs.GetFixedFireRigAtDestination(body->GetTMLocalToWorld()) : nullptr;
      if (stand != nullptr) {
        auto action = std::make_unique<CStationaryAction>();
        if (action != nullptr) {
          action->SetAction(soldier, stand, kStandStep, stand->GetAnimPackage(0));
          soldier->Actions().AddAction(std::move(action));
        }
      }
      // The state ends here whether or not a stand was found or its step queued; while the words
      // stay so, Eval answers false and IsInterruptible true.
      WriteRequest(soldier, kDone);
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace AI::Creative
