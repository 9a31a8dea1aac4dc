#pragma once
// Loose things that fly, fall and disappear: spent shells, knocked-off helmets,
// pieces thrown out by objects. A thrown object moves by a simple motion of its own
// (velocity in units per second, gravity, an optional spin; no collision) or as a
// rigid body in the physics world whose transform it copies every frame. It lives
// for a number of frames, then vanishes. Bullets push it. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/CVector3.h"
#include "objects/GameObjectFactory.h"
#include "render/SceneNode.h"
#include "world/StaticObjectCollision.h"

class CStaticMesh;

class CThrownObject : public SceneNode, public IGameObject {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr float kGravityPerUpdate = 0.16349687f;  // 9.8 / 59.94, once per update
  static constexpr uint32_t kCollisionId = 19;

  enum Flags : uint8_t { kFadeOut = 0x02, kMarked = 0x04, kRecyclable = 0x10, kGravity = 0x80 };
  enum State : int32_t { kResting = 0, kMoving = 1, kFading = 2 };
  enum MotionMode : int32_t { kSimpleMotion = 0, kPhysicsBody = 1 };
  enum Kind : int32_t { kDefault = 1, kHelmet = 2, kOther = 3 };

  CThrownObject() = default;
  ~CThrownObject() override;

  void Init();
  void SetVelocity(const CVector3& velocity);
  void AddVelocity(const CVector3& velocity);
  CVector3 GetWorldLinearVelocity() const override { return m_velocity; }
  void SetTypeFromCRC(uint32_t type);
  // A helmet striking a surface faster than 1.0 plays the surface's impact sound.
  void CollisionListenerCallback(int soundIndex, float speed, const CVector3& position);

  void SetupHavokBody();
  void AddHavokImpulse(const CVector3& linear, const CVector3& angular);
  void HavokUpdate();

  void BeginUpdate(float dt) override;
  void OnCollision(const CCollision&) override {}
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override;
  void PostUpdate(float dt) override;
  void MarkForDestruction(int frameDelay) override;
  void IGO_Recycle() override { MarkForDestruction(1); }
  // Returns a pooled object to its pool; one made with new is deleted.
  void Destroy() override;
  uint32_t GetCollisionId() const override { return m_collisionId; }
  void SetCollisionId(uint32_t id) override;

  void SetMesh(CStaticMesh* mesh) { m_mesh = mesh; }
  void SetSpin(const CVector3& axis, float radiansPerSecond) {
    m_spinAxis = axis;
    m_spinRate = radiansPerSecond;
  }

  float m_mass = 0.0f;
  float m_lifeTime = 0.0f;  // frames
  float m_restitution = 0.4f;
  float m_friction = 0.5f;
  float m_bulletResponse = 0.0f;
  uint32_t m_ownerValue = 0;
  uint8_t m_flags = 0;
  int32_t m_state = kResting;
  int32_t m_motionMode = kSimpleMotion;
  int32_t m_kind = kDefault;

  const Physics::StaticObject::CollisionInstance& GetBody() const { return m_body; }
  const CVector3& GetVelocity() const { return m_velocity; }

 private:
  Physics::StaticObject::CollisionInstance m_body;
  CStaticMesh* m_mesh = nullptr;
  CVector3 m_velocity{0.0f, 0.0f, 0.0f};  // units per second
  CVector3 m_spinAxis{0.0f, 0.0f, 0.0f};
  float m_spinRate = 0.0f;
  uint32_t m_collisionId = 255;
};
