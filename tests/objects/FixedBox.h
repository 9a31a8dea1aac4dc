#pragma once
// A fixed box body added to the physics world, for the object tests' walls and targets.

#include <cstdint>

#include "core/CVector3.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"

namespace objects_test {

// A fixed box of half-extents `half` centred on `position`, with the collision filter
// info, added to the world; the caller removes it.
inline kestrel::physics::ObjectId AddFixedBox(const CVector3& position, const CVector3& half, uint32_t filterInfo) {
  namespace kit = kestrel::physics;
  const kit::ShapeId shape = kit::CreateBoxShape(Physics::ToKit(half), 0.0f);
  kit::RigidBodyCinfo cinfo;
  cinfo.shape = shape;
  cinfo.position = Physics::ToKit(position);
  cinfo.motionType = kit::MOTION_FIXED;
  cinfo.collisionFilterInfo = filterInfo;
  const kit::ObjectId body = kit::CreateRigidBody(cinfo);
  kit::RemoveShapeReference(shape);
  kit::AddEntity(Physics::g_phkWorld, body);
  return body;
}

}  // namespace objects_test
