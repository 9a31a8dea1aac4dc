#pragma once
// Thrown and launched charges (hand grenades, launcher rounds). A thrown bullet
// flies under gravity, bounces off the world and off characters, tumbles, comes to
// rest and detonates when its fuse runs out, on its first impact, when a gunshot
// hits it, or when it leaves the world. The scene moves it along its velocity (units
// per frame) and hands it the first hit of each step. Its visible body is a static
// object of the definition's mesh type; a definition's trail is a particle system
// that rides on the grenade or is left behind along its path. A hand grenade lying still warns the player's
// heads-up display and the AI's encounter director, and in single player marks a
// danger spot for the soldiers.

#include "core/CMatrix.h"
#include "effects/IParticleSystem.h"
#include "objects/BulletProperties.h"
#include "scene/CBullet.h"
#include "scriptobjects/ProximityTracker.h"

class CStaticObject;
class HotSpotPoint;

class CThrownBullet : public CBullet {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // Flags of the first byte.
  enum : uint8_t {
    kDead = 0x01,
    kUntimed = 0x08,
    kCollisionsIgnored = 0x10,
    kGravity = 0x20,
    kBouncePending = 0x40,
    kOnGround = 0x80,
  };
  // Flags of the second byte.
  enum : uint8_t {
    kFragments = 0x10,
    kTumbling = 0x20,
    kExplodeOnImpact = 0x40,
    kCollisionAllowed = 0x80,
  };
  static constexpr int kMaxBounceSounds = 6;
  static constexpr uint32_t kBounceSoundAlias = 0x8E46BDFFu;
  static constexpr float kGravityPerFrame = -0.002727675f;  // -9.8 / 59.94^2 units per frame^2

  static void InitClass();
  // The handler of thrown-bullet records, made by the object classes' start-up and
  // registered by InitClass.
  static void CreateHandler();
  static void DestroyHandler();
  static ResourceManager::ThrownBulletHandler* GetHandler();

  CThrownBullet* AsThrown() override { return this; }
  const CThrownBullet* AsThrown() const override { return this; }
  // The thrown bullet the scene node is; null for no node or a node of another kind.
  static CThrownBullet* Of(SceneNode* node) {
    CBullet* bullet = node != nullptr ? node->AsBullet() : nullptr;
    return bullet != nullptr ? bullet->AsThrown() : nullptr;
  }
  void UpdateFlight(float dt) override;

  void Init(int, unsigned int weaponClass, ThrownBulletProperties* properties, const CVector3& position,
            const CVector3& direction, float speed, uint32_t collisionGroup, float strength, SceneNode* thrower,
            bool);
  void Shutdown() override;
  void IGO_Recycle() override { MarkForDestruction(1); }
  void MarkForDestruction(int frameDelay) override;

  void BeginUpdate(float dt) override;
  void OnCollision(const CCollision& collision) override;
  void PostUpdate(float dt) override;
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override;
  void Penetrate(const CCollision& collision) override;
  bool CanHandleDamage() const override { return true; }
  void ApplyForceTo(const CVector3& force, float factor, float) override { m_velocity += force * (factor / 40.0f); }
  bool IsVisible(CDrawContext&) const override { return true; }

  SceneNode* GetFiredBy() const override { return m_thrower.Get(); }
  void SetFiredBy(SceneNode* thrower) override { m_thrower.Set(thrower); }
  float GetDamage() const override { return m_properties != nullptr ? m_properties->damage : 0.0f; }
  // The damage and radii live in the definition: every bullet of the type changes.
  void SetDamage(float damage) override {
    if (m_properties != nullptr) m_properties->damage = damage;
  }
  float GetImpactDamage() const { return m_properties != nullptr ? m_properties->impactDamage : 0.0f; }
  void SetImpactDamage(float damage) {
    if (m_properties != nullptr) m_properties->impactDamage = damage;
  }
  void SetBlastRadius(float radius) override;
  void SetFullDamageRadius(float radius);
  // The fuse in frames; only a timed definition takes it.
  void SetDetonationTime(float frames);
  void SetExplosionParticleSystem(unsigned int id, EXPLOSION_PARTICLE_TYPE type) override;
  void SetExplodeOnImpact(bool on);
  // A player's grenade: other views see the body at the offset (the world weapon's
  // muzzle) rather than where the player's own view has it.
  void SetBulletViewOffset(const CVector3& offset);
  void Explode();

  float GetFuse() const { return m_life; }
  void SetFuse(float frames) { m_life = frames; }
  uint8_t GetFlags() const { return m_flags; }
  // Registered with the proximity triggers from Init until the bullet is marked.
  const ProximityTracker& GetProximityTracker() const { return m_proximityTracker; }
  uint8_t GetFlags2() const { return m_flags2; }
  int32_t GetBounceCount() const { return m_bounceCount; }
  const CVector3& GetContactNormal() const { return m_contactNormal; }
  const ThrownBulletProperties* GetProperties() const { return m_properties; }
  const float* GetTumbleRates() const { return m_tumbleRates; }
  CStaticObject* GetBody() const { return m_body.Get(); }
  HotSpotPoint* GetHotSpot() const { return m_hotSpot.Get(); }
  // A trail that is not attached to the grenade (null when none).
  IParticleSystem* GetTrail() const { return m_trail.Get(); }

  // The kind of interaction rig placed at the grenade's danger spot.
  static constexpr uint32_t kHotSpotRigKind = 0x588D66D7u;

 private:
  // The tumble rotation from the angles: about X, then Y and Z by their negatives.
  void BuildTumble(CMatrix& rotation) const;
  void CreateExplosionFragments();
  // The explosion's particle systems at the matrix: types 0 to 6, and 7 (the ground's)
  // when the bullet lies on the ground.
  void CreateExplosionEffect(const CMatrix& matrix, bool onGround);
  // A hand grenade at rest: the display's indicator and the encounter's notice.
  void WarnOfGrenadeAtRest();
  // The body follows the bullet (tumbling, or along its velocity); false when the
  // bullet left the world and went off.
  bool PlaceBody(float dt);
  // The danger spot of a resting grenade follows it, or is made.
  void UpdateHotSpot();
  // The definition's trail, when it has one and a procedural system can be made.
  void StartTrail();

  float m_tumbleAngles[3] = {0.0f, 0.0f, 0.0f};
  float m_tumbleRates[3] = {0.0f, 0.0f, 0.0f};
  CVector3 m_contactNormal{0.0f, 0.0f, 0.0f};
  ThrownBulletProperties* m_properties = nullptr;
  WeakPtr<SceneNode, 12> m_thrower;
  uint8_t m_flags = 0;
  uint8_t m_flags2 = 0;
  int32_t m_bounceCount = 0;
  uint32_t m_explosionParticles[kNumExplosionParticleTypes] = {};
  uint32_t m_explosionMeshActor = 0;
  WeakPtr<IParticleSystem, 12> m_trail;
  WeakPtr<HotSpotPoint, 8> m_hotSpot;
  WeakPtr<CStaticObject, 12> m_body;  // owned: marked with the bullet
  ProximityTracker m_proximityTracker;  // lets the proximity triggers see the bullet
};
