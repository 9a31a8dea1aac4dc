/*
 * Small helpers that hold no state of their own: some look rigs up (on the ridden object, along a
 * row, where the soldier stands), the others change the soldier's weapon, request or action queue.
 * A lookup that finds nothing gives null, and FirstRigOfType, FirstFreeFromEnd and QueueStep
 * accept that null, so their calls can be chained without tests between them. Apart from
 * RigsHeRides, the functions that take a soldier use him untested, so the caller must pass a real
 * one.
 */
#include "ai/tactics/PassengerSteps.h"

#include <memory>

#include "ai/agent/AIActionList.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/agent/SoldierAI.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/IRigCollection.h"
#include "objects/CSoldierObject.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"

namespace AI::Creative::PassengerSteps {

using RuntimeRig::IRigCollection;
using RuntimeRig::IRigInstance;

const IRigCollection* RigsHeRides(SoldierAI* soldier) {
  const SceneNode* body = soldier != nullptr ? soldier->GetGameObject() : nullptr;
  const SceneNode* parent = body != nullptr ? body->GetParent() : nullptr;
  if (parent == nullptr || parent == &CScene::g_scene.GetRoot()) return nullptr;
  return parent->GetRigCollection();
}

IRigInstance* FirstRigOfType(const IRigCollection* rigs, uint32_t type, bool freeOnly) {
  if (rigs == nullptr) return nullptr;
  for (IRigInstance* rig = rigs->GetFirstRig(); rig != nullptr; rig = rigs->GetNextRig(rig)) {
    if (rig->GetType() == type && (!freeOnly || rig->GetLockedBy() == nullptr)) return rig;
  }
  return nullptr;
}

IRigInstance* FirstFreeFromEnd(IRigInstance* row, IRigInstance::Neighbor end, IRigInstance::Neighbor back) {
  if (row == nullptr) return nullptr;
  int steps = 0;
  while (IRigInstance* next = row->GetNeighbor(end)) {
    // One count bounds both walks. 64 links out to the end pass and the 65th gives null; after a
    // full 64, the way back still has 64 steps before the limit of 128.
    if (++steps > kMaxRowLength) return nullptr;
    row = next;
  }
  while (row != nullptr && row->GetLockedBy() != nullptr) {
    if (++steps > 2 * kMaxRowLength) return nullptr;
    row = row->GetNeighbor(back);
  }
  return row;
}

void HideWeapon(SoldierAI* soldier, bool hide) {
  SceneNode* node = soldier->GetGameObject();
  if (CSoldierObject* body = node != nullptr ? SceneNodeCast<CSoldierObject>(node) : nullptr) body->HideWeapon(hide);
}

void WriteRequest(SoldierAI* soldier, uint32_t tactic, uint32_t state) {
  soldier->SetRequestWord(0, tactic);
  soldier->SetRequestWord(1, state);
  soldier->SetRequestByte(0);
}

bool QueueStep(SoldierAI* soldier, IRigInstance* rig, uint32_t step, uint32_t package) {
  if (rig == nullptr) return false;
  auto action = std::make_unique<CStationaryAction>();
  if (action == nullptr) return false;
  action->SetAction(soldier, rig, step, package);
  return soldier->Actions().AddAction(std::move(action));
}

IRigInstance* RigWhereHeStands(SoldierAI* soldier, uint32_t step) {
  SceneNode* body = soldier->GetGameObject();
  IRigInstance* rig =
      body != nullptr ? soldier->GetRigController().GetFixedFireRigAtDestination(body->GetTMLocalToWorld()) : nullptr;
  // The rig is returned even when the step was refused by the queue, so a result that is not null
  // proves only the rig.
  if (rig != nullptr && step != 0) QueueStep(soldier, rig, step, rig->GetAnimPackage(0));
  return rig;
}

}  // namespace AI::Creative::PassengerSteps
