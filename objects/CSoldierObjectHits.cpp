// How a soldier takes hits: bullets by the body part they strike, weighted by the
// player tuning, his helmet knocked off, the blood and the head effect.

#include "objects/CSoldierObject.h"

#include <cmath>

#include "audio/GameSoundEvents.h"
#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "effects/CPSManager.h"
#include "game/CGameSettings.h"
#include "game/GameplayStatManager.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "objects/CCharacterObject.h"
#include "objects/CStaticObject.h"
#include "objects/CThrownBullet.h"
#include "objects/CThrownObject.h"
#include "objects/CWeapon.h"
#include "objects/DialogueManager.h"
#include "objects/EncounterManager.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/LODManager.h"
#include "objects/StaticObjectFactory.h"
#include "scene/CBullet.h"
#include "scene/CCollision.h"
#include "scene/CollisionGroups.h"
#include "scene/DamageEvent.h"
#include "scene/IAvatarContext.h"
#include "world/CharacterMotion.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"

namespace {

// How far past the bullet's position a bullet check's world ray reaches.
constexpr float kBulletCheckExtension = 5.0f;
// Player statistics: hits and kills.
constexpr int kStatHits = 1;
constexpr int kStatKills = 2;
// This is a squared distance, compared with a dot product so that no square root is needed: 900
// stands for 30 units.
constexpr float kNiceShotDistanceSquared = 900.0f;

}  // namespace

// One table serves two readers: ApplyLocationFactor takes the damage class and CountPlayerHit
// takes the statistic's subcategory. A change to a row therefore alters both the harm done and the
// hit statistics; kKneeL, for instance, gives the leg factor and subcategory 3.
CSoldierObject::LocationEffect CSoldierObject::GetLocationEffect(int32_t hitLocation) {
  switch (hitLocation) {
    case DamageEvent::kHeadFromBehind:
    case DamageEvent::kHead:
      return {kHeadFactor, 0};
    case DamageEvent::kWristL:
    case DamageEvent::kElbowL:
    case DamageEvent::kShoulderL:
      return {kArmFactor, 1};
    case DamageEvent::kWristR:
    case DamageEvent::kElbowR:
    case DamageEvent::kShoulderR:
      return {kArmFactor, 2};
    case DamageEvent::kAnkleL:
    case DamageEvent::kKneeL:
    case DamageEvent::kHipL:
      return {kLegFactor, 3};
    case DamageEvent::kAnkleR:
    case DamageEvent::kKneeR:
    case DamageEvent::kHipR:
      return {kLegFactor, 4};
    case DamageEvent::kAbdomenFromBehind:
    case DamageEvent::kAbdomen:
      return {kBodyFactor, 5};
    default:
      // A location within the range but not listed above counts as body. One outside it, negative
      // or past kAbdomen, leaves the damage unscaled; both share subcategory 6.
      if (hitLocation >= 0 && hitLocation <= DamageEvent::kAbdomen) return {kBodyFactor, 6};
      return {kNoFactor, 6};
  }
}

// In multiplayer a head, arm or leg hit keeps its amount, while the body factor applies in both
// modes. With a head factor of 2, a head hit of 40 becomes 80 in single player and stays 40 in
// multiplayer.
float CSoldierObject::ApplyLocationFactor(int32_t hitLocation, float amount, bool multiplayer) {
  const kestrel::game::PlayerTuning tuning = kestrel::game::CurrentPlayerTuning();
  switch (GetLocationEffect(hitLocation).damageClass) {
    case kHeadFactor: return multiplayer ? amount : amount * tuning.headDamageFactor;
    case kArmFactor: return multiplayer ? amount : amount * tuning.armDamageFactor;
    case kLegFactor: return multiplayer ? amount : amount * tuning.legDamageFactor;
    case kBodyFactor: return amount * tuning.bodyDamageFactor;
    case kNoFactor: break;
  }
  return amount;
}

// Casts one segment twice, against the world and against the soldier's posed collision shapes, and
// accepts the hit only if the body comes first. On false the event, hitPosition and hitNormal are
// left untouched, so callers must not read the last two.
bool CSoldierObject::CheckHitLocation(CBullet& bullet, DamageEvent& event, CVector3& hitPosition,
                                      CVector3& hitNormal) {
  Physics::Character::CollisionInstance* instance = GetCollisionInstance();
  if (instance == nullptr) return false;
  CVector3 from, to;
  bullet.GetWorldRay(from, to);
  CVector3 direction = to - from;
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  // The length test avoids dividing by zero for a bullet that has no extent. A ray of length 10
  // grows by 5/10 of itself, to 15.
  if (length > 0.0f) to += direction * (kBulletCheckExtension / length);
  float worldFraction = 1.0f;
  // A miss counts as the far end of the ray, whatever the cast left in the variable.
  if (!Physics::CastRay(from, to, worldFraction, CLSN_RAY_SOLDIER_WORLD)) worldFraction = 1.0f;
  // Posing must come before the cast, so that the ray meets the skeleton as it stands now.
  instance->Pose(0, *GetSkeleton(), GetTMLocalToWorld());
  Physics::Character::CollisionRayCastOutput output;
  const bool hit = instance->CastRay(from, to, output);
  const float fraction = hit ? output.hitFraction : 1.0f;
  // The fractions can be compared because both casts share the same ends. A body at 0.4 behind a
  // wall at 0.3 is no hit; with the wall at 0.6 it is. A tie goes to the world.
  if (!(fraction < 1.0f && fraction < worldFraction)) return false;
  hitPosition = from + (to - from) * fraction;
  // The box's normal is in the character's frame; the world's is the rotated one.
  hitNormal = GetTMLocalToWorld().TransformVector(output.normal);
  FillHitEvent(event, output.jointCrc, hitPosition, hitNormal);
  return true;
}

void CSoldierObject::DeliverDamage(DamageEvent& event) { HandleEventOrMessage(event); }

// Damage is settled in steps whose order matters: attenuation, the precise hit test, location
// factor, cheats, then the allied exemption. Only after the event is delivered is health read, to
// decide on kill calls, statistics and blood.
void CSoldierObject::HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  // Read before delivery, which may kill him, so that a hit on a body already dead earns no
  // statistics or blood.
  const bool wasDead = m_agent->IsDead();
  m_agent->SetUnderFire(true);
  const float attenuation = bullet.CalculateAttenuation(this);
  // Attenuation cannot turn damage into healing: damage 50 with attenuation 60 gives 0, not -10.
  float amount = attenuation >= bullet.GetDamage() ? 0.0f : bullet.GetDamage() - attenuation;
  SceneNode* shooter = bullet.GetFiredBy();
  DamageEvent event;
  event.InitializeAsBulletDamage(shooter, this, amount, bullet, collision);
  CVector3 hitPosition, hitNormal;
  if (!CheckHitLocation(bullet, event, hitPosition, hitNormal)) {
    NoticeNearMiss(bullet, collision, shooter);
    return;
  }
  if (const CThrownBullet* thrown = bullet.AsThrown()) {
    WarnOfGrenade(*thrown, event, shooter);
    return;
  }
  const bool multiplayer = g_GameSettings.IsMultiplayer();
  // Must run before CountPlayerHit, which reports the hit count stored in the event here.
  CountHitBurst(event);
  const int32_t location = event.GetHitLocation();
  amount = ApplyLocationFactor(location, amount, multiplayer);
  const bool headHit = location == DamageEvent::kHead || location == DamageEvent::kHeadFromBehind;
  const IAvatarContext* shooterPlayer = PlayerContextOf(shooter);
  if (headHit && !multiplayer && GetAttachedObjectAt(kHelmetJoint) != nullptr) {
    StrikeHelmet(bullet, shooter, shooterPlayer, hitPosition);
  }
  const bool helmetCheat = g_cheats.flags[SCheatFlags::kHelmetsPop] != 0;
  // The cheat acts on a hit anywhere on the body. If StrikeHelmet has already knocked the helmet
  // off, EjectHelmet finds nothing at the joint and returns.
  if (helmetCheat) EjectHelmet(bullet.GetVelocity());
  // Comes after the location factor, so a cheated amount is not scaled, and before the allied
  // exemption, which can still set it to zero.
  amount = CheatedAmount(amount, headHit);
  // The player's shots never hurt an allied soldier (unless helmets pop by cheat).
  if (GetTeam() == kAllied && shooterPlayer != nullptr && !helmetCheat) amount = 0.0f;
  // The event was built with the unscaled amount, so the final one replaces it. An amount of zero
  // is still delivered.
  event.SetAmount(amount);
  DeliverDamage(event);

  const float health = m_agent->GetHealth();
  if (shooterPlayer == nullptr) {
    CallOutKill(shooter, health);
    return;
  }
  // A player on a mounted gun counts no statistics and draws no blood.
  if (shooterPlayer->IsEnabled(IAvatarContext::kMountedGunFlag) || GetTeam() != kAxis || wasDead) return;
  if (!multiplayer) CountPlayerHit(*shooter, *shooterPlayer, event, location, headHit, health);
  const SClsnContact* contact = collision.GetContact(0);
  PlayImpactSound(kFleshSurface, kBulletProjectile, contact != nullptr ? contact->point : hitPosition, true, false);
  if (amount > 0.0f && FadeValue() >= 0.75f) Bleed(!wasDead, hitPosition, hitNormal);
}

// A near miss: the bullet goes on, and its shooter, as the AI sees him, becomes a
// threat to weigh.
void CSoldierObject::NoticeNearMiss(CBullet& bullet, const CCollision& collision, SceneNode* shooter) {
  bullet.Penetrate(collision);
  if (shooter != nullptr) m_agent->NoticeNearMiss(*shooter);
}

// A grenade striking a soldier warns him without harming him; one lying at rest (its
// danger spot placed) warns through the spot instead.
void CSoldierObject::WarnOfGrenade(const CThrownBullet& grenade, DamageEvent& event, SceneNode* shooter) {
  if (grenade.GetHotSpot() != nullptr) return;
  // Rebuilding the event replaces the bullet damage the caller put in it, so delivery carries an
  // amount of zero.
  event.InitializeAsGenericDamage(shooter, this, 0.0f);
  DeliverDamage(event);
  AI::DialogueManager::PlayAID(AI::DialogueManager::kPain, this);
}

// While the burst timer runs, a count of 2 becomes 3 and goes into the event. Once it has run out
// the event gets 1, and the member count stays as it was.
void CSoldierObject::CountHitBurst(DamageEvent& event) {
  if (m_hitBurstTimer > 0.0f) {
    ++m_hitBurstCount;
    event.SetHitCount(m_hitBurstCount);
  } else {
    event.SetHitCount(1);
  }
}

// A head shot may knock the helmet off: one time in five, never by a shooter of the
// soldier's own side (a player's shots never unhelmet an allied soldier).
void CSoldierObject::StrikeHelmet(const CBullet& bullet, SceneNode* shooter, const IAvatarContext* shooterPlayer,
                                  const CVector3& hitPosition) {
  // The roll comes first and the team checks can only cancel it. With no shooter the roll stands,
  // but no impact sound plays.
  bool pop = MathFunRandomI64(0, 99) < 20;
  if (shooter != nullptr) {
    if (shooterPlayer == nullptr) {
      const CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(shooter);
      if (soldier != nullptr && soldier->GetTeam() == GetTeam()) pop = false;
    } else if (GetTeam() == kAllied) {
      pop = false;
    }
    PlayImpactSound(kHelmetSurface, kBulletProjectile, hitPosition, shooterPlayer != nullptr, shooterPlayer != nullptr);
  }
  if (pop) EjectHelmet(bullet.GetVelocity());
}

// The order settles what happens with both cheats on: a head shot does 1000 and any other hit 0.
float CSoldierObject::CheatedAmount(float amount, bool headHit) {
  if (g_cheats.flags[SCheatFlags::kOneShotKills] != 0) amount = 1000.0f;
  if (g_cheats.flags[SCheatFlags::kHeadShotsOnly] != 0 && !headHit) amount = 0.0f;
  return amount;
}

// A soldier's kill: the shooter calls it out.
void CSoldierObject::CallOutKill(SceneNode* shooter, float health) const {
  const CSoldierObject* killer = shooter != nullptr ? SceneNodeCast<CSoldierObject>(shooter) : nullptr;
  if (killer == nullptr || health > 0.0f) return;
  // The victim's team picks the line, but the killer speaks it.
  if (GetTeam() == kAxis) AI::DialogueManager::PlayAID(AI::DialogueManager::kKillByAllied, killer);
  if (GetTeam() == kAllied) AI::DialogueManager::PlayAID(AI::DialogueManager::kKillByAxis, killer);
}

// The player's hit and kill statistics, and what the encounter director hears of them.
void CSoldierObject::CountPlayerHit(const SceneNode& shooter, const IAvatarContext& shooterPlayer,
                                    const DamageEvent& event, int32_t location, bool headHit, float health) {
  const int player = shooterPlayer.GetPlayerIndex();
  g_GameSettings.NotifyStatAndRally(player, kStatHits, GetLocationEffect(location).statSubCategory,
                                    event.GetHitCount());
  if (headHit) AI::EncounterManager::RegisterPlayerNiceShot();
  if (health > 0.0f) return;
  g_GameSettings.NotifyStatAndRally(player, kStatKills, GameplayStatManager::MatchWeaponCRCToEnum(event.GetWeapon()), 1);
  const CVector3 apart = GetPosition() - shooter.GetPosition();
  // Offsets of (20, 25, 0) give 1025 and count as far; (18, 24, 0) gives exactly 900 and does not.
  // A near kill by head shot was already registered above, so it is not reported as a plain kill.
  if (apart.Dot(apart) > kNiceShotDistanceSquared) {
    AI::EncounterManager::RegisterPlayerNiceShot();
  } else if (!headHit) {
    AI::EncounterManager::RegisterPlayerKilledEnemy();
  }
}

void CSoldierObject::Bleed(bool wasAlive, const CVector3& hitPosition, const CVector3& hitNormal) {
  // Health is already reduced here, so being alive before and at zero or below now means this
  // bullet killed him.
  const bool died = wasAlive && m_agent->GetHealth() <= 0.0f;
  AI::DialogueManager::PlayAID(died ? AI::DialogueManager::kDeath : AI::DialogueManager::kPain, this);
  // A percentage under 40 picks effect 3; otherwise a draw from 1 to 3, less one, picks 0, 1 or 2.
  // m_bloodEffects must therefore hold at least four entries.
  const int index = MathFunGetRandomPercent() < 40 ? 3 : static_cast<int>(MathFunRandomI64(1, 3)) - 1;
  SceneNode* system = CPSManager::Create(m_bloodEffects[index], true);
  if (system != nullptr) system->SetTMLocalToWorld(BloodEffectMatrix(hitPosition, hitNormal));
}

// Builds axes around the normal by cross products, with the normal as up. It is stored as given,
// so it should have unit length. A normal of (0, 0, 1) gives front (0, 1, 0) and right (1, 0, 0).
CMatrix CSoldierObject::BloodEffectMatrix(const CVector3& position, const CVector3& normal) {
  // A zero-length axis stays as it is.
  const auto normalised = [](CVector3 v) {
    v.SetLength(1.0f);
    return v;
  };
  CVector3 front, right;
  // A normal almost along x would make the cross product with x vanish, so the other branch
  // crosses with z instead.
  if (std::fabs(normal.x) <= 0.9999f) {
    front = normalised(normal.Cross(CVector3(1.0f, 0.0f, 0.0f)));
    right = normalised(front.Cross(normal));
  } else {
    right = normalised(normal.Cross(CVector3(0.0f, 0.0f, 1.0f)));
    front = normalised(normal.Cross(right));
  }
  CMatrix matrix(true);
  matrix.SetRight(right);
  matrix.SetFront(front);
  matrix.SetUp(normal);
  matrix.SetPos(position);
  return matrix;
}

// Swaps the worn helmet for a thrown one. Nothing happens without a head model or an object at the
// helmet joint, so repeated calls do no harm.
void CSoldierObject::EjectHelmet(const CVector3& velocity) {
  if (!m_hasHeadModel) return;
  SceneNode* old = DetachObjectAt(kHelmetJoint);
  if (old == nullptr) return;
  old->MarkForDestruction(1);
  // The thrown helmet is an object of the helmet type; a type without a definition
  // makes none (the worn one is gone all the same).
  CThrownObject* helmet = ThrowObjectFromJoint(m_helmetType, ZQ::CRC32::CalcString(kHelmetJoint));
  if (helmet == nullptr) return;
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
  // A bullet without speed gives a zero vector instead of a division by zero; the helmet then
  // flies straight up without spin.
  const CVector3 unit = speed > 0.0f ? velocity * (1.0f / speed) : CVector3(0.0f, 0.0f, 0.0f);
  CVector3 direction = unit;
  // The bullet's own slope is discarded, so the helmet rises even when shot from above. A unit of
  // (1, 0, 0) with z 0.5 and strength 10 gives an impulse of (10, 0, 5).
  direction.z = MathFunRandomReal(0.1f, 0.8f);
  const CVector3 linear = direction * MathFunRandomReal(5.0f, 15.0f);
  const float spin = MathFunRandomReal(0.0f, 2.0f);
  // (0, 0, spin) x unit.
  const CVector3 angular(-spin * unit.y, spin * unit.x, 0.0f);
  helmet->AddHavokImpulse(linear, angular);
  helmet->m_flags |= CThrownObject::kFadeOut;
}
