#pragma once
// The rigid body of a prop, smart object, piece of debris or dropped item, and the
// spherical phantom of thrown charges and created objects. Bodies carry their owner
// (property 1) so that ray hits and contacts lead back to the scene node, and a
// pushable mark (property 2) that character controllers read. Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CQuaternion.h"
#include "core/CVector3.h"
#include "platform/physics/PhysicsIds.h"

namespace kestrel::physics {
enum MotionType : int;
}

class SceneNode;
struct CollisionPartRecord;

namespace Physics::StaticObject {

class CollisionInstance {
 public:
  // The object's bounding box: a centre offset and three half axes.
  struct Extents {
    CVector3 centre{0.0f, 0.0f, 0.0f};
    CVector3 halfAxes[3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.5f}};
  };
  struct Attributes {
    float density = 1.0f;  // mass per unit of shape volume
    float friction = 0.5f;
    float restitution = 0.4f;
    bool pushable = false;
  };
  // Any value other than sphere, capsule and a usable custom gives a box.
  enum Shape : int { kSphere = 0, kCapsule = 1, kBox = 2, kCustom = 3 };

  CollisionInstance() = default;
  CollisionInstance(const CollisionInstance&) = delete;
  CollisionInstance& operator=(const CollisionInstance&) = delete;
  ~CollisionInstance() { Destroy(); }

  // Replaces any body by a new one in the world, owned by the node. A custom shape
  // whose definition is not loaded, or no physics world, leaves the instance without
  // a body.
  void Create(const Extents& extents, const Attributes& attributes, int shape, const CMatrix& matrix,
              uint32_t customDefinition, SceneNode* owner);
  void Destroy() { DeleteRigidBody(); }
  void DeleteRigidBody();
  bool HasBody() const { return m_body != 0; }
  kestrel::physics::ObjectId GetBody() const { return m_body; }

  void SetCollisionFilterInfo(uint32_t collisionId);
  void SetMotionType(kestrel::physics::MotionType type);
  // The body follows the key frames it is given (ApplyKeyFrame).
  void MakeKeyframed();
  // The body moves under the simulation's forces.
  void MakeDynamic();
  // Whether the body follows key frames or does not move at all (false without a body).
  bool IsKeyframedOrFixed() const;
  // The body's linear and angular velocities; zero without a body.
  CVector3 GetLinearVelocity() const;
  CVector3 GetAngularVelocity() const;
  // Sets the body's linear and angular velocities, waking it when asked to.
  void SetVelocities(const CVector3& linear, const CVector3& angular, bool wake);
  // Sets the body's linear velocity only, waking it.
  void SetLinearVelocity(const CVector3& linear);
  // Whether the body is awake (false without a body).
  bool IsActive() const;
  // Puts the body to sleep at once; it wakes when activated or struck.
  void Deactivate();
  // Whether the simulation may put the resting body to sleep by itself (on for a new
  // body); with it off only Deactivate does.
  void SetAutoDeactivation(bool enabled);
  // Wakes the body and gives it the linear and angular impulses.
  void ApplyImpulse(const CVector3& linear, const CVector3& angular);
  // Wakes the body and gives it the impulse at the world point.
  void ApplyPointImpulse(const CVector3& impulse, const CVector3& point);
  // Drives a key-framed body to the target over the step (inverse step: 59.94 / the
  // frame step); a body within 1 cm and a rotation term of 0.01 is stopped once.
  void ApplyKeyFrame(const CVector3& position, const CQuaternion& rotation, float inverseStep);
  void ApplyKeyFrame(const CMatrix& matrix, float inverseStep);
  void ApplyForce(const CVector3& force);
  // Rows right, front, up, position; untouched without a body.
  void GetTransform(CMatrix& matrix) const;
  void SetTransform(const CMatrix& matrix);
  void SetPosition(const CVector3& position);
  void GetAabb(CVector3& min, CVector3& max) const;
  void SetIsPushable(bool pushable);
  bool IsPushable() const;
  int GetNumParts() const;
  // The part record of a custom body's child, or the body shape's own (null for the
  // default shapes).
  const CollisionPartRecord* GetPart(int index) const;
  bool IsMoving() const { return m_moving; }

  // The default capsule of the extents: along local z from (0, 0, h) to (0, 0, -h).
  static void DefaultCapsule(const Extents& extents, float& radius, float& h);

 private:
  kestrel::physics::ObjectId m_body = 0;
  bool m_moving = false;
};

class PhantomInstance {
 public:
  PhantomInstance() = default;
  PhantomInstance(const PhantomInstance&) = delete;
  PhantomInstance& operator=(const PhantomInstance&) = delete;
  ~PhantomInstance();

  // A sphere of the radius in group 16 at the matrix's position, owned by the node.
  void Create(float radius, const CMatrix& matrix, SceneNode* owner);
  void SetCollisionFilterInfo(uint32_t collisionId);
  // The height is kept at -5000 or above (a NaN height becomes -5000).
  void SetPosition(const CVector3& position);
  // The owner goes away while the phantom lives on.
  void RemoveOwnerRefernce();
  kestrel::physics::ObjectId GetPhantom() const { return m_phantom; }

 private:
  kestrel::physics::ObjectId m_phantom = 0;
};

}  // namespace Physics::StaticObject
