#pragma once
// Loose things that fly, fall and disappear: spent shells, knocked-off helmets,
// pieces thrown out by objects, the debris of object types marked as thrown. A thrown
// object is a static object (mesh, render node, fades) from the static-object
// factory's "ThrownObjects" or "RecycledThrownObjects" pool; one made with new deletes
// itself. It moves by a simple motion of its own (velocity in units per second,
// gravity, an optional spin; no collision) or as a rigid body in the physics world
// whose transform it copies every frame. It lives for a number of frames, then
// vanishes at once or fades out. Bullets push it. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/CVector3.h"
#include "objects/CStaticObject.h"
#include "world/HavokBase.h"

class CThrownObject;

// The listener on a thrown object's physics body: hands the object the first contact
// of each simulation step with the struck surface's sound index and the speed of the
// impact.
class CHKThrownObjCollisionListener : public Physics::BodyCollisionListener {
 public:
  explicit CHKThrownObjCollisionListener(CThrownObject* owner) : m_owner(owner) {}
  void ContactPointAdded(const Physics::BodyContact& contact) override;
  void ContactProcess() override { m_reported = false; }

  bool m_reported = false;  // a contact was reported in this step
  CThrownObject* m_owner = nullptr;
};

class CThrownObject : public CStaticObject {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr float kGravityPerUpdate = 0.16349687f;  // 9.8 / 59.94, once per update
  // The fade when the life time of an object with the fade flag runs out.
  static constexpr float kFadeOutTime = 2.0f;

  enum Flags : uint8_t { kFadeOut = 0x02, kMarked = 0x04, kRecyclable = 0x10, kGravity = 0x80 };
  enum State : int32_t { kResting = 0, kMoving = 1, kFading = 2 };
  enum MotionMode : int32_t { kSimpleMotion = 0, kPhysicsBody = 1 };
  enum Kind : int32_t { kDefault = 1, kHelmet = 2, kOther = 3 };

  CThrownObject() = default;
  ~CThrownObject() override;

  void Init() override;
  int GetObjectType() const override { return 4; }
  bool IsMoving() const override { return true; }
  CThrownObject* AsThrownObject() override { return this; }
  void SetVelocity(const CVector3& velocity);
  void AddVelocity(const CVector3& velocity);
  // Spins the object about the axis's direction (stored as a unit vector, so that the
  // turn keeps the object's shape; a zero axis spins nothing) at the rate, radians a
  // second.
  void SetSpin(const CVector3& axis, float rate);
  void SetTypeFromCRC(uint32_t type);
  // A helmet striking a surface faster than 1.0 plays the surface's impact sound.
  void CollisionListenerCallback(int soundIndex, float speed, const CVector3& position);

  void SetupHavokBody();
  // The body, then its collision listener (helmets knocked off soldiers).
  void SetupHavokBodyAndListener();
  // Only with the physics body: the body's contacts reach CollisionListenerCallback.
  void AddHavokListener();
  const CHKThrownObjCollisionListener* GetCollisionListener() const { return m_collisionListener; }
  void AddHavokImpulse(const CVector3& linear, const CVector3& angular);
  void HavokUpdate();

  void BeginUpdate(float dt) override;
  void OnCollision(const CCollision&) override {}
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override;
  void PostUpdate(float dt) override;
  void MarkForDestruction(int frameDelay) override;
  // Takes the object's own proximity tracker off the triggers (its pool slot is
  // freed after).
  void CleanUp();
  // A second registration with the proximity triggers, made by Init.
  ProximityTracker& GetOwnProximityTracker() { return m_ownProximityTracker; }
  void IGO_Recycle() override { MarkForDestruction(1); }
  // Returns a pooled object to its pool; one made with new is deleted.
  void Destroy() override;

  float m_mass = 0.0f;
  float m_lifeTime = 0.0f;  // frames
  // The simple motion's spin: the object turns about the axis (a unit vector through
  // its position) by the rate, radians a second; a rate of 0 does not spin. Init
  // clears both; the code that throws the object may set them after (SetSpin).
  CVector3 m_spinAxis{0.0f, 0.0f, 0.0f};
  float m_spinRate = 0.0f;
  float m_restitution = 0.4f;
  float m_friction = 0.5f;
  float m_bulletResponse = 0.0f;
  uint32_t m_ownerValue = 0;
  uint8_t m_flags = 0;
  int32_t m_state = kResting;
  int32_t m_motionMode = kSimpleMotion;
  int32_t m_kind = kDefault;

  const CVector3& GetVelocity() const { return m_velocity; }

 private:
  CHKThrownObjCollisionListener* m_collisionListener = nullptr;  // owned
  ProximityTracker m_ownProximityTracker;
};
