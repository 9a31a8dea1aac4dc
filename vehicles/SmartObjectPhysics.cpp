// SmartObject::Instance: the rigid body of each state, its collisions and
// forces.

#include "core/GameTicks.h"
#include "game/IEvent.h"
#include "render/CRigidRenderNode.h"
#include "render/CStaticMesh.h"
#include "scene/CCollision.h"
#include "scene/CollisionGroups.h"
#include "vehicles/SmartObjectCollisionListener.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectInstance.h"

namespace SmartObject {
namespace {

// The box of a state's body: the static mesh's bounds, or a unit box at the
// origin.
Physics::StaticObject::CollisionInstance::Extents BodyBox(const State& state) {
  Physics::StaticObject::CollisionInstance::Extents box;
  // Half axes of length 1 make a box two units across; these stay when the mesh is absent or
  // meshType is not 1.
  box.halfAxes[0] = CVector3(1.0f, 0.0f, 0.0f);
  box.halfAxes[1] = CVector3(0.0f, 1.0f, 0.0f);
  box.halfAxes[2] = CVector3(0.0f, 0.0f, 1.0f);
  const CStaticMesh* mesh = state.staticMesh.get();
  if (state.meshType == 1 && mesh != nullptr) {
    mesh->GetCenter(box.centre);
    mesh->GetBasis(box.halfAxes[0], box.halfAxes[1], box.halfAxes[2]);
  }
  return box;
}

}  // namespace

void Instance::UpdateCollisionState(const State* state) {
  Physics::StaticObject::CollisionInstance& body = m_collisionInstance;
  if (state == nullptr || (state->properties.flags & Properties::kHasBody) == 0) {
    // The body goes before the listener, because it was given a raw pointer to the listener that
    // the instance owns.
    body.Destroy();
    m_collisionListener.reset();
    return;
  }
  const Properties& properties = state->properties;
  Physics::StaticObject::CollisionInstance::Attributes attributes;
  attributes.density = properties.density;
  attributes.friction = properties.friction;
  attributes.restitution = properties.elasticity;
  // Codes 0 to 3 pass through; a larger one, such as 7, becomes a box.
  const int shape = properties.shape <= 3 ? static_cast<int>(properties.shape)
                                          : static_cast<int>(Physics::StaticObject::CollisionInstance::kBox);
  body.Create(BodyBox(*state), attributes, shape, GetTMLocalToWorld(), properties.collisionShapeId, this);
  if (properties.IsControlledByHavok()) {
    body.MakeDynamic();
  } else {
    body.MakeKeyframed();
  }
  int32_t collisionId = properties.collisionId;
  // A key-framed body with no id of its own gets the shared one; a physics-driven body keeps 0.
  if (collisionId == 0 && !properties.IsControlledByHavok())
    collisionId = static_cast<int32_t>(CLSN_ID_KEYFRAMED_SMART_OBJECT);
  SetCollisionId(static_cast<uint32_t>(collisionId));
  m_collisionListener.reset();
  if ((m_definition->flags & Definition::kContactListener) != 0 && body.HasBody()) {
    m_collisionListener = std::make_unique<CollisionListener>(*this);
    Physics::AddCollisionListener(body.GetBody(), m_collisionListener.get());
  }
}

void Instance::SetCollisionId(uint32_t id) {
  m_collisionId = static_cast<int32_t>(id);
  m_collisionInstance.SetCollisionFilterInfo(id);
}

void Instance::QueueCollisionResponse(const CCollision& collision) {
  if (m_collisionQueue.size() >= static_cast<size_t>(kCollisionQueueSize)) return;
  m_collisionQueue.push_back(collision);
}

void Instance::ProcessCollisionQueue() {
  if (m_definition == nullptr || (m_definition->flags & Definition::kContactListener) == 0) return;
  // A transition taken on a collision may queue more: only those waiting now
  // go.
  std::vector<CCollision> waiting;
  // The swap also keeps the loop valid: a push_back onto the vector being walked could move its
  // storage.
  waiting.swap(m_collisionQueue);
  for (const CCollision& collision : waiting) OnCollision(collision);
}

void Instance::OnCollision(const CCollision&) {
  // The collision's details are not passed on, so three queued contacts send three identical
  // events.
  SimpleEvent collided(kCollisionEvent);
  HandleEventOrMessage(collided);
}

void Instance::FollowBody(float dt) {
  Physics::StaticObject::CollisionInstance& body = m_collisionInstance;
  if (!body.HasBody()) return;
  const bool physicsDriven = m_state != nullptr && m_state->properties.IsControlledByHavok();
  // A free body drives the node; otherwise the node drives the body, including a physics-driven
  // one that AttachTo has key-framed.
  if (physicsDriven && !body.IsKeyframedOrFixed()) {
    CMatrix transform(true);
    body.GetTransform(transform);
    SetTMLocalToWorld(transform);
  } else if (dt > 0.0f) {
    // dt is in ticks, so the quotient is the rate per second: a dt of kTicksPerSecond / 10 gives
    // 10. The test above keeps a zero dt out of the division.
    body.ApplyKeyFrame(GetTMLocalToWorld(), kTicksPerSecond / dt);
  }
}

void Instance::ApplyForceTo(const CVector3& direction, float magnitude, float spin) {
  if (m_state == nullptr || !m_state->properties.IsControlledByHavok() || !m_collisionInstance.HasBody()) return;
  // The angular part is the z axis crossed with the direction, times spin: direction (1, 0, 0) and
  // spin 2 give (0, 2, 0).
  const CVector3 angular =
      spin != 0.0f ? CVector3(-spin * direction.y, spin * direction.x, 0.0f) : CVector3(0.0f, 0.0f, 0.0f);
  m_collisionInstance.ApplyImpulse(direction * magnitude, angular);
}

void Instance::SetPosition(const CVector3& position) {
  SceneNode::SetPosition(position);
  // The body takes the new place too; otherwise a free body's old transform would overwrite it in
  // FollowBody.
  m_collisionInstance.SetTransform(GetTMLocalToWorld());
}

}  // namespace SmartObject
