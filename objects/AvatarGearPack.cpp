#include "objects/AvatarGearPack.h"

#include "core/CMatrix.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "objects/DumpObjects.h"
#include "scene/CollisionGroups.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "world/HavokBase.h"

namespace {

// How far up or down the ground is looked for.
constexpr float kGroundReach = 2.0f;
// The pickup sits this far above the ground.
constexpr float kAboveGround = 0.1f;
// Dropped weapons are pickups of this powerup type.
constexpr int32_t kWeaponPickup = 4;
// 30 seconds, in frames of 1/59.94 s.
constexpr float kLyingFrames = 1798.2f;

}  // namespace

CStaticObject* DropGearPack(IAvatarContext& avatar) {
  SceneNode* node = avatar.GetAvatarNode();
  if (node == nullptr) return nullptr;
  CVector3 position = node->GetPosition();
  if (!Physics::SnapPositionToEnvironment(position, kGroundReach, CLSN_ID_ENVIRONMENT_ONLY)) return nullptr;
  position.z += kAboveGround;
  CMatrix matrix(true);
  matrix.SetPos(position);
  const CWeapon* weapon = avatar.GetPrimaryWeapon();
  if (weapon == nullptr || weapon->GetWeaponId() == 0) return nullptr;
  CStaticObject* pickup = CreateDumpObject(matrix, weapon->GetWeaponId(), false, true, nullptr, 0, kWeaponPickup,
                                           false, nullptr, true, -1);
  if (pickup != nullptr) pickup->SetSelfDestructCountdown(kLyingFrames);
  return pickup;
}
