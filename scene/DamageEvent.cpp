#include "scene/DamageEvent.h"

#include <cmath>

#include "core/CRC32.h"
#include "scene/CBullet.h"
#include "scene/CCollision.h"

DamageEvent::DamageEvent(const DamageEvent& other) : IEvent(other) { *this = other; }

DamageEvent& DamageEvent::operator=(const DamageEvent& other) {
  if (this == &other) return *this;
  IEvent::operator=(other);
  m_attacker.Set(other.m_attacker.Get());
  m_victim.Set(other.m_victim.Get());
  m_type = other.m_type;
  m_amount = other.m_amount;
  m_damageKind = other.m_damageKind;
  m_weapon = other.m_weapon;
  m_hitCount = other.m_hitCount;
  m_hitLocation = other.m_hitLocation;
  m_hitBone = other.m_hitBone;
  m_firstSideFlag = other.m_firstSideFlag;
  m_secondSideFlag = other.m_secondSideFlag;
  m_hitDirection = other.m_hitDirection;
  m_hitPosition = other.m_hitPosition;
  m_hitNormal = other.m_hitNormal;
  m_bulletDirection = other.m_bulletDirection;
  m_meleeDirection = other.m_meleeDirection;
  m_alwaysApplies = other.m_alwaysApplies;
  return *this;
}

void DamageEvent::InitializeAsBulletDamage(SceneNode* shooter, SceneNode* victim, float amount,
                                           const CBullet& bullet, const CCollision& collision) {
  Initialize(shooter, victim, kBullet, amount);
  m_weapon = bullet.GetWeaponClass();
  if (const SClsnContact* contact = collision.GetContact(0)) {
    m_hitPosition = contact->point;
    m_hitNormal = contact->normal;
  }
  const CVector3& velocity = bullet.GetVelocity();
  const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
  m_bulletDirection = length > 0.0f ? CVector3(velocity.x / length, velocity.y / length, velocity.z / length)
                                    : CVector3(0.0f, 0.0f, 0.0f);
}

void DamageEvent::InitializeAsExplosionDamage(SceneNode* attacker, SceneNode* victim, float amount,
                                              const CVector3& position) {
  Initialize(attacker, victim, kExplosion, amount);
  m_alwaysApplies = true;
  m_hitPosition = position;
}

IEventReceiver* DamageEvent::GetNotifyReceiver() const {
  SceneNode* attacker = m_attacker.Get();
  return attacker != nullptr ? attacker->GetEventReceiver() : nullptr;
}

void DamageEvent::InitializeAsMeleeDamage(SceneNode* attacker, SceneNode* victim, float amount,
                                          const CVector3& position, const CVector3& direction) {
  Initialize(attacker, victim, kMelee, amount);
  m_weapon = kMeleeWeapon;
  m_hitPosition = position;
  m_meleeDirection = direction;
}

void DamageEvent::InitializeAsGenericDamage(SceneNode* attacker, SceneNode* victim, float amount) {
  Initialize(attacker, victim, kGeneric, amount);
}

void DamageEvent::InitializeAsFallingDamage(SceneNode* node, float amount) {
  Initialize(node, node, kFalling, amount);
}

void DamageEvent::SetHitDirectionFromDotProducts(float frontDot, float rightDot) {
  // The direction points from the source to the victim: a hit travelling along the
  // victim's front came from behind it.
  if (std::fabs(frontDot) >= std::fabs(rightDot)) {
    m_hitDirection = frontDot > 0.0f ? kBack : kFront;
  } else {
    m_hitDirection = rightDot > 0.0f ? kLeft : kRight;
  }
}

void DamageEvent::Initialize(SceneNode* attacker, SceneNode* victim, EDamageType type, float amount) {
  m_attacker.Set(attacker);
  m_victim.Set(victim);
  m_type = type;
  m_amount = amount;
  m_hitCount = 1;
}

void DamageEvent::InitializeAsSendBackToSpawnerDamage() { Initialize(nullptr, nullptr, kSendBackToSpawner, 0.0f); }

void DamageEvent::InitializeAsSuicideDamage(float amount) { Initialize(nullptr, nullptr, kSuicide, amount); }

void DamageEvent::InitializeAsVanishDamage(float amount) { Initialize(nullptr, nullptr, kVanish, amount); }

namespace {

struct BoneLocation {
  const char* bone;
  DamageEvent::EHitLocation location;
};

constexpr BoneLocation kBoneLocations[] = {
    {"JO_head", DamageEvent::kHead},          {"JO_neck", DamageEvent::kNeck},
    {"JO_wrist_L", DamageEvent::kWristL},     {"JO_elbow_L", DamageEvent::kElbowL},
    {"JO_shoulder_L", DamageEvent::kShoulderL}, {"JO_wrist_R", DamageEvent::kWristR},
    {"JO_elbow_R", DamageEvent::kElbowR},     {"JO_shoulder_R", DamageEvent::kShoulderR},
    {"JO_thoracic", DamageEvent::kChest},     {"JO_ankle_L", DamageEvent::kAnkleL},
    {"JO_knee_L", DamageEvent::kKneeL},       {"JO_hip_L", DamageEvent::kHipL},
    {"JO_ankle_R", DamageEvent::kAnkleR},     {"JO_knee_R", DamageEvent::kKneeR},
    {"JO_hip_R", DamageEvent::kHipR},         {"JO_pelvis", DamageEvent::kAbdomen},
    {"JO_lumbar2", DamageEvent::kAbdomen},
};

}  // namespace

void DamageEvent::HitSides(const CVector3& travel, const CVector3& front, const CVector3& right, bool& fromSide,
                           bool& fromBehind) {
  const float frontDot = travel.x * front.x + travel.y * front.y + travel.z * front.z;
  const float rightDot = travel.x * right.x + travel.y * right.y + travel.z * right.z;
  fromSide = std::fabs(rightDot) > std::fabs(frontDot);
  fromBehind = !fromSide && frontDot > 0.0f;
}

void DamageEvent::SetHitLocationFromBoneCRC(uint32_t boneCrc, bool firstSideFlag, bool secondSideFlag) {
  m_hitBone = boneCrc;
  m_firstSideFlag = firstSideFlag;
  m_secondSideFlag = secondSideFlag;
  int32_t location = kOtherBone;
  for (const BoneLocation& entry : kBoneLocations) {
    if (ZQ::CRC32::CalcString(entry.bone) == boneCrc) {
      location = entry.location;
      break;
    }
  }
  if (secondSideFlag && location == kHead) location = kHeadFromBehind;
  if (firstSideFlag && location == kAbdomen) location = kAbdomenFromSide;
  if (firstSideFlag && location == kChest) location = kChestFromSide;
  m_hitLocation = location;
}
