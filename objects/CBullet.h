#pragma once
// The base of projectile and thrown bullets: a scene node the scene moves along its
// velocity (units per frame), with the collision id its rays use, its damage and the
// node that fired it. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/CVector3.h"
#include "render/SceneNode.h"

class CCollision;
class CProjectileBullet;
class CThrownBullet;

class CBullet : public SceneNode {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  CBullet* AsBullet() override { return this; }
  const CBullet* AsBullet() const override { return this; }
  virtual CProjectileBullet* AsProjectile() { return nullptr; }
  virtual CThrownBullet* AsThrown() { return nullptr; }

  uint32_t GetCollisionId() const override { return m_collisionId; }
  void SetCollisionId(uint32_t id) override { m_collisionId = id; }
  CVector3 GetWorldLinearVelocity() const override { return m_velocity; }
  const CVector3& GetVelocity() const { return m_velocity; }
  void SetVelocity(const CVector3& velocity) { m_velocity = velocity; }
  // The node that fired it; null once that node is destroyed.
  SceneNode* GetFiredBy() const { return m_firedBy.Get(); }
  void SetFiredBy(SceneNode* shooter) { m_firedBy.Set(shooter); }
  // The class CRC of the weapon that fired it.
  uint32_t GetWeaponClass() const { return m_weaponClass; }
  void SetWeaponClass(uint32_t weaponClass) { m_weaponClass = weaponClass; }
  float GetDamage() const { return m_damage; }
  void SetDamage(float damage) { m_damage = damage; }
  // Places the bullet with no flight behind it: the previous position moves too.
  void ResetPosition(const CVector3& position) {
    m_previousPosition = position;
    SetPosition(position);
  }
  const CVector3& GetPreviousPosition() const { return m_previousPosition; }
  // The damage the bullet has lost on its way to the node; the base loses none.
  virtual float CalculateAttenuation(const SceneNode&) const { return 0.0f; }
  // Lets the bullet go on through what it hit; the base has nothing to clear.
  virtual void Penetrate(const CCollision&) {}

 private:
  uint32_t m_collisionId = 255;
  CVector3 m_velocity{0.0f, 0.0f, 0.0f};
  CVector3 m_previousPosition{0.0f, 0.0f, 0.0f};
  WeakPtr<SceneNode, 8> m_firedBy;
  float m_damage = 0.0f;
  uint32_t m_weaponClass = 0;
};
