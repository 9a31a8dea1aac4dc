// What a first-person weapon model shows of a shot and where its shots leave: the
// fire point each frame, the muzzle flash, particles and light while the weapon's
// flash lasts, and the shells and clips its script events queued, thrown out of the
// ejection port.
#include <cmath>

#include "core/CMatrix.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "effects/CPSManager.h"
#include "effects/IParticleSystem.h"
#include "objects/CStaticObject.h"
#include "objects/CThrownObject.h"
#include "objects/CWeapon.h"
#include "objects/SpecialThrownObjects.h"
#include "player/weapon/IWeaponHolder.h"
#include "scene/IAvatarContext.h"
#include "player/body/PlayerArms.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CAnimLight.h"
#include "render/CAnimLightManager.h"
#include "render/CCamera.h"
#include "render/CRigidRenderNode.h"
#include "scene/CollisionGroups.h"
#include "scene/WeaponClass.h"

namespace {

using kestrel::core::kHalfPi;
constexpr float kClipAngleScale = 0.75f;
// An ejected clip spins at this rate (radians a second) about an axis mostly along its
// x axis: x drawn in this range, y 0, z in the next.
constexpr float kClipSpinRate = 35.0f;
constexpr float kClipSpinAxisMinX = 0.8f;
constexpr float kClipSpinAxisMaxX = 1.0f;
constexpr float kClipSpinAxisMaxZ = 0.2f;
// A clip leaves at this velocity (units a frame, in the model's frame).
constexpr float kClipVelocity[3] = {0.005f, -0.008f, 0.018f};
// Shells of this weapon type tumble within narrower angles.
constexpr uint32_t kNarrowTumbleType = 0xF45E50D5;
constexpr float kNarrowTumbleX = 1.2566f;
constexpr float kNarrowTumbleY = 0.31416f;
// The muzzle light sits this far above and ahead of the muzzle joint.
constexpr float kMuzzleLightOffset = 0.1f;
// A mounted gun's shots leave this far behind its fire point, along the barrel.
constexpr float kMagicScaleFirepoint = 1.0f;

// The matrix turned about its own x, then y, then z axis by the negated angles.
void TurnBy(CMatrix& matrix, float x, float y, float z) {
  matrix.RotateAroundAxis(CVector3(1.0f, 0.0f, 0.0f), -x);
  matrix.RotateAroundAxis(CVector3(0.0f, 1.0f, 0.0f), -y);
  matrix.RotateAroundAxis(CVector3(0.0f, 0.0f, 1.0f), -z);
}

}  // namespace

bool PlayerWeaponObject::GetBulletEmitterMatrix() {
  const ORVO::Character::Skeleton& skeleton = GetPoseSkeleton();
  m_firePointJoint = skeleton.FindJoint(kFirePointJoint);
  if (m_firePointJoint < 0) m_firePointJoint = skeleton.FindJoint(kMuzzleJoint);
  if (m_firePointJoint < 0) {
    m_stateFlags &= ~kFirePointFlag;
    return false;
  }
  m_stateFlags |= kFirePointFlag;
  return true;
}

void PlayerWeaponObject::AimAlongView() { UpdateFireOrigin(); }

// Shots leave from the view, towards the cross-hair (or along the view's centre), and
// the tracer starts at the fire-point joint. A mounted gun shoots along its barrel
// from 1.0 behind the joint, and its joint's barrel (second), right (first) and up
// (third) axes become the player's fire axes. Without a fire point the shots go along
// the view.
void PlayerWeaponObject::UpdateFireOrigin() {
  CWeapon* weapon = m_weapon.Get();
  const IAvatarContext* player = GetOwningAvatar();
  const CCamera* camera = player != nullptr ? player->GetCamera() : nullptr;
  if (weapon == nullptr || camera == nullptr) return;
  const CMatrix& view = camera->GetTMLocalToWorld();
  CVector3 forward = view.GetFront();
  const bool mountedGun = weapon->GetProperties().weaponClass == WeaponClass::kMountedMachineGun;
  const CMatrix* joint = GetBulletEmitterMatrix() ? GetPoseSkeleton().GetMatrix(m_firePointJoint) : nullptr;
  if (joint != nullptr) {
    CMatrix firePoint;
    firePoint.Multiply(*joint, GetTMLocalToWorld());
    if (mountedGun) {
      CVector3 barrel = firePoint.GetFront();
      if (IWeaponHolder* owner = SceneNodeCast<IWeaponHolder>(m_owner)) {
        owner->SetFireAxes(barrel, firePoint.GetRight(), firePoint.GetUp());
      }
      weapon->SetMuzzlePosition(firePoint.GetPos() - barrel * kMagicScaleFirepoint);
      m_extension.AdjustFireDirectionForRevolutionAiming(barrel);
      weapon->SetFiringDirection(PlayerWeaponObjectExtension::Normalised(barrel));
      return;
    }
    weapon->SetPlayerTracerEmitterPos(firePoint.GetPos());
    weapon->SetMuzzlePosition(view.GetPos());
    m_extension.AdjustFireDirectionForRevolutionAiming(forward);
    weapon->SetFiringDirection(PlayerWeaponObjectExtension::Normalised(forward));
    return;
  }
  weapon->SetMuzzlePosition(view.GetPos());
  weapon->SetFiringDirection(forward);
}

void PlayerWeaponObject::UpdateMuzzleFlash() {
  if (IsOwnerAimingThroughScope() || !HasStateFlag(kFirePointFlag)) return;
  CWeapon* weapon = m_weapon.Get();
  CStaticObject* flash = m_muzzleFlash.Get();
  const bool shooting = weapon != nullptr && (weapon->GetFlagsA() & CWeapon::kMuzzleFlashActive) != 0;
  if (!shooting) {
    if (flash != nullptr) flash->StaticObjectSetDrawEnabled(false);
    m_flashFrameCounter = 0;
    return;
  }
  if (m_flashFrameCounter == 0) StartMuzzleEffects();
  ++m_flashFrameCounter;
  if (flash == nullptr) return;
  CMatrix muzzle;
  if (GetAttachPointMatrix(kMuzzleJoint, muzzle)) flash->SetTMLocalToParent(muzzle);
  flash->StaticObjectSetDrawEnabled(true);
  const IAvatarContext* player = GetOwningAvatar();
  weapon->ApplyViewOffsetForMuzzleFlash(flash, player);
  if (CRigidRenderNode* node = flash->GetRenderNode(); node != nullptr && player != nullptr) {
    node->m_playerFilterOn = 1;
    node->m_playerFilterMode = 1;
    node->m_playerId = static_cast<uint8_t>(player->GetPlayerIndex());
  }
}

// The first frame of a flash: the particle systems (the first at the muzzle, a second
// at the ejection port turned a quarter turn) and the light.
void PlayerWeaponObject::StartMuzzleEffects() {
  for (int i = 0; i < m_muzzleParticleCount && i < 2 && m_muzzleParticles != nullptr; ++i) {
    if (IParticleSystem* system = CPSManager::Create(m_muzzleParticles[i], true)) PlaceMuzzleParticle(*system, i);
  }
  const CMatrix* joint = GetPoseSkeleton().GetMatrix(GetPoseSkeleton().FindJoint(kMuzzleJoint));
  if (m_muzzleLightId == 0 || joint == nullptr) return;
  m_muzzleLightMatrix = *joint;
  m_muzzleLightMatrix.PreTranslate(CVector3(0.0f, kMuzzleLightOffset, kMuzzleLightOffset));
  CAnimLight* light = m_muzzleLight.Get();
  if (light != nullptr) {
    light->GenerateFromDef();
  } else {
    CMatrix world;
    world.Multiply(m_muzzleLightMatrix, GetTMLocalToWorld());
    light = CAnimLightManager::GetSingleton().CreateAnimLight(m_muzzleLightId, world);
    m_muzzleLight.Set(light);
  }
  if (light == nullptr) return;
  light->Attach(*this, InheritFromParent::All, m_muzzleLightMatrix);
}

// The first system at the muzzle, a later one at the ejection port turned a quarter
// turn about its z axis; only the owner player sees it, in the card bin.
void PlayerWeaponObject::PlaceMuzzleParticle(IParticleSystem& system, int index) {
  CMatrix point;
  if (!GetAttachPointMatrix(index == 0 ? kMuzzleJoint : kEjectionPort, point)) point = CMatrix(true);
  if (index > 0) point.RotateAroundAxis(CVector3(0.0f, 0.0f, 1.0f), -kHalfPi);
  CMatrix world;
  world.Multiply(point, GetTMLocalToWorld());
  system.SetTMLocalToWorld(world);
  if (const IAvatarContext* player = GetOwningAvatar()) system.RestrictToPlayerView(player->GetPlayerIndex());
  system.SetRenderBins(PlayerArms::kWeaponCardBin, PlayerArms::kWeaponCardBin);
}

void PlayerWeaponObject::EjectQueuedShells() {
  for (QueuedShell& entry : m_shellQueue) {
    if (entry.objectType == 0) continue;
    CreateEjectedShell(entry.kind, entry.objectType);
    entry.objectType = 0;
  }
}

// Random numbers are drawn in this order: the turn of a shell (x, y, z) or the spin
// axis of a clip (x, z), then the velocity (x, y, z for a shell) and its turn (x, y,
// z).
void PlayerWeaponObject::CreateEjectedShell(uint32_t kind, int32_t objectType) {
  CThrownObject* shell = CreateSpecialThrownObject(nullptr, static_cast<uint32_t>(objectType));
  if (shell == nullptr || shell->GetRenderNode() == nullptr) return;
  const bool clip = kind == kQueuedClip;
  CMatrix turn(true);
  if (clip) {
    const float x = MathFunRandomReal(kClipSpinAxisMinX, kClipSpinAxisMaxX);
    const float z = MathFunRandomReal(0.0f, kClipSpinAxisMaxZ);
    shell->SetSpin(CVector3(x, 0.0f, z), kClipSpinRate);
  } else {
    if (m_weaponTypeCrc == kNarrowTumbleType) {
      TurnBy(turn, MathFunRandomReal(-kNarrowTumbleX, kNarrowTumbleX), MathFunRandomReal(-kNarrowTumbleY, kNarrowTumbleY),
             MathFunRandomReal(-kNarrowTumbleX, kNarrowTumbleX));
    } else {
      TurnBy(turn, MathFunRandomReal(-kHalfPi, kHalfPi), MathFunRandomReal(-kHalfPi, kHalfPi),
             MathFunRandomReal(-kHalfPi, kHalfPi));
    }
  }
  CMatrix port;
  if (GetAttachPointMatrix(kEjectionPort, port)) turn.SetPos(port.GetPos());
  CMatrix world;
  world.Multiply(turn, GetTMLocalToWorld());
  shell->SetTMLocalToWorld(world);
  shell->SetCollisionId(CLSN_ID_NONE);

  CVector3 velocity;
  CMatrix spin(true);
  if (clip) {
    velocity = CVector3(kClipVelocity[0], kClipVelocity[1], kClipVelocity[2]) * kTicksPerSecond;
    const float x = MathFunRandomReal(kClipAngleScale * m_ejectAngleMin.x, kClipAngleScale * m_ejectAngleMax.x);
    const float y = MathFunRandomReal(kClipAngleScale * m_ejectAngleMin.y, kClipAngleScale * m_ejectAngleMax.y);
    const float z = MathFunRandomReal(kClipAngleScale * m_ejectAngleMin.z, kClipAngleScale * m_ejectAngleMax.z);
    TurnBy(spin, x, y, z);
  } else {
    velocity.x = MathFunRandomReal(m_ejectVelocityMin.x, m_ejectVelocityMax.x);
    velocity.y = MathFunRandomReal(m_ejectVelocityMin.y, m_ejectVelocityMax.y);
    velocity.z = MathFunRandomReal(m_ejectVelocityMin.z, m_ejectVelocityMax.z);
    velocity = velocity * kTicksPerSecond;
    const float x = MathFunRandomReal(m_ejectAngleMin.x, m_ejectAngleMax.x);
    const float y = MathFunRandomReal(m_ejectAngleMin.y, m_ejectAngleMax.y);
    const float z = MathFunRandomReal(m_ejectAngleMin.z, m_ejectAngleMax.z);
    TurnBy(spin, x, y, z);
  }
  velocity = spin.TransformVector(velocity);
  velocity = GetTMLocalToWorld().TransformVector(velocity);
  if (m_owner != nullptr) velocity = velocity + m_owner->GetWorldLinearVelocity();
  shell->SetVelocity(velocity);
  const IAvatarContext* player = GetOwningAvatar();
  if (m_weapon.Get() != nullptr && player != nullptr) {
    CRigidRenderNode* node = shell->GetRenderNode();
    node->m_playerFilterOn = 1;
    node->m_playerFilterMode = 1;
    node->m_playerId = static_cast<uint8_t>(player->GetPlayerIndex());
  }
}
