#pragma once
// The kit's side of the level's physics world (world/HavokBase.h): the conversions
// between the game's vectors and the kit's, the ray input the game casts, and the
// ray-hit collectors of its queries. For world/'s own sources and the ragdoll, which
// drives its bodies through the kit; the rest of the game asks HavokBase.h's queries.
// Main thread.

#include <cstdint>

#include "core/CQuaternion.h"
#include "core/CVector3.h"
#include "platform/physics/Physics.h"
#include "world/HavokBase.h"

namespace Physics {

inline kestrel::physics::Vec3 ToKit(const CVector3& v) { return {v.x, v.y, v.z}; }
inline CVector3 FromKit(const kestrel::physics::Vec3& v) { return {v.x, v.y, v.z}; }
// The game's quaternions reach the kit as (x, y, z, -w).
inline kestrel::physics::Quat ToKit(const CQuaternion& q) { return {q.x(), q.y(), q.z(), -q.w()}; }
inline CQuaternion FromKit(const kestrel::physics::Quat& q) { return CQuaternion(q.x, q.y, q.z, -q.w); }

// A ray input as the game casts it: filter on, the collision id as filter info.
kestrel::physics::WorldRayCastInput MakeRayInput(const CVector3& from, const CVector3& to, uint32_t collisionId);

// Closest hit, with hits on two scene nodes left out.
class SceneNodeExcludingHitCollector : public kestrel::physics::ClosestRayHitCollector {
 public:
  SceneNodeExcludingHitCollector(const SceneNode* first, const SceneNode* second) : m_first(first), m_second(second) {}
  void AddRayHit(const kestrel::physics::RayHit& hit) override;

 private:
  const SceneNode* m_first;
  const SceneNode* m_second;
};

// The smallest hit fraction above 0.05 (the aiming ray starts inside the player);
// the caller sets m_fraction before the cast.
class myHitCollector : public kestrel::physics::RayHitCollector {
 public:
  void AddRayHit(const kestrel::physics::RayHit& hit) override;
  float m_fraction = 1.0f;
};

}  // namespace Physics
