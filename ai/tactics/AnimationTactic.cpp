/*
 * Plays script-named animations on a soldier attached to another object. Eval works in two phases:
 * without a rig it looks one up through SearchRig, takes and locks it; with a rig it turns the
 * animation in request word 1 into a CCinematicAction. The request words are the only record of
 * what has been played.
 */
#include "ai/tactics/AnimationTactic.h"

#include <memory>
#include <new>

#include "ai/agent/AIActionList.h"
#include "ai/agent/SoldierAI.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/IRigCollection.h"
#include "ai/tactics/CCinematicAction.h"
#include "objects/CSoldierObject.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"

namespace AI::Creative {

using RuntimeRig::IRigCollection;
using RuntimeRig::IRigInstance;

namespace {

static_assert(AnimationTactic::kRegistryKey == 0xB9D676B0u);

}  // namespace

AnimationTactic* AnimationTactic::GetInstance() {
  alignas(AnimationTactic) static unsigned char storage[sizeof(AnimationTactic)];
  static AnimationTactic* instance = nullptr;
  if (instance == nullptr) instance = new (storage) AnimationTactic();
  return instance;
}

// Archetype 0xFA3C5C2A gives rig type 0x8BB1045A; an archetype missing from the table is its own
// rig type.
uint32_t AnimationTactic::RigTypeOfArchetype(uint32_t archetype) {
  for (const ArchetypeRig& pair : kArchetypeRigs) {
    if (pair.archetype == archetype) return pair.rigType;
  }
  return archetype;
}

bool AnimationTactic::SearchRig(SoldierAI* soldier, IRigInstance*& rig) {
  rig = nullptr;
  const SceneNode* body = soldier != nullptr ? soldier->GetGameObject() : nullptr;
  const SceneNode* parent = body != nullptr ? body->GetParent() : nullptr;
  // A parent that is the scene root means he rides nothing.
  if (parent == nullptr || parent == &CScene::g_scene.GetRoot()) return false;
  const IRigCollection* rigs = parent->GetRigCollection();
  if (rigs == nullptr) return false;
  const uint32_t wanted = RigTypeOfArchetype(soldier->GetArchetypeId());
  for (IRigInstance* candidate = rigs->GetFirstRig(); candidate != nullptr; candidate = rigs->GetNextRig(candidate)) {
    if (candidate->GetType() != wanted) continue;
    // A locked first match ends the search; later rigs of the same type are not tried.
    if (candidate->GetLockedBy() != nullptr) return false;
    rig = candidate;
    return true;
  }
  return false;
}

bool AnimationTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  auto& rigs = soldier->GetRigController();
  if (IRigInstance* rig = rigs.GetRig()) {
    // Under another request he keeps the rig and nothing is queued.
    if (soldier->GetRequestWord(0) != kRegistryKey) return true;
    SceneNode* node = soldier->GetGameObject();
    if (CSoldierObject* body = node != nullptr ? SceneNodeCast<CSoldierObject>(node) : nullptr) body->HideWeapon(true);
    const uint32_t animation = soldier->GetRequestWord(1);
    if (animation == kPlayedMarker) return true;
    auto scene = std::make_unique<CCinematicAction>();
    if (scene == nullptr) return true;
    scene->SetAction(soldier, rig, animation, rig->GetAnimPackage(0));
    soldier->Actions().AddAction(std::move(scene));
    soldier->SetRequestWord(0, kRegistryKey);
    // Overwrites the animation's id, so the next evaluation stops at the marker check above until
    // a new id is written.
    soldier->SetRequestWord(1, kPlayedMarker);
    soldier->SetRequestByte(0);
    return true;
  }
  IRigInstance* found = nullptr;
  if (!SearchRig(soldier, found)) return false;
  rigs.ActionSetRig(found, true);
  rigs.ActionLockRig(found);
  // False even when a rig was just taken: the animation waits for an evaluation that finds him
  // holding it.
  return false;
}

}  // namespace AI::Creative
