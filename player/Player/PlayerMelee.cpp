// The player's melee strike: the player's script plays the strike when asked (event 7)
// and calls DoMeleeImpact at the animation's hit moment. A wall just in front of the
// camera stops the strike; otherwise a sphere at arm's reach finds the victims, each
// struck once. Main thread.
#include <algorithm>

#include "core/MathRandom.h"
#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "input/CInputManager.h"
#include "objects/CAvatarBody.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/interfaces/PlayerEvents.h"
#include "player/tuning/PlayerTuning.h"
#include "render/CCamera.h"
#include "scene/CollisionGroups.h"
#include "scene/DamageEvent.h"
#include "world/HavokBase.h"
#include "world/MotionProbes.h"

namespace {

// The strike's sphere and reach in single player (the reach is measured to the
// sphere's centre and includes its radius).
constexpr float kMeleeRadius = 0.25f;
constexpr float kMeleeReach = 0.8f + kMeleeRadius;
// What stops a strike: world geometry between the camera and the sphere's far side.
constexpr uint32_t kMeleeBlockingRay = kClsnRayKind | 6;
// The sphere meets every group.
constexpr uint32_t kMeleeSphereFilter = CLSN_ID_ANY;
constexpr int kMaxVictimBodies = 32;
constexpr int kSoundMeleeImpact = 12;
constexpr int kStatisticMeleeKill = 2;
constexpr int kHelmetChancePercent = 75;
constexpr float kPushPerDamage = 20.0f;
// The strike's feedback: a shake along the camera's view and a rumble.
constexpr CCameraShaker::CameraShakeInitalizer kMeleeShake{5.0f, 8.0f, 20.0f};
constexpr uint8_t kMeleeRumbleEffect = 11;
constexpr float kMeleeRumbleParameter = 10.0f;
constexpr float kMeleeRumbleDuration = 0.3f;
// The direction a melee damage event carries.
const CVector3 kMeleeDirection(0.0f, 1.0f, 0.0f);

bool Contains(SceneNode* const* nodes, int count, const SceneNode* node) {
  return std::find(nodes, nodes + count, node) != nodes + count;
}

void HandTo(SceneNode& victim, DamageEvent& event) {
  if (IEventReceiver* receiver = victim.GetEventReceiver()) receiver->HandleEventOrMessage(event);
}

}  // namespace

void Player::MeleeAttack() {
  if (GetCurrentPlayerWeapon() != nullptr) TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventMelee), nullptr);
}

void Player::DoMeleeImpact() {
  float radius = kMeleeRadius;
  float reach = kMeleeReach;
  if (g_GameSettings.IsMultiplayer()) {
    radius = g_playerTuning.meleeImpactDistances[0];
    reach = g_playerTuning.meleeImpactDistances[1] + radius;
  }
  const CCamera* camera = GetCamera();
  if (camera == nullptr) return;
  const CVector3 front = camera->GetTMLocalToWorld().GetFront();
  const CVector3 eye = camera->GetPosition();
  const CVector3 centre = eye + front * reach;
  const CVector3 farSide = centre + front * radius;
  float blocked = 1.0f;
  if (Physics::CastRay(eye, farSide, blocked, kMeleeBlockingRay)) return;
  Physics::ObjectId bodies[kMaxVictimBodies];
  const int found = std::min(Physics::CollectSphereOverlaps(centre, radius, kMeleeSphereFilter, bodies, kMaxVictimBodies),
                             kMaxVictimBodies);
  CWeapon* weapon = GetCurrentWeapon();
  if (weapon == nullptr) return;
  if ((weapon->GetFlagsA() & CWeapon::kFiring) != 0) weapon->StopFiring();
  const float damage = weapon->GetProperties().meleeDamage;
  // A victim of several bodies is struck once.
  SceneNode* struck[kMaxVictimBodies];
  int numStruck = 0;
  for (int i = 0; i < found; ++i) {
    SceneNode* node = Physics::GetOwner(bodies[i]);
    if (node == nullptr || !node->CanHandleDamage() || Contains(struck, numStruck, node)) continue;
    struck[numStruck++] = node;
    switch (node->GetCollisionId()) {
      case CLSN_ID_AXIS_CHARACTER:
        if (CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(node);
            soldier != nullptr && soldier->GetSoldierAgent().GetHealth() > 0.0f) {
          ApplyMeleeDamgeToNPC(*soldier, damage);
        }
        break;
      case CLSN_ID_PLAYER: {
        Player* victim = SceneNodeCast<Player>(node);
        if (victim != nullptr && victim->IsMultiplayerPlayer() && victim != this && victim->GetHealth() > 0.0f) {
          ApplyMeleeDamgeToPlayer(*victim, damage);
        }
        break;
      }
      default:
        ApplyMeleeDamgeToGenericDestructible(*node, damage);
        break;
    }
  }
}

void Player::ApplyMeleeDamgeToNPC(CSoldierObject& soldier, float damage) {
  DamageEvent event;
  event.InitializeAsMeleeDamage(this, &soldier, damage, GetPosition(), kMeleeDirection);
  HandTo(soldier, event);
  if (CCamera* camera = GetCamera()) {
    PlaySound(kSoundMeleeImpact);
    const CVector3 forward = camera->GetTMLocalToWorld().GetFront();
    camera->StartCameraShake(kMeleeShake, &forward);
    const int port = GetControllerID();
    if (port >= 0 && port < CInputManager::kNumPorts) {
      g_inputMgr.SetFeedback(static_cast<uint8_t>(port), kMeleeRumbleEffect, 0, kMeleeRumbleParameter,
                             kMeleeRumbleDuration);
    }
  }
  if (MathFunRandomI64(0, 100) < kHelmetChancePercent && soldier.GetSoldierAgent().GetTeam() != GetTargetTeam()) {
    soldier.EjectHelmet(GetTMLocalToWorld().GetFront());
  }
  if (soldier.GetSoldierAgent().GetHealth() <= 0.0f) {
    g_GameSettings.NotifyStatAndRally(GetPlayerIndex(), kStatisticMeleeKill, 0, 1);
  }
}

void Player::ApplyMeleeDamgeToPlayer(Player& victim, float damage) {
  PlaySound(kSoundMeleeImpact);
  DamageEvent event;
  event.InitializeAsMeleeDamage(this, &victim, damage, victim.GetPosition(), kMeleeDirection);
  HandTo(victim, event);
  if (victim.GetHealth() <= 0.0f) {
    g_GameSettings.NotifyStatAndRally(GetPlayerIndex(), kStatisticMeleeKill, 0, 1);
  } else {
    victim.SendAvatarEvent(CAvatarBody::EVENT_HIT);
  }
}

void Player::ApplyMeleeDamgeToGenericDestructible(SceneNode& node, float damage) {
  if (node.GetEventReceiver() != nullptr) {
    DamageEvent event;
    event.InitializeAsMeleeDamage(this, &node, damage, GetPosition(), kMeleeDirection);
    HandTo(node, event);
  }
  CVector3 push = node.GetPosition() - GetPosition();
  if (push.LengthSquared() != 0.0f) push.SetLength(1.0f);
  node.ApplyForceTo(push, kPushPerDamage * damage, 0.0f);
}
