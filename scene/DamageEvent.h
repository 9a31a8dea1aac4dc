#pragma once
// The event of one hit: who dealt how much damage to whom, of what kind, where and
// from which side. It is built on the stack by weapons, bullets, explosions and
// whatever was hit, and handed to the victim's damage handler or event receiver; it
// observes its attacker and victim while it exists, so a node destroyed meanwhile
// reads as null. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "game/IEvent.h"
#include "scene/ISubject.h"
#include "scene/SceneNode.h"

class CBullet;
class CCollision;

class DamageEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = 0xD0D20092;
  // The damage types, by the numbers scripts see (a soldier script's hit type is the
  // type + 1). Generic damage (a value with no weapon and no position) is told apart
  // from bullets and explosions, the kinds receivers test. A fall hurts the faller
  // himself. A soldier's squad removing it (vanish) and a checkpoint sending a dead
  // soldier back to its spawner are kinds of their own: neither plays a death call.
  enum EDamageType : int32_t {
    kGeneric = 0,
    kBullet = 2,
    kExplosion = 3,
    // A blow of a melee attack.
    kMelee = 4,
    kFalling = 5,
    kSuicide = 6,
    kVanish = 7,
    kSendBackToSpawner = 8,
  };
  // The weapon id a melee strike's event carries.
  static constexpr uint32_t kMeleeWeapon = 25;
  // Where on a body a bullet struck, from the bone it hit.
  enum EHitLocation : int32_t {
    kHeadFromBehind = 0,
    kHead = 1,
    kNeck = 2,
    kWristL = 3,
    kElbowL = 4,
    kShoulderL = 5,
    kWristR = 6,
    kElbowR = 7,
    kShoulderR = 8,
    kOtherBone = 9,
    kChestFromSide = 10,
    kChest = 12,
    kAnkleL = 13,
    kKneeL = 14,
    kHipL = 15,
    kAnkleR = 16,
    kKneeR = 17,
    kHipR = 18,
    kAbdomenFromSide = 19,
    kAbdomen = 20,
  };
  // The side the hit came from.
  enum EHitDirection : int32_t { kFront = 0, kBack = 1, kLeft = 2, kRight = 3 };

  DamageEvent() = default;
  DamageEvent(const DamageEvent& other);
  DamageEvent& operator=(const DamageEvent& other);

  uint32_t GetUID() const override { return kUID; }

  // Bullet damage: the shooter, the victim, the amount, the bullet's flight direction
  // and weapon, and the first contact of the collision (position and normal).
  void InitializeAsBulletDamage(SceneNode* shooter, SceneNode* victim, float amount, const CBullet& bullet,
                                const CCollision& collision);
  // Explosion damage from the source (may be null) to the victim at the blast's
  // position.
  void InitializeAsExplosionDamage(SceneNode* attacker, SceneNode* victim, float amount, const CVector3& position);
  // A melee strike of the attacker on the victim: the hit position and the direction
  // of the strike.
  void InitializeAsMeleeDamage(SceneNode* attacker, SceneNode* victim, float amount, const CVector3& position,
                               const CVector3& direction);
  // Damage without a weapon or a position.
  void InitializeAsGenericDamage(SceneNode* attacker, SceneNode* victim, float amount);
  // A fall of `node` onto the ground: the node is its own attacker and victim.
  void InitializeAsFallingDamage(SceneNode* node, float amount);
  // Removes a dead soldier at a checkpoint restore: no attacker, no victim, no amount.
  void InitializeAsSendBackToSpawnerDamage();
  // A squad removing its members: suicide damage of the amount (their whole health)
  // and vanish damage of the amount, neither with an attacker or a victim.
  void InitializeAsSuicideDamage(float amount);
  void InitializeAsVanishDamage(float amount);
  // Stores the bone and its hit location. The first flag turns a chest hit into 10
  // and an abdomen hit (lumbar or pelvis) into 19; the second turns a head hit into 0.
  void SetHitLocationFromBoneCRC(uint32_t boneCrc, bool firstSideFlag, bool secondSideFlag);
  // The two side flags of a hit travelling along `travel` on a body whose front and
  // right axes are given: from a side when the travel lies more along the right axis
  // than along the front, else from behind when it travels along the front.
  static void HitSides(const CVector3& travel, const CVector3& front, const CVector3& right, bool& fromSide,
                       bool& fromBehind);
  void SetAmount(float amount) { m_amount = amount; }
  void SetHitCount(int32_t count) { m_hitCount = count; }
  void SetHitPosition(const CVector3& position) { m_hitPosition = position; }
  void SetHitNormal(const CVector3& normal) { m_hitNormal = normal; }
  // The side the hit came from, from the victim's front and right axes dotted with
  // the direction of the hit: front, back, left or right, whichever dominates.
  void SetHitDirectionFromDotProducts(float frontDot, float rightDot);
  void SetDamageKind(int32_t kind) { m_damageKind = kind; }

  SceneNode* GetAttacker() const { return m_attacker.Get(); }
  SceneNode* GetVictim() const { return m_victim.Get(); }
  EDamageType GetDamageType() const { return m_type; }
  float GetAmount() const { return m_amount; }
  int32_t GetDamageKind() const { return m_damageKind; }
  // The weapon class of the bullet that hit; 0 for none.
  uint32_t GetWeapon() const { return m_weapon; }
  int32_t GetHitCount() const { return m_hitCount; }
  int32_t GetHitLocation() const { return m_hitLocation; }
  uint32_t GetHitBone() const { return m_hitBone; }
  bool GetFirstSideFlag() const { return m_firstSideFlag; }
  bool GetSecondSideFlag() const { return m_secondSideFlag; }
  EHitDirection GetHitDirection() const { return m_hitDirection; }
  const CVector3& GetHitPosition() const { return m_hitPosition; }
  const CVector3& GetHitNormal() const { return m_hitNormal; }
  const CVector3& GetBulletDirection() const { return m_bulletDirection; }
  const CVector3& GetMeleeDirection() const { return m_meleeDirection; }
  // Whether the damage applies whatever filters the victim keeps (explosions).
  bool AlwaysApplies() const { return m_alwaysApplies; }
  // The receiver told that the damage arrived: the attacker's own, while the
  // attacker exists; null otherwise.
  IEventReceiver* GetNotifyReceiver() const;

 private:
  // What every initialiser sets: who, the type and one hit of `amount` (an event no
  // attacker caused, from the squad and level actions, names nobody).
  void Initialize(SceneNode* attacker, SceneNode* victim, EDamageType type, float amount);
  WeakPtr<SceneNode, 8> m_attacker;
  WeakPtr<SceneNode, 8> m_victim;
  EDamageType m_type = kGeneric;
  float m_amount = 0.0f;
  int32_t m_damageKind = -1;
  uint32_t m_weapon = 0;
  int32_t m_hitCount = 0;
  int32_t m_hitLocation = 0;
  uint32_t m_hitBone = 0;
  bool m_firstSideFlag = false;
  bool m_secondSideFlag = false;
  EHitDirection m_hitDirection = kFront;
  CVector3 m_hitPosition{0.0f, 0.0f, 0.0f};
  CVector3 m_hitNormal{0.0f, 0.0f, 0.0f};
  CVector3 m_bulletDirection{0.0f, 0.0f, 0.0f};
  CVector3 m_meleeDirection{0.0f, 0.0f, 0.0f};
  bool m_alwaysApplies = false;
};
