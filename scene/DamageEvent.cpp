/*
 * Fills in and copies the record of one hit. The initialisers share one core that sets attacker,
 * type and amount, then add what their kind of damage knows; whatever they don't name keeps its
 * earlier value, so they rely on starting from a fresh event. For a bullet with a victim, the
 * flight direction is compared with the victim's axes to give the side of the hit and two behind
 * flags. Those flags are inputs to the bone lookup, so the direction has to be worked out before
 * the hit location.
 */
#include "scene/DamageEvent.h"

#include <cmath>

#include "core/NameCrc.h"
#include "scene/CBullet.h"
#include "scene/CCollision.h"

// Delegates to the assignment, which runs on members that already hold their defaults. Assignment
// lists the fields by hand, so a new field must be added there or both kinds of copy will miss it.
DamageEvent::DamageEvent(const DamageEvent& other) : AI::Life::HealthEvent(other) { *this = other; }

DamageEvent& DamageEvent::operator=(const DamageEvent& other) {
  if (this == &other) return *this;
  AI::Life::HealthEvent::operator=(other);
  // The copy gets a weak reference of its own to the attacker, set through the node pointer; the
  // team and soldier flag are copied as recorded and not read from the node again.
  m_attacker.Set(other.m_attacker.Get());
  m_type = other.m_type;
  m_damageKind = other.m_damageKind;
  m_hitDirection = other.m_hitDirection;
  m_behindWide = other.m_behindWide;
  m_behindNarrow = other.m_behindNarrow;
  m_hitLocation = other.m_hitLocation;
  m_sourceTeam = other.m_sourceTeam;
  m_weapon = other.m_weapon;
  m_amount = other.m_amount;
  m_hitCount = other.m_hitCount;
  m_hitBone = other.m_hitBone;
  m_sourceIsSoldier = other.m_sourceIsSoldier;
  m_explosion = other.m_explosion;
  m_hitPosition = other.m_hitPosition;
  m_hitNormal = other.m_hitNormal;
  m_meleeDirection = other.m_meleeDirection;
  m_bulletDirection = other.m_bulletDirection;
  return *this;
}

void DamageEvent::SetSource(SceneNode* attacker) {
  m_attacker.Set(attacker);
  if (attacker == nullptr) return;
  m_sourceIsSoldier = attacker->GetRole() == SceneRole::Soldier;
  // Only the low byte is kept, so a team value of 0x102 would be stored as 2.
  m_sourceTeam = static_cast<uint8_t>(attacker->GetTeam() & 0xFF);
}

void DamageEvent::Initialize(SceneNode* attacker, EDamageType type, float amount) {
  m_amount = amount;
  m_type = type;
  SetSource(attacker);
}

bool DamageEvent::IsSourceAPlayer() const {
  // The role is read from the live node here, so the answer turns false once the attacker is gone,
  // while the stored team and soldier flag stay.
  const SceneNode* attacker = m_attacker.Get();
  if (attacker == nullptr) return false;
  return attacker->GetRole() == SceneRole::Player || attacker->GetRole() == SceneRole::MultiplayerPlayer;
}

IEventReceiver* DamageEvent::GetNotifyReceiver() const {
  SceneNode* attacker = m_attacker.Get();
  return attacker != nullptr ? attacker->GetEventReceiver() : nullptr;
}

void DamageEvent::InitializeAsBulletDamage(SceneNode* shooter, SceneNode* victim, float amount,
                                           const CBullet& bullet, const CCollision& collision) {
  Initialize(shooter, kBullet, amount);
  m_weapon = static_cast<int32_t>(bullet.GetWeaponClass());
  // Without a contact the position and normal keep what they held, which is zero in a fresh event.
  if (const SClsnContact* contact = collision.GetContact(0)) {
    m_hitPosition = contact->point;
    m_hitNormal = contact->normal;
  }
  // The bullet's forward axis is its direction of flight.
  const CVector3& velocity = bullet.GetVelocity();
  const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
  // The length test avoids dividing by zero. A bullet at rest gets a zero direction, both dot
  // products become 0, and the side comes out as kBack with both behind flags clear.
  m_bulletDirection = length > 0.0f ? CVector3(velocity.x / length, velocity.y / length, velocity.z / length)
                                    : CVector3(0.0f, 0.0f, 0.0f);
  // Everything above is independent of the victim; without one, the side and the behind flags stay
  // as they were.
  if (victim == nullptr) return;
  CVector3 forward, rightward;
  victim->GetForward(forward);
  victim->GetRightward(rightward);
  SetHitDirectionFromDotProducts(forward.Dot(m_bulletDirection), rightward.Dot(m_bulletDirection));
}

void DamageEvent::InitializeAsExplosionDamage(SceneNode* attacker, SceneNode*, float amount,
                                              const CVector3& position) {
  Initialize(attacker, kExplosion, amount);
  m_explosion = true;
  m_hitPosition = position;
}

void DamageEvent::InitializeAsMeleeDamage(SceneNode* attacker, SceneNode*, float amount, const CVector3& position,
                                          const CVector3& direction) {
  Initialize(attacker, kMelee, amount);
  m_weapon = kMeleeWeapon;
  m_hitPosition = position;
  m_meleeDirection = direction;
}

void DamageEvent::InitializeAsGenericDamage(SceneNode* attacker, SceneNode*, float amount) {
  Initialize(attacker, kGeneric, amount);
}

// Passing the faller as attacker makes the source team, the player test and the notify receiver
// all refer to him.
void DamageEvent::InitializeAsFallingDamage(SceneNode* node, float amount) { Initialize(node, kFalling, amount); }

void DamageEvent::InitializeAsSendBackToSpawnerDamage() { Initialize(nullptr, kSendBackToSpawner, 0.0f); }

void DamageEvent::InitializeAsSuicideDamage(float amount) { Initialize(nullptr, kSuicide, amount); }

void DamageEvent::InitializeAsVanishDamage() { Initialize(nullptr, kVanish, 0.0f); }

namespace {

// Inside the cone of the cosine: set; inside the opposite cone: clear; between the
// two the sign of r decides.
bool BehindInCone(float f, float r, float cosine) {
  // A value exactly on the near edge falls through to the sign of r, while one exactly on the far
  // edge is clear. With r at 0 the middle zone is clear too.
  if (f > cosine) return true;
  if (f <= -cosine) return false;
  return r > 0.0f;
}

}  // namespace

void DamageEvent::SetHitDirectionFromDotProducts(float f, float r) {
  // The sides are tested first, so f picks front or back only while r lies within 0.7071 of zero.
  // For example, f = 0.5 and r = -0.866 give kRight; the narrow flag is clear because 0.5 is
  // between the cones and r is negative, but the wide flag is set because 0.5 exceeds 0.30902.
  if (r < -kNarrowConeCosine) {
    m_hitDirection = kRight;
  } else if (r > kNarrowConeCosine) {
    m_hitDirection = kLeft;
  } else if (f < 0.0f) {
    m_hitDirection = kFront;
  } else {
    m_hitDirection = kBack;
  }
  m_behindNarrow = BehindInCone(f, r, kNarrowConeCosine);
  m_behindWide = BehindInCone(f, r, kWideConeCosine);
}

namespace {

struct BoneLocation {
  uint32_t bone;
  DamageEvent::EHitLocation location;
};

// Pelvis and lumbar2 share one location. A bone without an entry is reported as kOtherBone, so a
// new skeleton bone needs a row here to be told apart.
constexpr BoneLocation kBoneLocations[] = {
    {NameCrc("JO_head"), DamageEvent::kHead},
    {NameCrc("JO_neck"), DamageEvent::kNeck},
    {NameCrc("JO_wrist_L"), DamageEvent::kWristL},
    {NameCrc("JO_elbow_L"), DamageEvent::kElbowL},
    {NameCrc("JO_shoulder_L"), DamageEvent::kShoulderL},
    {NameCrc("JO_wrist_R"), DamageEvent::kWristR},
    {NameCrc("JO_elbow_R"), DamageEvent::kElbowR},
    {NameCrc("JO_shoulder_R"), DamageEvent::kShoulderR},
    {NameCrc("JO_thoracic"), DamageEvent::kChest},
    {NameCrc("JO_ankle_L"), DamageEvent::kAnkleL},
    {NameCrc("JO_knee_L"), DamageEvent::kKneeL},
    {NameCrc("JO_hip_L"), DamageEvent::kHipL},
    {NameCrc("JO_ankle_R"), DamageEvent::kAnkleR},
    {NameCrc("JO_knee_R"), DamageEvent::kKneeR},
    {NameCrc("JO_hip_R"), DamageEvent::kHipR},
    {NameCrc("JO_pelvis"), DamageEvent::kAbdomen},
    {NameCrc("JO_lumbar2"), DamageEvent::kAbdomen},
};

}  // namespace

int32_t DamageEvent::SetHitLocationFromBoneCRC(uint32_t boneCrc, bool behindNarrow, bool behindWide) {
  m_hitBone = boneCrc;
  int32_t location = kOtherBone;
  for (const BoneLocation& entry : kBoneLocations) {
    if (entry.bone == boneCrc) {
      location = entry.location;
      break;
    }
  }
  // The head uses the wide flag, and the abdomen and chest the narrow one; other locations ignore
  // both. No result of one test matches a later one, so at most one applies: JO_lumbar2 with the
  // narrow flag set goes from 20 to 19 and stays there.
  if (behindWide && location == kHead) location = kHeadFromBehind;
  if (behindNarrow && location == kAbdomen) location = kAbdomenFromBehind;
  if (behindNarrow && location == kChest) location = kChestFromBehind;
  m_hitLocation = location;
  return location;
}
