/*
 * Simulates loose objects that are thrown or knocked about until their lifetime runs out. Setting
 * or adding velocity, or setting up a physics body, puts the object in the moving state, and the
 * lifetime counts down only there. In simple motion BeginUpdate integrates velocity and spin
 * itself; with a physics body it copies the body's transform instead. PostUpdate passes the
 * transform to the render node and, once the lifetime is spent and any fade has finished, marks
 * the object for destruction. Destroy then returns it to its pool or deletes it.
 */
#include "objects/CThrownObject.h"

#include <cmath>

#include "audio/GameSoundEvents.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "scene/CBullet.h"
#include "objects/CProjectileBullet.h"
#include "objects/StaticObjectFactory.h"
#include "scene/CCollision.h"
#include "scene/CollisionGroups.h"
#include "render/CRigidRenderNode.h"
#include "render/CStaticMesh.h"
#include "scriptobjects/ProximityManagement.h"
#include "world/HavokBase.h"
#include "world/StaticObjectCollision.h"

namespace {

constexpr uint32_t kHelmetType = 0x7D06EB90u;  // "Helmet"
constexpr uint32_t kOtherTypes[] = {0x18991A24u, 0xF07E6DFCu, 0xAA46EAA9u, 0xA17EC151u};

}  // namespace

void CThrownObject::Init() {
  CStaticObject::Init();
  m_flags = static_cast<uint8_t>((m_flags | kGravity) & ~(0x08 | 0x20 | 0x40));
  m_state = kResting;
  m_motionMode = kSimpleMotion;
  m_ownerValue = 0;
  SetCollisionId(CLSN_ID_ENVIRONMENT_ONLY);
  m_spinAxis = CVector3(0.0f, 0.0f, 0.0f);
  m_spinRate = 0.0f;
  // A mass of zero or less is replaced so that SetupHavokBody derives a positive density.
  if (m_mass <= 0.0f) m_mass = 5.0f;
  m_ownProximityTracker.Set(this, ProximityTracker::kObject);
  RegisterProximityTracker(&m_ownProximityTracker);
}

// The tracker is a member of the object, so it must be unregistered before the memory is reused or
// freed; Destroy does this first.
void CThrownObject::CleanUp() { UnRegisterProximityTracker(&m_ownProximityTracker); }

void CThrownObject::SetVelocity(const CVector3& velocity) {
  m_velocity = velocity;
  m_state = kMoving;
}

// The axis is normalised, so its length does not affect the rate: axis (0, 0, 2) with rate 3 is
// stored as (0, 0, 1) and 3. A zero axis stops the spin. The state is left alone, so a resting
// object does not turn until something sets it moving.
void CThrownObject::SetSpin(const CVector3& axis, float rate) {
  const float length = axis.Length();
  m_spinAxis = length > 0.0f ? axis * (1.0f / length) : CVector3(0.0f, 0.0f, 0.0f);
  m_spinRate = length > 0.0f ? rate : 0.0f;
}

void CThrownObject::AddVelocity(const CVector3& velocity) {
  m_velocity += velocity;
  m_state = kMoving;
}

void CThrownObject::SetTypeFromCRC(uint32_t type) {
  m_kind = kDefault;
  if (type == kHelmetType) m_kind = kHelmet;
  for (uint32_t other : kOtherTypes) {
    if (type == other) m_kind = kOther;
  }
}

void CThrownObject::CollisionListenerCallback(int soundIndex, float speed, const CVector3& position) {
  if (m_kind == kHelmet && speed > 1.0f) PlayImpactSound(soundIndex, 4, position, false, false);
}

void CThrownObject::SetupHavokBody() {
  // Mode and state change before the early return, so calling this again keeps the existing body
  // but sets the object moving.
  m_motionMode = kPhysicsBody;
  m_state = kMoving;
  if (GetCollisionInstance() != nullptr) return;
  Physics::StaticObject::CollisionInstance::Extents extents;
  if (CStaticMesh* mesh = GetMesh()) {
    mesh->GetCenter(extents.centre);
    mesh->GetBasis(extents.halfAxes[0], extents.halfAxes[1], extents.halfAxes[2]);
  } else {
    extents.centre = CVector3(0.0f, 0.0f, 0.0f);
    extents.halfAxes[0] = CVector3(1.0f, 0.0f, 0.0f);
    extents.halfAxes[1] = CVector3(0.0f, 1.0f, 0.0f);
    extents.halfAxes[2] = CVector3(0.0f, 0.0f, 1.0f);
  }
  Physics::StaticObject::CollisionInstance::Attributes attributes;
  // The triple product is negative for left-handed axes, hence the absolute value. The fallback
  // axes give 1, so a mass of 5 gives density 5; a flat mesh gives 0, and the mass itself is used
  // to avoid dividing by zero.
  const float volume = std::fabs(extents.halfAxes[0].Dot(extents.halfAxes[1].Cross(extents.halfAxes[2])));
  attributes.density = volume > 0.0f ? m_mass / volume : m_mass;
  attributes.friction = m_friction;
  attributes.restitution = m_restitution;
  attributes.pushable = false;
  auto* body = new Physics::StaticObject::CollisionInstance;
  body->Create(extents, attributes, Physics::StaticObject::CollisionInstance::kBox, GetTMLocalToWorld(), 0, this);
  SetCollisionInstance(body);
  SetCollisionId(CLSN_ID_ENVIRONMENT_ONLY);
}

void CThrownObject::SetupHavokBodyAndListener() {
  SetupHavokBody();
  AddHavokListener();
}

// Needs the body to exist already. A second call reuses the listener and re-arms it for one more
// report.
void CThrownObject::AddHavokListener() {
  const Physics::StaticObject::CollisionInstance* instance = GetCollisionInstance();
  if (m_motionMode != kPhysicsBody || instance == nullptr || !instance->HasBody()) return;
  if (m_collisionListener == nullptr) m_collisionListener = new CHKThrownObjCollisionListener(this);
  m_collisionListener->m_reported = false;
  Physics::AddCollisionListener(instance->GetBody(), m_collisionListener);
}

CThrownObject::~CThrownObject() {
  if (m_collisionListener == nullptr) return;
  const Physics::StaticObject::CollisionInstance* instance = GetCollisionInstance();
  // The listener is detached before it is deleted, so the body is not left with a dangling
  // pointer.
  if (instance != nullptr && instance->HasBody()) Physics::RemoveCollisionListener(instance->GetBody());
  delete m_collisionListener;
  m_collisionListener = nullptr;
}

void CHKThrownObjCollisionListener::ContactPointAdded(const Physics::BodyContact& contact) {
  if (m_owner == nullptr || m_reported) return;
  m_owner->CollisionListenerCallback(Physics::GetSurfaceSoundIndex(contact.other, contact.otherShapeKey),
                                     contact.approachSpeed, contact.position);
  // The first contact uses up the report even when it is too slow for a sound.
  m_reported = true;
}

void CThrownObject::AddHavokImpulse(const CVector3& linear, const CVector3& angular) {
  if (m_motionMode != kPhysicsBody) return;
  const Physics::StaticObject::CollisionInstance* instance = GetCollisionInstance();
  if (instance == nullptr || !instance->HasBody()) {
    SysPrintMsg("THROWNOBJ: You attempted to add an impulse to a havok body that doesn't exist\n");
    return;
  }
  GetCollisionInstance()->ApplyImpulse(linear, angular);
}

void CThrownObject::HavokUpdate() {
  const Physics::StaticObject::CollisionInstance* body = GetCollisionInstance();
  if (body == nullptr || !body->HasBody()) return;
  CMatrix matrix;
  body->GetTransform(matrix);
  SetTMLocalToWorld(matrix);
}

void CThrownObject::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  CRigidRenderNode* node = GetRenderNode();
  if (node != nullptr) node->UpdateLightVolumeRn(dt);
  if (m_state == kMoving) {
    if (m_lifeTime > 0.0f) {
      m_lifeTime -= dt;
      // With 10 ticks left and a dt of 4, the lifetime goes 6, 2, then -2, which is clamped to 0.
      // Motion below still runs in that update.
      if (m_lifeTime <= 0.0f) {
        m_lifeTime = 0.0f;
        if ((m_flags & kFadeOut) != 0) {
          m_state = kFading;
          if (node != nullptr) node->FadeOut(kFadeOutTime, 0.0f);
        }
      }
    }
    // dt is in ticks, while velocity and spin rate are per second.
    const float seconds = dt / kTicksPerSecond;
    if (m_motionMode == kSimpleMotion) {
      // Gravity is added once per update, whatever dt is.
      if ((m_flags & kGravity) != 0) m_velocity.z -= kGravityPerUpdate;
      Move(m_velocity * seconds);
      if (m_spinRate != 0.0f) Rotate(m_spinAxis, m_spinRate * seconds);
    } else {
      HavokUpdate();
    }
  } else if (m_state == kFading) {
    if (node != nullptr) node->UpdateFader(dt / kTicksPerSecond);
  }
}

void CThrownObject::PostUpdate(float dt) {
  SceneNode::PostUpdate(dt);
  CRigidRenderNode* node = GetRenderNode();
  // Once the lifetime is spent the render node no longer receives the transform, so a fading
  // object stays where it was last placed.
  if (m_lifeTime > 0.0f) {
    if (node != nullptr) node->m_transform = GetTMLocalToWorld();
    return;
  }
  // Without a render node there is nothing to fade: the object goes at once.
  if ((m_flags & kFadeOut) == 0 || FadeValue() <= 0.0f) MarkForDestruction(0);
}

void CThrownObject::HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  CProjectileBullet* projectile = bullet.AsProjectile();
  if (projectile == nullptr) return;
  const CVector3 velocity = projectile->GetVelocity();
  if (m_motionMode == kSimpleMotion) {
    AddVelocity(velocity * m_bulletResponse);
    if (m_kind == kHelmet) {
      const CVector3 point = collision.m_contacts != nullptr ? collision.m_contacts->point : GetPosition();
      PlayImpactSound(1, 1, point, false, false);
    }
    return;
  }
  const CVector3 linear = velocity * 8.0f;
  CVector3 across = linear;
  if (across.LengthSquared() > 0.0f) across.SetLength(1.0f);
  // The spin axis is horizontal and perpendicular to the shot: a bullet along +X gives (0, -2, 0),
  // and a vertical one gives no spin.
  AddHavokImpulse(linear, across.Cross(CVector3(0.0f, 0.0f, 1.0f)) * 2.0f);
}

void CThrownObject::MarkForDestruction(int frameDelay) {
  // Later calls are ignored, so the first delay stands.
  if ((m_flags & kMarked) != 0) return;
  CStaticObject::MarkForDestruction(frameDelay);
  m_flags |= kMarked;
}

void CThrownObject::Destroy() {
  CleanUp();
  // Clearing the mark lets a pooled object be marked again in its next use.
  m_flags = static_cast<uint8_t>(m_flags & ~kMarked);
  if (m_slot != nullptr) {
    StaticObjectFactory::DeallocateStaticObject(this);
  } else {
    delete this;
  }
}
