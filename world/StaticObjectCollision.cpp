/*
 * Gives a scene object a rigid body or a sphere phantom in the physics world and passes
 * engine-side positions, velocities and impulses on to it. Create has to come first: it picks or
 * builds a shape, derives the mass and adds the body with its owner's address as a property. From
 * then on the stored id is the link to the kit, and an id of 0 turns the other calls into no-ops
 * or neutral results. A body is driven either by velocities, forces and impulses or by target
 * poses through ApplyKeyFrame.
 */
#include "world/StaticObjectCollision.h"

#include <cmath>

#include "core/Print.h"
#include "scene/CollisionGroups.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"
#include "world/StaticCollisionDefinition.h"

namespace kit = kestrel::physics;

namespace Physics::StaticObject {

namespace {

CQuaternion RotationOf(const CMatrix& matrix) {
  CQuaternion rotation;
  rotation.SetFromMatrix(matrix);
  return rotation;
}

}  // namespace

// The longest half axis, the first on a tie, is picked to set the length. The radius is the length
// of the other two added as vectors, so perpendicular ones of 0.6 and 0.8 give 1.0, enough to
// reach the corners of the cross-section.
void CollisionInstance::DefaultCapsule(const Extents& extents, float& radius, float& h) {
  int axis = 0;
  for (int i = 1; i < 3; ++i) {
    if (extents.halfAxes[i].LengthSquared() > extents.halfAxes[axis].LengthSquared()) axis = i;
  }
  const CVector3 others = extents.halfAxes[(axis + 1) % 3] + extents.halfAxes[(axis + 2) % 3];
  radius = others.Length();
  h = (extents.halfAxes[axis].Length() - 2.0f * radius) / 2.0f;
}

void CollisionInstance::Create(const Extents& extents, const Attributes& attributes, int shape, const CMatrix& matrix,
                               uint32_t customDefinition, SceneNode* owner) {
  // Dropping the old body first means that each early return below leaves the object with no body,
  // not with an outdated one.
  DeleteRigidBody();
  if (g_phkWorld == 0) return;
  kit::ShapeId bodyShape = 0;
  bool ownsShape = true;
  CVector3 position = matrix.GetPos();
  // A custom shape with a definition id of 0 falls through to the box below.
  if (shape == kCustom && customDefinition != 0) {
    CustomCollisionResouceHandler::CustomCollisionDefinition* definition =
        g_pCustomCollisionResourceHandler != nullptr
            ? g_pCustomCollisionResourceHandler->GetDefinitionByNameCrc(customDefinition)
            : nullptr;
    if (definition == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "StaticObjectCollision: no custom collision definition 0x%08x; the object gets no body\n",
                   customDefinition);
      return;
    }
    bodyShape = definition->CreateHavokListShapeAndItsParts(*g_pCustomCollisionResourceHandler);
    // The compound is cached in the definition and shared by every object that uses it; its
    // reference is the handler's, to be released in Reset and not here.
    ownsShape = false;
  } else {
    const CVector3* e = extents.halfAxes;
    if (shape == kSphere) {
      // The three half axes summed reach a corner of the box, so the sphere encloses it:
      // perpendicular half sides of 1, 2 and 2 give a radius of 3.
      bodyShape = kit::CreateSphereShape((e[0] + e[1] + e[2]).Length());
    } else if (shape == kCapsule) {
      float radius = 0.0f, h = 0.0f;
      DefaultCapsule(extents, radius, h);
      bodyShape = kit::CreateCapsuleShape({0.0f, 0.0f, h}, {0.0f, 0.0f, -h}, radius);
    } else {
      bodyShape = kit::CreateBoxShape(
          {std::fmax(e[0].Length(), 0.01f), std::fmax(e[1].Length(), 0.01f), std::fmax(e[2].Length(), 0.01f)}, 0.1f);
    }
    // Only the shapes built from the extents shift to their centre; parts of a custom definition
    // carry their own offsets.
    position += extents.centre;
  }
  if (bodyShape == 0) return;
  kit::RigidBodyCinfo cinfo;
  cinfo.shape = bodyShape;
  cinfo.position = ToKit(position);
  cinfo.rotation = ToKit(RotationOf(matrix));
  cinfo.collisionFilterInfo = 0;
  cinfo.linearDamping = 0.0f;
  cinfo.angularDamping = 0.05f;
  cinfo.friction = attributes.friction;
  cinfo.restitution = attributes.restitution;
  cinfo.motionType = kit::MOTION_DYNAMIC;
  // Has to run before CreateRigidBody, as it writes the mass properties into cinfo. A density of
  // 500 and a volume of 0.2 make a mass of 100.
  kit::SetShapeVolumeMassProperties(bodyShape, attributes.density * kit::ComputeShapeVolume(bodyShape), cinfo);
  m_body = kit::CreateRigidBody(cinfo);
  // Comes before the failure check so that a shape made above is released either way; a live body
  // relies on its own reference from here on.
  if (ownsShape) kit::RemoveShapeReference(bodyShape);
  if (m_body == 0) return;
  if (attributes.pushable) kit::AddProperty(m_body, kPropertyPushable, 0);
  kit::AddEntity(g_phkWorld, m_body);
  kit::AddProperty(m_body, kPropertyOwner, reinterpret_cast<uintptr_t>(owner));
}

void CollisionInstance::DeleteRigidBody() {
  if (m_body == 0) return;
  kit::RemoveEntity(m_body);
  m_body = 0;
}

void CollisionInstance::SetCollisionFilterInfo(uint32_t collisionId) {
  if (m_body != 0) kit::SetCollisionFilterInfo(m_body, collisionId);
}

void CollisionInstance::MakeKeyframed() { SetMotionType(kit::MOTION_KEYFRAMED); }
void CollisionInstance::MakeDynamic() { SetMotionType(kit::MOTION_DYNAMIC); }

bool CollisionInstance::IsKeyframedOrFixed() const {
  if (m_body == 0) return false;
  const kit::MotionType type = kit::GetMotionType(m_body);
  return type == kit::MOTION_KEYFRAMED || type == kit::MOTION_FIXED;
}

CVector3 CollisionInstance::GetLinearVelocity() const {
  return m_body != 0 ? FromKit(kit::GetLinearVelocity(m_body)) : CVector3(0.0f, 0.0f, 0.0f);
}

CVector3 CollisionInstance::GetAngularVelocity() const {
  return m_body != 0 ? FromKit(kit::GetAngularVelocity(m_body)) : CVector3(0.0f, 0.0f, 0.0f);
}

void CollisionInstance::SetMotionType(kit::MotionType type) {
  if (m_body != 0) kit::SetMotionType(m_body, type);
}

void CollisionInstance::SetVelocities(const CVector3& linear, const CVector3& angular, bool wake) {
  if (m_body == 0) return;
  if (wake && !kit::IsActive(m_body) && kit::GetObjectWorld(m_body) != 0) kit::Activate(m_body);
  kit::SetLinearVelocity(m_body, ToKit(linear));
  kit::SetAngularVelocity(m_body, ToKit(angular));
}

void CollisionInstance::SetLinearVelocity(const CVector3& linear) {
  if (m_body == 0) return;
  if (!kit::IsActive(m_body) && kit::GetObjectWorld(m_body) != 0) kit::Activate(m_body);
  kit::SetLinearVelocity(m_body, ToKit(linear));
}

bool CollisionInstance::IsActive() const { return m_body != 0 && kit::IsActive(m_body); }

void CollisionInstance::Deactivate() {
  if (m_body != 0) kit::Deactivate(m_body);
}

void CollisionInstance::SetAutoDeactivation(bool enabled) {
  if (m_body != 0) kit::SetAutoDeactivation(m_body, enabled);
}

void CollisionInstance::ApplyImpulse(const CVector3& linear, const CVector3& angular) {
  if (m_body == 0) return;
  if (!kit::IsActive(m_body) && kit::GetObjectWorld(m_body) != 0) kit::Activate(m_body);
  kit::ApplyLinearImpulse(m_body, ToKit(linear));
  if (!kit::IsActive(m_body) && kit::GetObjectWorld(m_body) != 0) kit::Activate(m_body);
  kit::ApplyAngularImpulse(m_body, ToKit(angular));
}

void CollisionInstance::ApplyPointImpulse(const CVector3& impulse, const CVector3& point) {
  if (m_body == 0) return;
  if (!kit::IsActive(m_body) && kit::GetObjectWorld(m_body) != 0) kit::Activate(m_body);
  kit::ApplyPointImpulse(m_body, ToKit(impulse), ToKit(point));
}

void CollisionInstance::ApplyKeyFrame(const CVector3& position, const CQuaternion& rotation, float inverseStep) {
  if (m_body == 0) return;
  kit::Quat target = ToKit(rotation);
  const float length = std::sqrt(target.x * target.x + target.y * target.y + target.z * target.z + target.w * target.w);
  if (length != 0.0f) target = {target.x / length, target.y / length, target.z / length, target.w / length};
  kit::Vec3 current;
  kit::Quat currentRotation;
  kit::GetTransform(m_body, current, currentRotation);
  // For unit quaternions this is the cosine of half the angle between target and current pose. A
  // turn of 20 degrees gives 0.985, which is off by more than 0.01 and counts as movement; 10
  // degrees gives 0.996 and does not. Distance counts beyond 0.01 units. Both are measured from
  // the body's real pose, so small steps add up until they pass.
  const float dot = target.x * currentRotation.x + target.y * currentRotation.y + target.z * currentRotation.z +
                    target.w * currentRotation.w;
  // q and -q are the same rotation; the engine may hand back either sign.
  const bool moved = FromKit(current).DistanceSquared(position) > 0.0001f || std::fabs(std::fabs(dot) - 1.0f) > 0.01f;
  if (moved) {
    kit::ApplyHardKeyFrame(m_body, ToKit(position), target, inverseStep);
    m_moving = true;
    return;
  }
  // Runs once, on the first call after the movement ends: velocities left from the last key frame
  // would carry the body past its target. Later calls leave a resting body alone.
  if (m_moving) {
    kit::Activate(m_body);
    kit::SetLinearVelocity(m_body, {});
    kit::SetAngularVelocity(m_body, {});
  }
  m_moving = false;
}

void CollisionInstance::ApplyKeyFrame(const CMatrix& matrix, float inverseStep) {
  ApplyKeyFrame(matrix.GetPos(), RotationOf(matrix), inverseStep);
}

void CollisionInstance::ApplyForce(const CVector3& force) {
  if (m_body != 0) kit::ApplyForce(m_body, ToKit(force));
}

void CollisionInstance::GetTransform(CMatrix& matrix) const {
  if (m_body == 0) return;
  kit::Vec3 position;
  kit::Quat rotation;
  kit::GetTransform(m_body, position, rotation);
  FromKit(rotation).GetMatrix(matrix);
  matrix.SetPos(FromKit(position));
  matrix.m[3][3] = 1.0f;
}

void CollisionInstance::SetTransform(const CMatrix& matrix) {
  if (m_body == 0) return;
  kit::Activate(m_body);
  kit::SetTransform(m_body, ToKit(matrix.GetPos()), ToKit(RotationOf(matrix)));
}

void CollisionInstance::SetPosition(const CVector3& position) {
  if (m_body == 0) return;
  kit::Activate(m_body);
  kit::SetPosition(m_body, ToKit(position));
}

void CollisionInstance::GetAabb(CVector3& min, CVector3& max) const {
  if (m_body == 0) return;
  kit::Vec3 low, high;
  kit::GetAabb(m_body, low, high);
  min = FromKit(low);
  max = FromKit(high);
}

void CollisionInstance::SetIsPushable(bool pushable) {
  if (m_body == 0) return;
  // Only the presence of the property counts, not its value of 0. It belongs to the body, so a new
  // Create starts over from attributes.pushable.
  if (pushable) kit::AddProperty(m_body, kPropertyPushable, 0);
  else kit::RemoveProperty(m_body, kPropertyPushable);
}

bool CollisionInstance::IsPushable() const { return m_body != 0 && kit::HasProperty(m_body, kPropertyPushable); }

int CollisionInstance::GetNumParts() const {
  const kit::ShapeId shape = m_body != 0 ? kit::GetObjectShape(m_body) : 0;
  if (shape == 0) return 0;
  return kit::GetShapeKind(shape) == kit::ShapeKind::List ? kit::GetNumListChildren(shape) : 1;
}

const CollisionPartRecord* CollisionInstance::GetPart(int index) const {
  const kit::ShapeId shape = m_body != 0 ? kit::GetObjectShape(m_body) : 0;
  if (shape == 0) return nullptr;
  kit::ShapeId holder = shape;
  // An index outside the list reads the list shape's own user data, and a shape that is no list
  // ignores the index.
  if (kit::GetShapeKind(shape) == kit::ShapeKind::List && index >= 0 && index < GetNumParts()) {
    holder = kit::GetListChild(shape, index);
    if (kit::GetShapeKind(holder) == kit::ShapeKind::Transform) holder = kit::GetTransformChild(holder);
  }
  return reinterpret_cast<const CollisionPartRecord*>(kit::GetShapeUserData(holder));
}

PhantomInstance::~PhantomInstance() {
  if (m_phantom == 0) return;
  kit::DestroyPhantom(m_phantom);
  m_phantom = 0;
}

void PhantomInstance::Create(float radius, const CMatrix& matrix, SceneNode* owner) {
  if (m_phantom != 0) kit::DestroyPhantom(m_phantom);
  m_phantom = 0;
  const kit::ShapeId sphere = kit::CreateSphereShape(radius);
  // The filter is CLSN_ID_PLAYER_ONLY until SetCollisionFilterInfo changes it. Only the matrix's
  // position is used, since a sphere looks the same in every orientation.
  m_phantom = kit::CreateSimpleShapePhantom(sphere, ToKit(matrix.GetPos()), CLSN_ID_PLAYER_ONLY);
  kit::RemoveShapeReference(sphere);
  if (m_phantom == 0) return;
  if (g_phkWorld != 0) kit::AddPhantom(g_phkWorld, m_phantom);
  kit::AddProperty(m_phantom, kPropertyOwner, reinterpret_cast<uintptr_t>(owner));
}

void PhantomInstance::SetCollisionFilterInfo(uint32_t collisionId) {
  if (m_phantom != 0) kit::SetCollisionFilterInfo(m_phantom, collisionId);
}

void PhantomInstance::SetPosition(const CVector3& position) {
  if (m_phantom == 0) return;
  CVector3 placed = position;
  // The negated test also catches NaN, for which the comparison is false: both -6000 and NaN
  // become -5000.
  if (!(placed.z >= -5000.0f)) placed.z = -5000.0f;
  kit::SetPhantomPosition(m_phantom, ToKit(placed));
}

// For an owner that goes away before its phantom: the property holds a bare address, which would
// otherwise be left dangling.
void PhantomInstance::RemoveOwnerRefernce() {
  if (m_phantom != 0) kit::RemoveProperty(m_phantom, kPropertyOwner);
}

}  // namespace Physics::StaticObject
