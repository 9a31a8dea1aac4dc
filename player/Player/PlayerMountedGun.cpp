// Mounting and leaving a mounted gun. The player's state machine records the point
// whose mount prompt the player took; the point's mount then calls AttachToMMG, which
// stands the player behind the gun, gives him a first-person model of it with a full
// belt, locks his turn range to the point's and switches the view; DetachFromMMG puts
// all of it back. While mounted (flag 0x2000) movement, stance changes and weapon
// switches are refused and turning keeps the yaw and pitch shares the gun's animation
// reads. Main thread.
#include <cmath>

#include "ai/rigs/MMGPoint.h"
#include "core/MathFun.h"
#include "game/EventReceivers.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/interfaces/PlayerEvents.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/CollisionGroups.h"
#include "scene/WeaponClass.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "scriptobjects/TriggerObject.h"
#include "world/HavokBase.h"

namespace {

using kestrel::core::kDegreesToRadians;
// The pitch range on the gun: 15 degrees down to 17 up.
constexpr float kMountedPitchLow = -0.2617994f;
constexpr float kMountedPitchHigh = 0.2967060f;
// Where the player stands: behind the gun on mounting, farther back on leaving it.
constexpr float kMountedStandBack = 0.75f;
constexpr float kDismountStandBack = 1.5f;
// The ground test of mounting: from above the player to below his feet.
constexpr float kGroundTestAbove = 0.5f;
constexpr float kGroundTestBelow = 2.0f;
constexpr float kHeightBoundMargin = 0.01f;
// The test of leaving: a ray straight up from the player, meeting the world only.
constexpr float kDismountHeadroom = 0.5f;
// The gun's belt.
constexpr int kMountedRounds = 10000;
constexpr int kMountedReserve = 1;
// The view's blend onto the gun by the stance the player left.
constexpr float kBlendFromCrouch = 0.45f;
constexpr float kBlendFromProne = 0.65f;
constexpr float kBlendFromStanding = 1.0f;
// What the point hears when the player is torn off the gun.
constexpr uint32_t kPointPlayerDeath = ScriptMessage::kPlayerDeath;

// The matrix moved back along its own front.
void MoveBack(CMatrix& matrix, float distance) { matrix.SetPos(matrix.GetPos() - matrix.GetFront() * distance); }

}  // namespace

bool Player::CanAttachToMMG() const {
  if (m_dying || m_stanceChangeTimer > 0.0f || IsEnabled(kMountedGunFlag)) return false;
  return m_inventory.GetCurrent() == nullptr || m_inventory.GetCurrent()->GetWeaponTypeCrc() != WeaponClass::kMountedMachineGun;
}

bool Player::CanDetachFromMMG() const {
  return m_mmgModel != nullptr && m_mmgModel->HasStateFlag(PlayerWeaponObject::kIdleFlag);
}

// The standing point: under the gun at the player's height, on the ground found below
// when the player is not standing on any, and within the point's height bounds.
CVector3 Player::MountedStandingPoint(const CMatrix& gun, float upper, float lower) const {
  const CVector3 position = GetPosition();
  CVector3 point(gun.GetPos().x, gun.GetPos().y, position.z);
  if (!IsEnabled(kSupportedFlag | kProbeSupportFlag)) {
    CVector3 ground;
    if (!m_view.HasLineOfSight(position + CVector3(0.0f, 0.0f, kGroundTestAbove),
                        position - CVector3(0.0f, 0.0f, kGroundTestBelow), &ground)) {
      point.z = ground.z;
    }
  }
  const float gunZ = gun.GetPos().z;
  const bool above = point.z > gunZ + upper - kHeightBoundMargin;
  const bool below = point.z < gunZ + lower + kHeightBoundMargin;
  if (above && below) {
    point.z = gunZ;
  } else if (above) {
    point.z = gunZ + upper - kHeightBoundMargin;
  } else if (below) {
    point.z = gunZ + lower + kHeightBoundMargin;
  }
  return point;
}

void Player::AttachToMMG(uint32_t weaponDefinition, const CMatrix& gunMatrix, float upperOffset, float lowerOffset) {
  if (!CanAttachToMMG()) return;
  CMatrix placement = gunMatrix;
  placement.SetPos(MountedStandingPoint(gunMatrix, upperOffset, lowerOffset));
  m_mmgMatrix = placement;
  m_mmgAttachValues[0] = upperOffset;
  m_mmgAttachValues[1] = lowerOffset;
  MoveBack(placement, kMountedStandBack);
  SceneNode::SetTMLocalToWorld(placement);
  PlayerTeleported();
  const bool wasCrouched = IsEnabled(kCrouchedFlag);
  const bool wasProne = IsEnabled(kProneFlag);
  ChangeStance(kStanceStanding, kStanceNoTest);
  Enable(kMountedGunFlag);
  m_movement.StopSprinting();
  CreateMountedGunModel(weaponDefinition);
  m_preMountWeapon = m_inventory.GetCurrent();
  m_savedPitch = m_pitch;
  m_savedYaw = m_yaw;
  m_savedPitchLimit = {m_pitchLimitOn, m_pitchLimitLow, m_pitchLimitHigh};
  m_savedYawLimit = {m_yawLimitOn, m_yawLimitLow, m_yawLimitHigh};
  m_pitch = 0.0f;
  m_yaw = 0.0f;
  SetTurnLimitX(kMountedPitchLow, kMountedPitchHigh);
  if (m_mmgPoint != nullptr) {
    m_mmgTurnRange[0] = -m_mmgPoint->GetHorizontalLimit(false) * kDegreesToRadians;
    m_mmgTurnRange[1] = m_mmgPoint->GetHorizontalLimit(true) * kDegreesToRadians;
    SetTurnLimitZ(m_mmgTurnRange[0], m_mmgTurnRange[1]);
  }
  SetMMGControllerValues(0.0f, 0.0f);
  if (m_view.GetMode() != kViewMountedGun) {
    SetViewMode(kViewMountedGun, true);
    m_view.SetBlendDuration(wasCrouched ? kBlendFromCrouch : wasProne ? kBlendFromProne : kBlendFromStanding);
  }
  TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventSwitchWeapon), m_mmgModel.get());
}

// The gun's first-person model, bound to the definition as every weapon model is (the
// in-world weapon of the player definition, else of the enemy weapon of that name),
// with a full belt and its sights raised. It stays outside the inventory.
void Player::CreateMountedGunModel(uint32_t weaponDefinition) {
  m_mmgModel.reset();
  auto* model = new PlayerWeaponObject(weaponDefinition, 0, 0.0f);
  if (model == nullptr) return;
  m_mmgModel.reset(model);
  model->InitProperties(weaponDefinition);
  model->Init(weaponDefinition, kMountedRounds, this);
  model->SetClipSize(kMountedRounds);
  model->SetAmmo(kMountedRounds, kMountedReserve);
  model->SetIronSights(true);
  SetAvatarWeapon(model->GetWeapon());
}

CWeapon* Player::GetMountedWeapon() const { return m_mmgModel != nullptr ? m_mmgModel->GetWeapon() : nullptr; }

void Player::ForgetMountedGun() {
  Disable(kMountedGunFlag);
  m_mmgModel.reset();
  m_preMountWeapon = nullptr;
  m_mmgPoint = nullptr;
}

PlayerWeaponObject* Player::RetireMountedGunModel() {
  PlayerWeaponObject* gun = m_mmgModel.release();
  // Its script may be the one telling the player the hands are free: the model goes
  // with the frame's destructions, not now.
  if (gun != nullptr) gun->MarkForDestruction(0);
  return gun;
}

void Player::DetachFromMMG(bool force) {
  if (m_mmgPoint == nullptr || m_mmgModel == nullptr) return;
  if (!force && !CanDetachFromMMG()) return;
  CMatrix placement(true);
  if (const TriggerObject* trigger = m_mmgPoint->GetTrigger()) trigger->GetMatrix(placement);
  placement.SetPos(CVector3(placement.GetPos().x, placement.GetPos().y, GetPosition().z));
  MoveBack(placement, kDismountStandBack);
  // Something within half a unit above the feet (a step) takes the player onto it.
  float fraction = 1.0f;
  const CVector3 start = placement.GetPos();
  if (Physics::CastRay(start, start + CVector3(0.0f, 0.0f, kDismountHeadroom), fraction, CLSN_ID_ENVIRONMENT_ONLY)) {
    placement.SetPos(CVector3(start.x, start.y, start.z + kDismountHeadroom * fraction));
  }
  SceneNode::SetTMLocalToWorld(placement);
  PlayerTeleported();
  m_pitch = m_savedPitch;
  m_yaw = m_savedYaw;
  m_pitchLimitOn = m_savedPitchLimit.on;
  m_pitchLimitLow = m_savedPitchLimit.low;
  m_pitchLimitHigh = m_savedPitchLimit.high;
  m_yawLimitOn = m_savedYawLimit.on;
  m_yawLimitLow = m_savedYawLimit.low;
  m_yawLimitHigh = m_savedYawLimit.high;
  SetMMGControllerValues(0.0f, 0.0f);
  Disable(kMountedGunFlag);
  PlayerWeaponObject* back = m_preMountWeapon;
  if (!force) {
    TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventSwitchWeapon), back);
  } else {
    // Torn off the gun (killed on it), he stops looking through it here: no switch
    // runs to leave aiming and the gun's script is not lowered.
    m_aiming.Leave();
    m_mmgModel->SetEquipped(false);
    m_mmgModel->ClearStateFlags(PlayerWeaponObject::kReadyFlag);
    if (CWeapon* weapon = m_mmgModel->GetWeapon()) weapon->StopFiring();
    m_mmgModel->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
    SimpleEvent torn(kPointPlayerDeath);
    m_mmgPoint->HandleEventOrMessage(torn);
    m_inventory.SetCurrent(back);
    if (back != nullptr) {
      back->SetEquipped(true);
      back->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
      if (PlayerArms* arms = GetArms()) arms->SetScript(back->GetScriptObject());
    }
  }
  m_mmgPoint = nullptr;
  if (m_view.GetMode() != kViewFirstPerson) SetViewMode(kViewFirstPerson, true);
}
