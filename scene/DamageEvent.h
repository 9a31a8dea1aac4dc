#pragma once
// The event of one hit: what kind of damage, how much, who dealt it (his node, seen
// through a weak reference that clears itself when the node goes, and his team),
// with which weapon, where it struck and from which side. It names no victim: it is
// built on the stack by weapons, bullets, explosions, the player, squads and damage
// triggers and handed to the victim's damage handler or event receiver, which copies
// what it keeps. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "scene/HealthEvent.h"
#include "scene/ISubject.h"
#include "scene/SceneNode.h"

class CBullet;
class CCollision;

class DamageEvent : public AI::Life::HealthEvent {
 public:
  static constexpr uint32_t kUID = 0xD0D20092;
  // The damage types, by the numbers scripts see (a soldier script's hit type is the
  // type + 1). Generic damage (a value with no weapon and no position) is told apart
  // from bullets and explosions, the kinds receivers test. A fall hurts the faller
  // himself. A soldier's squad removing it (vanish) and a checkpoint sending a dead
  // soldier back to its spawner are kinds of their own: neither plays a death call.
  // The health rules also know a type 1 and a type 9 that no initialiser here sets.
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
  // The weapon id a melee strike's event carries, and the one of an event no weapon
  // made.
  static constexpr int32_t kMeleeWeapon = 25;
  static constexpr int32_t kNoWeapon = -1;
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
    kChestFromBehind = 10,
    kChest = 12,
    kAnkleL = 13,
    kKneeL = 14,
    kHipL = 15,
    kAnkleR = 16,
    kKneeR = 17,
    kHipR = 18,
    kAbdomenFromBehind = 19,
    kAbdomen = 20,
  };
  // The side the hit came from, as the victim sees it.
  enum EHitDirection : int32_t { kFront = 0, kBack = 1, kLeft = 2, kRight = 3 };
  // cos 45 and cos 72 degrees: the half angles of the narrow and the wide cone behind
  // a victim.
  static constexpr float kNarrowConeCosine = 0.7071f;
  static constexpr float kWideConeCosine = 0.30902f;

  DamageEvent() = default;
  DamageEvent(const DamageEvent& other);
  DamageEvent& operator=(const DamageEvent& other);

  uint32_t GetUID() const override { return kUID; }

  // Bullet damage: the shooter, the amount, the bullet's weapon and flight direction
  // and the first contact of the collision (position and normal); the side of the hit
  // from the victim's axes when a victim is given.
  void InitializeAsBulletDamage(SceneNode* shooter, SceneNode* victim, float amount, const CBullet& bullet,
                                const CCollision& collision);
  // Explosion damage from the source (may be null) at the blast's position.
  void InitializeAsExplosionDamage(SceneNode* attacker, SceneNode* victim, float amount, const CVector3& position);
  // A melee strike of the attacker: the hit position and the direction of the strike.
  void InitializeAsMeleeDamage(SceneNode* attacker, SceneNode* victim, float amount, const CVector3& position,
                               const CVector3& direction);
  // Damage without a weapon or a position.
  void InitializeAsGenericDamage(SceneNode* attacker, SceneNode* victim, float amount);
  // A fall of `node` onto the ground: the node is its own attacker.
  void InitializeAsFallingDamage(SceneNode* node, float amount);
  // Removes a dead soldier at a checkpoint restore: no attacker, no amount.
  void InitializeAsSendBackToSpawnerDamage();
  // A squad removing its members: suicide damage of the amount (their whole health)
  // and vanish damage, neither with an attacker; either takes all the health left.
  void InitializeAsSuicideDamage(float amount);
  void InitializeAsVanishDamage();
  // Stores the bone and returns its hit location, also stored. With the narrow-cone
  // behind flag a chest hit becomes 10 and an abdomen hit (lumbar or pelvis) 19; with
  // the wide-cone flag a head hit becomes 0 (the back of the head). Callers pass the
  // event's own two flags.
  int32_t SetHitLocationFromBoneCRC(uint32_t boneCrc, bool behindNarrow, bool behindWide);
  // The side of the hit and the two behind flags from the victim's forward (f) and
  // rightward (r) axes dotted with the direction the hit travels (a hit travelling the
  // way the victim faces comes from behind): from the right when r < -cos 45, from the
  // left when r > cos 45, else from the front when f < 0, else from behind. Each cone
  // flag is set when f lies inside the cone, clear when f lies inside the opposite
  // one, and between the two follows the sign of r.
  void SetHitDirectionFromDotProducts(float f, float r);
  void SetAmount(float amount) { m_amount = amount; }
  void SetHitCount(int32_t count) { m_hitCount = count; }
  void SetHitPosition(const CVector3& position) { m_hitPosition = position; }
  void SetHitNormal(const CVector3& normal) { m_hitNormal = normal; }
  void SetDamageKind(int32_t kind) { m_damageKind = kind; }
  void SetWeapon(int32_t weapon) { m_weapon = weapon; }

  SceneNode* GetAttacker() const { return m_attacker.Get(); }
  EDamageType GetDamageType() const { return m_type; }
  float GetAmount() const { return m_amount; }
  int32_t GetDamageKind() const { return m_damageKind; }
  // The bullet's weapon id, kMeleeWeapon for a melee blow, kNoWeapon for none.
  int32_t GetWeapon() const { return m_weapon; }
  int32_t GetHitCount() const { return m_hitCount; }
  int32_t GetHitLocation() const { return m_hitLocation; }
  uint32_t GetHitBone() const { return m_hitBone; }
  bool GetBehindNarrow() const { return m_behindNarrow; }
  bool GetBehindWide() const { return m_behindWide; }
  EHitDirection GetHitDirection() const { return m_hitDirection; }
  // The low 8 bits of the attacker's team when the event was made (0 none, 1 allied,
  // 2 axis); kept when the attacker goes.
  uint8_t GetSourceTeam() const { return m_sourceTeam; }
  // Whether the attacker was a soldier when the event was made.
  bool GetSourceIsSoldier() const { return m_sourceIsSoldier; }
  // Whether the attacker is a player (null attacker: false).
  bool IsSourceAPlayer() const;
  const CVector3& GetHitPosition() const { return m_hitPosition; }
  const CVector3& GetHitNormal() const { return m_hitNormal; }
  const CVector3& GetBulletDirection() const { return m_bulletDirection; }
  const CVector3& GetMeleeDirection() const { return m_meleeDirection; }
  // Explosion damage, which applies whatever filters the victim keeps.
  bool IsExplosion() const { return m_explosion; }
  // The attacker's event receiver while the attacker exists; null otherwise.
  IEventReceiver* GetNotifyReceiver() const;

 private:
  // What every initialiser sets: the attacker, the type and the amount.
  void Initialize(SceneNode* attacker, EDamageType type, float amount);
  // Moves the weak reference to the node; a node present also gives the team and
  // whether it is a soldier, which an absent one leaves as they were.
  void SetSource(SceneNode* attacker);
  WeakPtr<SceneNode, 8> m_attacker;
  EDamageType m_type = kGeneric;
  int32_t m_damageKind = -1;
  EHitDirection m_hitDirection = kFront;
  bool m_behindWide = false;
  bool m_behindNarrow = false;
  int32_t m_hitLocation = 0;
  uint8_t m_sourceTeam = 0;
  int32_t m_weapon = kNoWeapon;
  float m_amount = 0.0f;
  int32_t m_hitCount = 1;
  uint32_t m_hitBone = 0;
  bool m_sourceIsSoldier = false;
  bool m_explosion = false;
  CVector3 m_hitPosition{0.0f, 0.0f, 0.0f};
  CVector3 m_hitNormal{0.0f, 0.0f, 0.0f};
  CVector3 m_meleeDirection{0.0f, 0.0f, 0.0f};
  CVector3 m_bulletDirection{0.0f, 0.0f, 0.0f};
};
