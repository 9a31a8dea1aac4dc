/*
 * Works out whether a swing connects and, when it does, deals the damage. DoMeleeImpact tests
 * facing, then ground distance, then height, and leaves at the first failure, so the impact flag,
 * the damage and the sound belong only to a blow that lands. Facing and distance are measured from
 * the soldier himself, height from his rig.
 */
#include "ai/agent/MeleeController.h"

#include <cmath>

#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "ai/nav/IRigInstance.h"
#include "core/NameCrc.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"

namespace AI {

namespace {

// The joint whose forward axis is the way the blow goes.
constexpr uint32_t kChestJoint = NameCrc("JO_thoracic");

// The chest's forward axis in the world, unit length; the body's own front when the
// pose has no chest joint.
CVector3 ChestForward(SceneNode& body) {
  CMatrix joint(true);
  CVector3 forward = body.GetAttachPointMatrix(kChestJoint, joint)
                         ? body.GetTMLocalToWorld().TransformVector(joint.GetFront())
                         : body.GetTMLocalToWorld().GetFront();
  forward.SetLength(1.0f);
  return forward;
}

}  // namespace

void MeleeController::DoMeleeImpact(SoldierAI* soldier) {
  SceneNode* body = soldier != nullptr ? soldier->GetGameObject() : nullptr;
  TargetableObject* target = soldier != nullptr ? soldier->Targeting().GetLastComputedTarget() : nullptr;
  if (body == nullptr || target == nullptr) return;
  CVector3 ground;
  target->GetGroundLocation(ground);
  const CVector3 position = soldier->GetPosition();
  CVector3 rigPosition = position;
  if (const RuntimeRig::IRigInstance* rig = soldier->GetRigController().GetRig()) rig->GetPosition(rigPosition);
  CVector3 toTarget = ground - position;
  // A target at the soldier's own spot gives no direction to normalise, so it is not struck.
  if (toTarget.Length() <= 0.0f) return;
  toTarget.SetLength(1.0f);
  if (ChestForward(*body).Dot(toTarget) <= kFacingCosine) return;
  // A soldier 0.8 from his rig reaches 0.8 + 0.5 = 1.3, so the target must be nearer than that;
  // squares are compared (1.69).
  const float reach = kReachBeyondRig + std::sqrt(position.DistanceSquaredXY(rigPosition));
  if (position.DistanceSquaredXY(ground) >= reach * reach) return;
  if (std::fabs(ground.z - rigPosition.z) >= kHeightTolerance) return;
  CSoldierObject* soldierObject = SceneNodeCast<CSoldierObject>(body);
  CWeapon* weapon = soldierObject != nullptr ? soldierObject->GetWeaponSlot(CSoldierObject::kPrimaryWeapon) : nullptr;
  // Without a weapon the player takes 0, yet the blow still counts as landed; any other target
  // with 100 health takes 105.
  float damage = target->GetHealth() + kBeyondHealth;
  if (IsLocalPlayersTarget(target)) damage = weapon != nullptr ? weapon->GetProperties().meleeDamage : 0.0f;
  m_impacted = true;
  target->HandleMeleeHit(soldier, damage);
  if (weapon != nullptr) weapon->PlayNPCMeleeImpactSound();
}

bool MeleeController::IsLocalPlayersTarget(const TargetableObject* target) {
  SceneNode* player = CScene::g_scene.GetAvatar(0);
  return target != nullptr && player != nullptr && SceneNodeCast<TargetableObject>(player) == target;
}

}  // namespace AI
