/*
 * Answers questions about an agent's weapons and turns a decision to aim, fire, reload, throw or
 * strike into entries in his action list. The Add methods look up the animation protocols of the
 * use context, queue the animation through QueueStationary and add the action that does the work
 * beside or behind it. Weapons come from the fire controller's slots or the soldier's own, targets
 * from his targeting system. Init sets the agent the rest depends on, and Update has to run
 * regularly, because it advances the throw and crouch timers and makes the cached crouch answer
 * expire.
 */
#include "ai/agent/WeaponController.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ai/agent/AgentSoldier.h"
#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/CLocomotionAction.h"
#include "ai/agent/CMMGTrackingAction.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/agent/FireActions.h"
#include "ai/agent/SoldierAI.h"
#include "ai/rigs/MMGPoint.h"
#include "ai/rigs/RigPointEvents.h"
#include "anim/SoldierAnimationController.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "objects/BulletProperties.h"
#include "objects/CBulletFactory.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "objects/DialogueManager.h"
#include "objects/EncounterManager.h"
#include "scene/CollisionGroups.h"
#include "scene/SceneNode.h"
#include "scene/WeaponClass.h"
#include "world/HavokBase.h"

namespace {

// ProtocolsOf indexes this table by the use context, so the rows have to stay in the order of that
// enumeration.
constexpr WeaponController::ContextProtocols kContextProtocols[WeaponController::kNumUseContexts] = {
    {SoldierAnimationController::kStandingAim, 0x7F4B7DC2, 0xB7C82F60, 0x599B58C7, 0x69E1BBC7},
    {SoldierAnimationController::kCrouchingAim, 0xB83D1611, 0x0FCD71C0, 0x7B4F20D8, 0x90FB7D42},
    {0x0CC0E920, 0xE387E6D8, 0xE913B27B, 0x7E13227F, NameCrc("CROUCH-RELOAD")},
    {0xC2DEBFEC, 0x62C5C7C6, 0x7B0F22B6, 0xF0488A24, NameCrc("CROUCH-RELOAD")},
    {0x559953C0, 0xB1887CDB, 0x494009B9, 0xDB6C5DE4, NameCrc("CROUCH-RELOAD")},
    {0xC72C315D, 0x89D37491, 0xC76C5322, 0xC26738F3, NameCrc("STAND-RELOAD")},
    {0xECA15EB5, 0x6DAF6A60, 0x6996B407, 0x14FA3135, NameCrc("STAND-RELOAD")},
};
constexpr WeaponController::ContextProtocols kNoContextProtocols = {0, 0, 0, 0, 0x69E1BBC7};

struct WeaponTypeRow {
  uint32_t weaponClass;
  uint8_t properties;
};
// The first row is also the answer for a class that is not listed, so reordering the rows changes
// what unknown weapons can do.
constexpr WeaponTypeRow s_WeaponTypeProperties[] = {
    {WeaponClass::kBurstGun, 0xF0}, {WeaponClass::kSingleShotGun, 0x10}, {WeaponClass::kSecondBurstGun, 0xF0}};

const TargetableObject* CurrentTarget(const SoldierAI* agent) {
  return agent != nullptr ? agent->Targeting().GetLastComputedTarget() : nullptr;
}

int16_t ClipSizeOf(const CWeapon& weapon) { return weapon.GetProperties().clipSize; }

}  // namespace

const WeaponController::ContextProtocols& WeaponController::ProtocolsOf(WEAPON_USE_CONTEXT context) {
  return context >= 0 && context < kNumUseContexts ? kContextProtocols[context] : kNoContextProtocols;
}

uint8_t WeaponController::WeaponTypePropertiesOf(uint32_t weaponClass) {
  for (const WeaponTypeRow& row : s_WeaponTypeProperties) {
    if (row.weaponClass == weaponClass) return row.properties;
  }
  return s_WeaponTypeProperties[0].properties;
}

void WeaponController::Init(SoldierAI* agent) {
  m_pAgent = agent;
  // The agent is stored before the interval is drawn, as the draw reads the agent's archetype and
  // limits; without an archetype the interval keeps its value.
  m_fireController.Init(agent);
  DrawThrowInterval();
}

void WeaponController::DrawThrowInterval() {
  const AI::Archetype::Record* archetype = m_pAgent != nullptr ? m_pAgent->GetArchetype() : nullptr;
  if (archetype == nullptr) return;
  m_fThrowInterval = MathFunRandomReal(m_pAgent->GetThrowIntervalMin(), m_pAgent->GetThrowIntervalMax());
}

void WeaponController::Update(float dt) {
  // dt counts ticks. The timers here run in seconds, while the fire controller is handed the ticks
  // as they came.
  const float seconds = dt / kTicksPerSecond;
  m_fTimeSinceThrow += seconds;
  m_fCrouchFireTimer += seconds;
  m_fireController.Update(dt);
  // Lets the next kCanCrouchFire query work the answer out again. Until then repeated queries
  // share one result, which may have cost a ray.
  m_bCrouchFireChecked = false;
}

CWeapon* WeaponController::PrimaryWeapon() const {
  // A mounted gun in hand hides the soldier's own weapon, so the clip queries then speak of the
  // mounted gun.
  CWeapon* mounted = m_fireController.WeaponInSlot(CSoldierObject::kMountedGun);
  return mounted != nullptr ? mounted : m_fireController.WeaponInSlot(CSoldierObject::kPrimaryWeapon);
}

bool WeaponController::WeaponQuery(WEAPON_QUERY query) {
  const CWeapon* primary = PrimaryWeapon();
  switch (query) {
    case kClipEmpty:
      return primary != nullptr && primary->GetClip() == 0;
    case kClipLow: {
      // A clip size of 0 would divide by zero: such a weapon counts as low.
      if (primary == nullptr) return false;
      const int16_t size = ClipSizeOf(*primary);
      // The casts keep this from being an integer division. With a clip size of 30, 5 rounds give
      // 0.167 and are low, while 6 give 0.2 and are not.
      return size <= 0 || static_cast<float>(primary->GetClip()) / static_cast<float>(size) < 0.2f;
    }
    case kHasBullets:
      return primary != nullptr && primary->GetClip() >= 1;
    case kThrowDue:
      // Not a plain question: when the answer is yes, IsThrowDue draws a new interval, so asking
      // twice can give two answers.
      return IsThrowDue(0.0f);
    case kThrowInsteadOfReload:
      // The clip is tested first so that a loaded weapon does not use up a drawn interval. The
      // reload time counts as already waited, since the throw takes the reload's place.
      return primary != nullptr && primary->GetClip() == 0 && IsThrowDue(kReloadTime);
    case kFiresWhileMoving:
      return primary != nullptr && (WeaponTypePropertiesOf(primary->GetProperties().weaponClass) & kClassFiresWhileMoving) != 0;
    case kCanCrouchFire:
      if (!m_bCrouchFireChecked) m_bCanCrouchFire = UpdateCanCrouchFire();
      return m_bCanCrouchFire;
    case kTargetBelow: {
      const TargetableObject* target = CurrentTarget(m_pAgent);
      const SceneNode* node = m_pAgent != nullptr ? m_pAgent->GetGameObject() : nullptr;
      if (target == nullptr || node == nullptr) return false;
      const CVector3 here = node->GetPosition();
      const CVector3 aim = target->GetWeaponAimLocation(m_pAgent);
      const float dz = here.z - aim.z;
      // True when the line to the target falls more steeply than kTargetBelowAngle. If that
      // angle's tangent were 0.5, a target 10 m away on the ground plane would have to lie more
      // than 5 m lower.
      return dz >= 0.0f && std::tan(kTargetBelowAngle) * std::sqrt(here.DistanceSquaredXY(aim)) < dz;
    }
    case kTargetInFront: {
      const TargetableObject* target = CurrentTarget(m_pAgent);
      const SceneNode* node = m_pAgent != nullptr ? m_pAgent->GetGameObject() : nullptr;
      if (target == nullptr || node == nullptr) return false;
      const CVector3 here = node->GetPosition();
      const CVector3 aim = target->GetWeaponAimLocation(m_pAgent);
      const CVector3 toward(aim.x - here.x, aim.y - here.y, 0.0f);
      // A target within 1 mm of straight above or below has no usable direction and does not count
      // as in front. The sign alone matters otherwise, so anything less than 90 degrees off the
      // front passes.
      return toward.LengthSquared() >= 1e-6f && toward.Dot(node->GetTMLocalToWorld().GetFront()) > 0.0f;
    }
    case kMeleeAllowed:
      return primary != nullptr && primary->GetProperties().aiWeaponFlag;
    default:
      return false;
  }
}

bool WeaponController::IsThrowDue(float early) {
  const CSoldierObject* soldier = SoldierOf(m_pAgent);
  const TargetableObject* target = CurrentTarget(m_pAgent);
  const AI::Archetype::Record* archetype = m_pAgent != nullptr ? m_pAgent->GetArchetype() : nullptr;
  if (soldier == nullptr || target == nullptr || archetype == nullptr) return false;
  const CWeapon* grenade = soldier->GetWeaponSlot(CSoldierObject::kGrenade);
  if (grenade == nullptr) return false;
  const float distanceSquared = soldier->GetPosition().DistanceSquaredXY(target->GetWeaponAimLocation(m_pAgent));
  if (distanceSquared > m_pAgent->GetThrowRange() * m_pAgent->GetThrowRange()) return false;
  const ThrownBulletProperties* thrown = CBulletFactory::FindThrown(grenade->GetProperties().bulletType);
  const float blastRadius = thrown != nullptr ? thrown->blastRadius : 0.0f;
  const float nearest = kThrowClearance + blastRadius;
  // Keeps the thrower out of his own blast: if clearance and blast radius came to 8 m, a target 7
  // m away (49 < 64) would be refused. An unknown bullet type counts with a radius of 0.
  if (distanceSquared < nearest * nearest) return false;
  // With an interval of 10 s and an early of 2 s, a throw is due once more than 8 s have passed.
  if (!(m_fTimeSinceThrow > m_fThrowInterval - early)) return false;
  // The interval is renewed here, but the time since the last throw is not.
  // AddStationaryThrowAction restarts that once the throw is queued, so a yes that leads to no
  // throw is followed by a test against the new interval.
  DrawThrowInterval();
  return true;
}

bool WeaponController::UpdateCanCrouchFire() {
  // Set before the early returns so that a quick no is cached like a full answer.
  m_bCrouchFireChecked = true;
  const TargetableObject* target = CurrentTarget(m_pAgent);
  // With a target the timer is put to the same value at each check. When the target is gone it
  // runs on from there in Update and has to reach the needed time before the answer without a
  // target can be yes.
  if (target != nullptr) m_fCrouchFireTimer = kCrouchFireTimerWithTarget;
  if (m_fCrouchFireTimer < kCrouchFireTimerNeeded) return false;
  if (target == nullptr) return true;
  const SceneNode* node = m_pAgent != nullptr ? m_pAgent->GetGameObject() : nullptr;
  if (node == nullptr) return false;
  const CVector3 here = node->GetPosition();
  const CVector3 aim = target->GetWeaponAimLocation(m_pAgent);
  if (here.DistanceSquared(aim) < kCrouchFireMinDistanceSquared) return false;
  return CheckClearShot(here + kAimLowWeaponOffset, aim);
}

bool WeaponController::IsValidFireOrientation(const TargetableObject* target) const {
  const SceneNode* node = m_pAgent != nullptr ? m_pAgent->GetGameObject() : nullptr;
  if (target == nullptr || node == nullptr) return false;
  const CVector3 here = node->GetPosition();
  const CVector3 aim = target->GetWeaponAimLocation(m_pAgent);
  // The height difference is left out, so a target high above or far below can still be a valid
  // one to fire at if the body faces its way.
  CVector3 toward(aim.x - here.x, aim.y - here.y, 0.0f);
  const float length = toward.Length();
  if (length <= 0.0f) return false;
  toward = toward * (1.0f / length);
  return toward.Dot(node->GetTMLocalToWorld().GetFront()) > kValidFireOrientationCosine;
}

bool WeaponController::CheckClearShot(const CVector3& from, const CVector3& to) const {
  // At another level of detail than 0 the shot counts as clear without casting a ray.
  if (m_pAgent == nullptr || m_pAgent->GetAILOD() != 0) return true;
  CVector3 end = to;
  const CVector3 line = to - from;
  const float lengthSquared = line.LengthSquared();
  // The ray is cut to kClearShotLength along the same direction, so an obstacle farther off than
  // that does not make the shot unclear.
  if (lengthSquared > kClearShotLengthSquared) end = from + line * (kClearShotLength / std::sqrt(lengthSquared));
  return !Physics::CheckVisionLineToEnvironment(from, end, m_pAgent->GetGameObject(), nullptr, nullptr,
                                                CLSN_RAY_SIGHT);
}

int WeaponController::GenerateNumBulletsForBurst() {
  const CWeapon* gun = m_fireController.WeaponInSlot(CSoldierObject::kPrimaryWeapon);
  const AI::Archetype::Record* archetype = m_pAgent != nullptr ? m_pAgent->GetArchetype() : nullptr;
  int bullets = 1;
  if (gun != nullptr && archetype != nullptr &&
      (WeaponTypePropertiesOf(gun->GetProperties().weaponClass) & kClassFiresBursts) != 0) {
    // The limits are sorted because they may come in either order.
    bullets = static_cast<int>(MathFunRandomI64(std::min(m_pAgent->GetBurstMin(), m_pAgent->GetBurstMax()),
                                                std::max(m_pAgent->GetBurstMin(), m_pAgent->GetBurstMax())));
  }
  // A burst of 5 with 3 rounds in the clip becomes 3, and an empty clip gives 0.
  if (gun != nullptr) bullets = std::min<int>(bullets, gun->GetClip());
  return bullets;
}

int WeaponController::GenerateNumBulletsForMMGBurst() {
  const CWeapon* gun = m_fireController.WeaponInSlot(CSoldierObject::kMountedGun);
  const AI::Archetype::Record* archetype = m_pAgent != nullptr ? m_pAgent->GetArchetype() : nullptr;
  if (gun == nullptr || archetype == nullptr) return 0;
  const int64_t low = std::min(m_pAgent->GetBurstMin(), m_pAgent->GetBurstMax());
  const int64_t high = std::max(m_pAgent->GetBurstMin(), m_pAgent->GetBurstMax());
  // A mounted gun fires twice the soldier's usual burst: limits of 3 and 6 give a draw from 6 to
  // 12, cut to the clip.
  return static_cast<int>(std::min<int64_t>(MathFunRandomI64(2 * low, 2 * high), gun->GetClip()));
}

void WeaponController::DoCheatReload() {
  CWeapon* gun = m_fireController.WeaponInSlot(CSoldierObject::kPrimaryWeapon);
  if (gun == nullptr) return;
  const int16_t size = ClipSizeOf(*gun);
  // With a clip size of 30, a gun holding 14 rounds or fewer is set to 15 in the clip and 60
  // beside it, and one with 15 is left alone. A clip size of 1 halves to 0, so such a gun is not
  // refilled here.
  if (gun->GetClip() >= size / 2) return;
  gun->StartReloading();
  gun->DoneReloading();
  gun->SetAmmo(static_cast<unsigned int>(size / 2), static_cast<unsigned int>(2 * size));
}

CStationaryAction* WeaponController::QueueStationary(AI::RuntimeRig::IRigInstance* rig, uint32_t protocol,
                                                     const TargetableObject* target) {
  if (m_pAgent == nullptr) return nullptr;
  auto action = std::make_unique<CStationaryAction>();
  if (action == nullptr) return nullptr;
  action->SetAction(m_pAgent, rig, protocol, 0);
  action->SetTarget(target);
  // The raw pointer is taken before the move, after which the action list owns the action. Callers
  // use it for further settings right away and must not keep it. A result that is not null also
  // tells them that there is an agent, which they use without checking.
  CStationaryAction* queued = action.get();
  return m_pAgent->Actions().AddAction(std::move(action)) ? queued : nullptr;
}

bool WeaponController::AddStationaryReloadAction(WEAPON_USE_CONTEXT context, AI::RuntimeRig::IRigInstance* rig) {
  if (QueueStationary(rig, ProtocolsOf(context).reload, nullptr) == nullptr) return false;
  if (MathFunRandomReal(0.0f, 1.0f) < kReloadCallChance) {
    AI::DialogueManager::PlayAID(kReloadCall, SoldierOf(m_pAgent));
  }
  // Queued after the animation, this is the action that stands for the reload itself.
  return m_pAgent->Actions().AddAction(std::make_unique<CWeaponAction>(CWeaponAction::kReload));
}

int WeaponController::AddStationaryFireAction(WEAPON_USE_CONTEXT context, const TargetableObject* target,
                                              AI::RuntimeRig::IRigInstance* rig) {
  const ContextProtocols& protocols = ProtocolsOf(context);
  if (QueueStationary(rig, protocols.aim, target) == nullptr) return 0;
  AI::EncounterManager::ProvideCoveringFire(m_pAgent->GetTeam());
  const int bullets = GenerateNumBulletsForBurst();
  if (!m_pAgent->Actions().AddAction(std::make_unique<CFireAction>(bullets, CSoldierObject::kPrimaryWeapon))) {
    return 0;
  }
  // Without memory for the animation the burst is fired unshown.
  auto animation = std::make_unique<CStationaryAction>();
  if (animation == nullptr) return bullets;
  animation->SetAction(m_pAgent, rig, protocols.fire, 0);
  animation->SetTarget(target);
  // A burst needs an animation that lasts as long as the firing. A single shot plays once, and
  // when it is the last round in the clip the end of the animation may complete the parent action
  // too.
  if (bullets > 1) {
    animation->SetHold(true);  // loops until the burst ends
  } else {
    const CWeapon* gun = m_fireController.WeaponInSlot(CSoldierObject::kPrimaryWeapon);
    if (gun != nullptr && gun->GetClip() <= 1) animation->SetCompletesParent(true);
  }
  m_pAgent->Actions().AddLinkedAction(std::move(animation));
  return bullets;
}

bool WeaponController::AddStationaryThrowAction(WEAPON_USE_CONTEXT context, const TargetableObject*,
                                                AI::RuntimeRig::IRigInstance* rig) {
  if (m_pAgent == nullptr) return false;
  // Agents never run out of grenades.
  if (CWeapon* grenade = m_fireController.WeaponInSlot(CSoldierObject::kGrenade)) {
    grenade->StartReloading();
    grenade->DoneReloading();
    grenade->AddAmo(ClipSizeOf(*grenade), false);
  }
  AIActionList& actions = m_pAgent->Actions();
  // The steps are added in playing order: show the grenade, draw back, release. The shot is linked
  // right after the release so that the grenade leaves the hand with that animation.
  if (!actions.AddAction(std::make_unique<CWeaponAction>(CWeaponAction::kShowThrownWeapon))) return false;
  if (MathFunRandomReal(0.0f, 1.0f) < kThrowCallChance) AI::DialogueManager::CreateAIDAction(m_pAgent, kThrowCall);
  const ContextProtocols& protocols = ProtocolsOf(context);
  if (QueueStationary(rig, protocols.throwDraw, nullptr) == nullptr) return false;
  if (QueueStationary(rig, protocols.throwRelease, nullptr) == nullptr) return false;
  actions.AddLinkedAction(std::make_unique<CFireAction>(1, CSoldierObject::kGrenade));
  // Reached once the animations are queued. A throw that failed earlier leaves the clock running
  // and can soon be due again.
  m_fTimeSinceThrow = 0.0f;
  return true;
}

bool WeaponController::AddStationaryAimingAction(WEAPON_USE_CONTEXT context, const TargetableObject* target,
                                                 AI::RuntimeRig::IRigInstance* rig, float seconds) {
  CStationaryAction* aim = QueueStationary(rig, ProtocolsOf(context).aim, target);
  if (aim == nullptr) return false;
  aim->SetHold(true);
  // The action measures its duration in ticks, so the seconds are converted.
  aim->SetDuration(seconds * kTicksPerSecond);
  return true;
}

bool WeaponController::AddLocomotionFireAction(CLocomotionAction* locomotion, const TargetableObject* target) {
  if (m_pAgent == nullptr || locomotion == nullptr) return false;
  locomotion->SetTarget(target);
  return m_pAgent->Actions().AddLinkedAction(std::make_unique<CLocomotionFireAction>());
}

bool WeaponController::AddMeleeAttack(const TargetableObject* target, AI::RuntimeRig::IRigInstance* rig) {
  CStationaryAction* strike = QueueStationary(rig, kMeleeStrike, target);
  if (strike == nullptr) return false;
  // The call waits until the strike is queued, so a failed attack is silent.
  AI::DialogueManager::CreateAIDAction(m_pAgent, kMeleeCall);
  strike->RequestHeadTracking(true);
  CStationaryAction* recovery = QueueStationary(rig, kMeleeRecovery, target);
  if (recovery == nullptr) return false;
  // The head follows the target during the strike and is let go for the recovery.
  recovery->RequestHeadTracking(false);
  return m_pAgent->Actions().AddLinkedAction(std::make_unique<CWeaponAction>(CWeaponAction::kMeleeImpact));
}

int WeaponController::AddMMGFireAction(const TargetableObject* target, AI::RuntimeRig::IRigInstance* rig) {
  if (m_pAgent == nullptr) return 0;
  const int bullets = GenerateNumBulletsForMMGBurst();
  if (!m_pAgent->Actions().AddAction(std::make_unique<CFireAction>(bullets, CSoldierObject::kMountedGun))) return 0;
  // Without memory for the animation the burst is fired unshown; the gun follows the
  // target through the fire animation.
  if (auto animation = std::make_unique<CStationaryAction>()) {
    animation->SetAction(m_pAgent, rig, kMountedGunFire, 0);
    animation->SetTarget(target);
    animation->SetHold(true);
    if (m_pAgent->Actions().AddLinkedAction(std::move(animation))) {
      // The tracking is added just when the fire animation was linked, since it turns the gun
      // through that animation.
      m_pAgent->Actions().AddLinkedAction(std::make_unique<CMMGTrackingAction>(target, rig));
    }
  }
  m_fireController.SetFiringMMG(rig);
  return bullets;
}

bool WeaponController::AddMMGReloadAction(AI::RuntimeRig::IRigInstance* rig) {
  if (QueueStationary(rig, kMountedGunReload, nullptr) == nullptr) return false;
  // The agent can be used unchecked because QueueStationary returns null without one.
  if (!m_pAgent->Actions().AddAction(std::make_unique<CWeaponAction>(CWeaponAction::kReload))) return false;
  // A gun that announces its reloads has the enemy say so.
  const AI::RuntimeRig::MMGPoint* gun = AI::RuntimeRig::MMGPoint::OfRig(rig);
  if (gun != nullptr && gun->IsReloadReport()) AI::EncounterManager::RegisterMMGReload(m_pAgent->GetTeam());
  return true;
}
