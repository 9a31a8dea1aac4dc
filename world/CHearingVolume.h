#pragma once
// An invisible scene node that keeps a spherical phantom centred on its owner, so
// that projectiles flying past the owner are noticed: the owner's callback runs for
// each (the player plays bullet whiz-bys). Owned by its owner. Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "platform/physics/PhysicsIds.h"
#include "scene/CollisionGroups.h"
#include "scene/SceneNode.h"

class CHearingVolume : public SceneNode {
 public:
  using Callback = void (*)(SceneNode& owner, CBullet& bullet);

  CHearingVolume() = default;
  ~CHearingVolume() override;
  // The owner destroys the volume.
  void Destroy() override {}

  // Builds the phantom (sphere of the radius, filter info the id, this volume as its
  // owner property) and adds it when a physics world exists. The second float is not
  // used.
  void Init(SceneNode* owner, uint32_t id, float radius, float unused, Callback callback);
  // Follows the owner's centroid (the origin without an owner).
  void BeginUpdate(float dt) override;
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override;
  uint32_t GetCollisionId() const override { return m_collisionId; }
  void SetCollisionId(uint32_t id) override { m_collisionId = id; }

  kestrel::physics::ObjectId GetPhantom() const { return m_phantom; }

  // The player's callback: a whiz-by at the bullet for the avatar nearest it.
  static void PlayBulletWhizBys(SceneNode& owner, CBullet& bullet);
  // The frame of a deflection: up is the bullet's direction reflected at the normal.
  static CMatrix BuildDeflectionFrame(const CVector3& forward, const CVector3& normal, const CVector3& position);
  // Whether the bullet-shield cheat is on. No cheat entry of this program sets it.
  static bool IsBulletShieldOn() { return false; }

 private:
  SceneNode* m_owner = nullptr;
  kestrel::physics::ObjectId m_phantom = 0;
  uint32_t m_collisionId = CLSN_ID_NONE;
  Callback m_callback = nullptr;
};
