#pragma once
// A fixed box of the level's world collision in a benchmark's physics world.

#include "platform/physics/Physics.h"
#include "scene/CollisionGroups.h"

namespace benchsupport {

inline kestrel::physics::ObjectId AddFixedBox(kestrel::physics::WorldId world, const kestrel::physics::Vec3& half,
                                              const kestrel::physics::Vec3& position) {
  namespace kit = kestrel::physics;
  const kit::ShapeId shape = kit::CreateBoxShape(half, 0.0f);
  kit::RigidBodyCinfo cinfo;
  cinfo.shape = shape;
  cinfo.position = position;
  cinfo.motionType = kit::MOTION_FIXED;
  cinfo.collisionFilterInfo = CLSN_ID_WORLD;
  const kit::ObjectId body = kit::CreateRigidBody(cinfo);
  kit::RemoveShapeReference(shape);
  kit::AddEntity(world, body);
  return body;
}

}  // namespace benchsupport
