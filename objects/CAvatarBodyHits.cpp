// How a multiplayer avatar's body takes hits, by the area struck and the player
// tuning's multipliers, and loses its helmet.

#include "objects/CAvatarBody.h"

#include "audio/GameSoundEvents.h"
#include "core/MathRandom.h"
#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "game/GameplayStatManager.h"
#include "objects/CThrownObject.h"
#include "objects/CWeapon.h"
#include "objects/StaticObjectFactory.h"
#include "scene/CBullet.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"

// Pairs the damage multiplier with the area number used in the hit statistics. Left and right
// limbs share a multiplier but are counted apart: the left elbow gives the arm multiplier and area
// 1, the right one area 2. Any location not listed goes to area 6.
CAvatarBody::HitArea CAvatarBody::GetHitArea(int32_t hitLocation, const kestrel::game::PlayerTuning& tuning) {
  switch (hitLocation) {
    case DamageEvent::kHeadFromBehind:
    case DamageEvent::kHead:
      return {tuning.avatarHeadMultiplier, 0};
    case DamageEvent::kWristL:
    case DamageEvent::kElbowL:
    case DamageEvent::kShoulderL:
      return {tuning.avatarArmMultiplier, 1};
    case DamageEvent::kWristR:
    case DamageEvent::kElbowR:
    case DamageEvent::kShoulderR:
      return {tuning.avatarArmMultiplier, 2};
    case DamageEvent::kAnkleL:
    case DamageEvent::kKneeL:
    case DamageEvent::kHipL:
      return {tuning.avatarLegMultiplier, 3};
    case DamageEvent::kAnkleR:
    case DamageEvent::kKneeR:
    case DamageEvent::kHipR:
      return {tuning.avatarLegMultiplier, 4};
    case DamageEvent::kAbdomenFromBehind:
    case DamageEvent::kAbdomen:
      return {tuning.avatarLegMultiplier, 5};
    default:
      return {tuning.avatarOtherMultiplier, 6};
  }
}

// Takes a hit from bullet to result: work out the damage, find the part struck, scale the amount,
// perhaps lose the helmet, count the hit, hand the event to the avatar, and only then see whether
// it lived.
void CAvatarBody::HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  // A body no avatar has taken up is as good as dead.
  if (m_pAvatarContext == nullptr || m_pAvatarContext->GetHealth() <= 0.0f) return;
  SceneNode* shooter = bullet.GetFiredBy();
  SceneNode* avatarNode = m_pAvatarContext->GetAvatarNode();
  if (shooter != nullptr && shooter == avatarNode) {
    // A player's bullets pass through his own body. This stands before the projectile test, so it
    // holds for his thrown bullets too.
    bullet.Penetrate(collision);
    return;
  }
  if (bullet.AsProjectile() == nullptr) return;
  const float attenuation = bullet.CalculateAttenuation(this);
  const float damage = bullet.GetDamage();
  DamageEvent event;
  // Damage lost on the way is taken off but never below zero: 40 with 15 lost leaves 25, with 50
  // lost leaves 0, and the hit still runs its course.
  event.InitializeAsBulletDamage(shooter, this, attenuation < damage ? damage - attenuation : 0.0f, bullet, collision);
  CVector3 from, to, hitPoint, hitNormal;
  bullet.GetWorldRay(from, to);
  // The collision found the body as a whole; this finer test along the bullet's ray finds the
  // part. If it finds none, the bullet flies on and nothing is counted.
  if (!CheckHitLocation(from, to, &event, hitPoint, hitNormal)) {
    bullet.Penetrate(collision);
    return;
  }
  const int32_t location = event.GetHitLocation();
  const HitArea area = GetHitArea(location, kestrel::game::CurrentPlayerTuning());
  event.SetAmount(event.GetAmount() * area.multiplier);

  if (location == DamageEvent::kHeadFromBehind || location == DamageEvent::kHead) {
    const int chance = location == DamageEvent::kHeadFromBehind ? kHelmetChanceLocation0 : kHelmetChanceLocation1;
    // Drawn on every head hit, helmet or not.
    const bool knocked = MathFunRandomI64(0, 99) < chance;
    // The throw is tried last, so it happens only when the draw succeeded and the helmet is still
    // on. The helmet counts as lost only if an object was really thrown.
    if (knocked && m_helmetLost == 0 && EjectHelmet(bullet.GetVelocity())) {
      m_helmetLost = 1;
      const bool byAvatar = shooter != nullptr && SceneNodeCast<IAvatarContext>(shooter) != nullptr;
      PlayImpactSound(kImpactSurfaceHelmet, kImpactProjectileBullet, event.GetHitPosition(), byAvatar, true);
    }
  }

  // The one-shot kill, the statistics and the kill need a multiplayer player as the
  // shooter; any other shooter's hit only does its damage.
  IAvatarContext* player = MultiplayerPlayerContextOf(shooter);
  if (player != nullptr && player->TakeOneShotKill()) {
    // Replaces the scaled amount with all the health left, so it must follow the area multiplier.
    event.SetAmount(m_pAvatarContext->GetHealth());
  }
  const bool enemy = player != nullptr && player->GetTeamEnum() != m_pAvatarContext->GetTeamEnum();
  if (enemy) {
    const float now = CScene::GetGameTime();
    // A shooter's hits are counted at most once per throttle interval, measured from the last
    // counted hit. Only the latest shooter is remembered, so two who take turns are each counted
    // every time.
    if (shooter != m_pLastStatShooter || now > m_lastStatTime + kHitStatThrottleSeconds) {
      g_GameSettings.NotifyStatAndRally(player->GetPlayerIndex(), GAMEPLAY_STAT_HITS, area.statArea, event.GetHitCount());
      m_pLastStatShooter = shooter;
      m_lastStatTime = now;
    }
  }

  if (avatarNode != nullptr) {
    if (IEventReceiver* receiver = avatarNode->GetEventReceiver()) receiver->HandleEventOrMessage(event);
  }

  // Health is read again after the receiver has had the event. Since a body without health was
  // turned away at the top, a death here belongs to this hit and the kill is counted once. Kills
  // of team mates are not counted.
  if (m_pAvatarContext->GetHealth() > 0.0f) {
    TriggerEvent(EVENT_HIT);
  } else if (enemy) {
    const int weapon = GameplayStatManager::MatchWeaponCRCToEnum(player->GetCurrentPlayerWeaponNameCrc());
    g_GameSettings.NotifyStatAndRally(player->GetPlayerIndex(), GAMEPLAY_STAT_KILLS, weapon, 1);
  }
}

// Throws the helmet along the given velocity and returns whether it did. It leaves m_helmetLost
// alone; the callers set it, each by its own rule.
bool CAvatarBody::EjectHelmet(const CVector3& velocity) {
  if (m_helmetType == 0 || m_helmetLost != 0) return false;
  CThrownObject* helmet = ThrowObjectFromJoint(static_cast<uint32_t>(m_helmetType), kHelmetJoint);
  if (helmet == nullptr) return false;
  CVector3 unit = velocity;
  unit.SetLength(1.0f);
  CVector3 direction = unit;
  // The height is replaced, so the helmet rises even when the shot came from above. The direction
  // is not normalised again: (1, 0, 0) with height 0.5 and factor 10 gives (10, 0, 5).
  direction.z = MathFunRandomReal(0.1f, 0.8f);
  const CVector3 linear = direction * MathFunRandomReal(5.0f, 15.0f);
  // (0, 0, 1) x unit, normalised.
  CVector3 angular(-unit.y, unit.x, 0.0f);
  angular.SetLength(1.0f);
  angular *= MathFunRandomReal(0.0f, 2.0f);
  helmet->AddHavokImpulse(linear, angular);
  helmet->m_flags |= CThrownObject::kFadeOut;
  return true;
}
