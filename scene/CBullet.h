#pragma once
// The base of projectile and thrown bullets: a pooled scene node the scene moves
// along its velocity (units per frame) until it hits something, runs out of life or
// is stopped. It carries the collision id its rays use, the weapon class of the shot
// and the node that fired it. Main thread only.

#include <cfloat>
#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/CVector3.h"
#include "scene/CollisionGroups.h"
#include "scene/GameObjectFactory.h"
#include "scene/SceneNode.h"

class CCollision;
class CDrawContext;
class CProjectileBullet;
class CThrownBullet;

class CBullet : public SceneNode, public IGameObject {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // Particle systems a detonation plays, by kind.
  enum EXPLOSION_PARTICLE_TYPE : int32_t { kNumExplosionParticleTypes = 8 };

  CBullet* AsBullet() override { return this; }
  const CBullet* AsBullet() const override { return this; }
  virtual CProjectileBullet* AsProjectile() { return nullptr; }
  virtual CThrownBullet* AsThrown() { return nullptr; }
  virtual const CThrownBullet* AsThrown() const { return nullptr; }

  // No collision group, no life left, no hit this frame.
  virtual void Shutdown() {
    m_collisionId = CLSN_ID_NONE;
    m_life = 0.0f;
    m_frameHitFraction = FLT_MAX;
  }
  // Pooled bullets go back to their pool; one made with new is deleted.
  void Destroy() override;
  // The scene's bullet pass: the bullet flies dt frames along its velocity and reacts
  // to what it strikes (objects/BulletFlight.h). The base stays where it is.
  virtual void UpdateFlight(float) {}

  uint32_t GetCollisionId() const override { return m_collisionId; }
  void SetCollisionId(uint32_t id) override { m_collisionId = id; }
  CVector3 GetWorldLinearVelocity() const override { return m_velocity; }
  virtual bool IsVisible(CDrawContext&) const { return true; }
  const CVector3& GetVelocity() const { return m_velocity; }
  void SetVelocity(const CVector3& velocity) { m_velocity = velocity; }
  // The node that fired it; null once that node is gone.
  virtual SceneNode* GetFiredBy() const { return m_firedBy.Get(); }
  virtual void SetFiredBy(SceneNode* shooter) { m_firedBy.Set(shooter); }
  virtual float GetDamage() const { return m_damage; }
  virtual void SetDamage(float damage) { m_damage = damage; }
  virtual void SetBlastRadius(float) {}
  virtual void SetExplosionParticleSystem(unsigned int, EXPLOSION_PARTICLE_TYPE) {}
  virtual void SetAttenuation(float) {}
  virtual float GetAttenuation() const { return 0.0f; }
  virtual void SetMinAttenuationDistance(float) {}
  virtual float GetMinAttenuationDistance() const { return 0.0f; }
  // The damage a hit on the node loses with distance.
  virtual float CalculateAttenuation(SceneNode*) { return 0.0f; }
  // Places the bullet with no flight behind it: the previous position moves too.
  virtual void ResetPosition(const CVector3& position) {
    m_previousPosition = position;
    SetPosition(position);
  }
  // The segment of the last step: previous position to the node's position.
  virtual void GetWorldRay(CVector3& from, CVector3& to) const {
    from = m_previousPosition;
    to = GetPosition();
  }
  const CVector3& GetPreviousPosition() const { return m_previousPosition; }
  // Lets the bullet go on through what it hit; the base has nothing to clear.
  virtual void Penetrate(const CCollision&) {}

  // The class CRC of the weapon that fired it.
  uint32_t GetWeaponClass() const { return m_weaponClass; }
  void SetWeaponClass(uint32_t weaponClass) { m_weaponClass = weaponClass; }

  // Frames of life left: a projectile dies at 0, a thrown bullet counts its fuse here.
  float m_life = 0.0f;
  float m_frameHitFraction = FLT_MAX;

 protected:
  CVector3 m_currentPosition{0.0f, 0.0f, 0.0f};
  CVector3 m_frameStartPosition{0.0f, 0.0f, 0.0f};
  CVector3 m_previousPosition{0.0f, 0.0f, 0.0f};
  uint32_t m_collisionId = CLSN_ID_NONE;
  uint32_t m_weaponClass = 0;
  CVector3 m_velocity{0.0f, 0.0f, 0.0f};
  WeakPtr<SceneNode, 8> m_firedBy;
  float m_damage = 0.0f;
};
