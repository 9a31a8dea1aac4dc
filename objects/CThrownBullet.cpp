/*
 * Launches, bounces and detonates grenades and other thrown bullets, whose types are read from the
 * level's records. Init starts the flight from a type's record. In each frame BeginUpdate burns
 * the fuse and adds gravity, OnCollision turns the velocity or explodes, and PostUpdate places the
 * visible body and ends an expired fuse. The visible body is a separate static object, which may
 * be absent. Explode sets off the blast and its effects, then MarkForDestruction stops the trail
 * and takes the body along. m_flags and m_flags2 carry the state between these steps.
 */
#include "objects/CThrownBullet.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "audio/GameSoundEvents.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "effects/CPSManager.h"
#include "game/CGameSettings.h"
#include "game/PlayerWeaponIds.h"
#include "game/SCoreGameSettings.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "objects/BulletFields.h"
#include "objects/CBulletFactory.h"
#include "objects/CExplosion.h"
#include "objects/CStaticObject.h"
#include "objects/EncounterManager.h"
#include "objects/HotSpotPoint.h"
#include "objects/MeshActorManager.h"
#include "objects/ObjectClassRegistrations.h"
#include "objects/ObjectSteps.h"
#include "objects/StaticObjectFactory.h"
#include "objects/WeaponProperties.h"
#include "render/CAnimLightManager.h"
#include "render/CRigidRenderNode.h"
#include "scene/CCollision.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/IAvatarContext.h"
#include "scene/WeaponClass.h"
#include "scriptobjects/ProximityManagement.h"
#include "world/HavokBase.h"
#include "world/StaticObjectCollision.h"

// Floats of the level's records are finite numbers, or refused where they are read.
using Vantor::ResourceManager::ReadFiniteFloat;

namespace {

namespace RM = Vantor::ResourceManager;

using kestrel::core::kPi;
// The attach point an attached trail asks of the grenade, which has none: the trail
// sits at the grenade's origin.
constexpr unsigned int kTrailAttachPoint = 0x16D1CB06u;

// Ties a record field to its property bit. ProcessField looks flags up in the table below, so a
// new flag needs a row there and no new case.
struct FlagField {
  uint32_t id;
  uint8_t bit;
};
constexpr FlagField kFlagFields[] = {
    {ThrownBulletField::kFlag02, ThrownBulletProperties::kFlag02},
    {ThrownBulletField::kFreeTrailVelocity, ThrownBulletProperties::kFreeTrailVelocity},
    {ThrownBulletField::kTrailAttached, ThrownBulletProperties::kTrailAttached},
    {ThrownBulletField::kTumbling, ThrownBulletProperties::kTumbling},
    {ThrownBulletField::kGravity, ThrownBulletProperties::kGravity},
    {ThrownBulletField::kExplodeOnImpact, ThrownBulletProperties::kExplodeOnImpact},
    {ThrownBulletField::kTimed, ThrownBulletProperties::kTimed},
};

// Particle systems of a detonation, by kind (7 plays only on the ground).
constexpr uint32_t kExplosionParticles[CBullet::kNumExplosionParticleTypes] = {
    0xE9F91585u, 0x70F0443Fu, 0u, 0x9993E10Au, 0xEE94D19Cu, CPSManager::kLongSmokeId, 0x009AB0B0u, 0u};

constexpr uint32_t kExplosionLight = 0x14478BD3u;
// A body is a static object made for this purpose.
constexpr int kBodyPurpose = 2;
// A hand grenade's body gets a phantom of this radius and this collision group.
constexpr float kGrenadePhantomRadius = 1.5f;
// Slower than this (units per frame) a grenade lies still.
constexpr float kRestSpeed = 0.01f;
// A grenade this near the path network (squared, ground plane) is on it; its danger spot
// is snapped to the ground within this distance.
constexpr float kOnNetworkSquared = 0.0001f;
constexpr float kHotSpotSnapDistance = 1.0f;
// The encounter hears of a grenade lying within 10 units of the player.
constexpr float kGrenadeNoticeDistanceSquared = 100.0f;
constexpr uint32_t kFragmentBulletType = 0xF69AEA8Au;
constexpr int kNumFragments = 15;

// The soldiers' groups, which a bounce tells apart.
constexpr uint32_t kSoldierGroups[] = {CLSN_ID_AXIS_CHARACTER, CLSN_ID_ALLIED_CHARACTER};

// Scales a vector to length 1: (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0). A grenade at rest
// has zero velocity, so callers must cope with a zero result.
CVector3 ThrownUnit(const CVector3& v) {
  CVector3 u = v;
  const float length = u.Length();
  // A zero length stays zero; NaN or subnormal lengths count as infinite.
  if (length == 0.0f) return u;
  if (!std::isnormal(length)) return CVector3(0.0f, 0.0f, 0.0f);
  return u * (1.0f / length);
}

// The order is CreateHandler, InitClass, DestroyHandler. InitClass does not register while no
// handler exists, and the second flag keeps repeated calls from registering it twice.
ResourceManager::ThrownBulletHandler* s_thrownHandler = nullptr;
bool s_handlerRegistered = false;

}  // namespace

// ---- Records ------------------------------------------------------------------------

namespace ResourceManager {

void ThrownBulletHandler::Notify(const RM::Id&, const RM::NotifyParams& params) {
  m_current = nullptr;
  CBulletFactory::AnnounceThrownDefs(params.count);
}

bool ThrownBulletHandler::BeginResource(const RM::Id&, int resource) {
  m_current = CBulletFactory::AddThrownDef(static_cast<uint32_t>(resource));
  return m_current != nullptr;
}

void ThrownBulletHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  if (m_current == nullptr) return;
  ThrownBulletProperties& p = *m_current;
  const uint32_t id = field.GetID();
  switch (id) {
    case ThrownBulletField::kMesh: p.mesh = field.GetInt32(0); return;
    case ThrownBulletField::kTrail: p.trail = field.GetCRC(0); return;
    case ThrownBulletField::kMinSpeed: ReadFiniteFloat(field, "ThrownBulletType", p.minSpeed); return;
    case ThrownBulletField::kMaxSpeed: ReadFiniteFloat(field, "ThrownBulletType", p.maxSpeed); return;
    case ThrownBulletField::kFriction: ReadFiniteFloat(field, "ThrownBulletType", p.friction); return;
    case ThrownBulletField::kRestitution: ReadFiniteFloat(field, "ThrownBulletType", p.restitution); return;
    case ThrownBulletField::kDamage: ReadFiniteFloat(field, "ThrownBulletType", p.damage); return;
    case ThrownBulletField::kImpactDamage: ReadFiniteFloat(field, "ThrownBulletType", p.impactDamage); return;
    case ThrownBulletField::kBlastRadius: ReadFiniteFloat(field, "ThrownBulletType", p.blastRadius); return;
    case ThrownBulletField::kFullDamageRadius: ReadFiniteFloat(field, "ThrownBulletType", p.fullDamageRadius); return;
    case ThrownBulletField::kFuse: {
      float seconds = 0.0f;
      // Records give seconds and the fuse counts ticks. The number is read into a local first, so
      // a refused one leaves the fuse as it was.
      if (ReadFiniteFloat(field, "ThrownBulletType", seconds)) p.fuse = seconds * kTicksPerSecond;
      return;
    }
    case ThrownBulletField::kExplosionMeshActor: p.explosionMeshActor = field.GetCRC(0); return;
    default: break;
  }
  for (const FlagField& flag : kFlagFields) {
    if (flag.id != id) continue;
    if (field.GetInt32(0) != 0) {
      p.flags = static_cast<uint8_t>(p.flags | flag.bit);
    } else {
      p.flags = static_cast<uint8_t>(p.flags & ~flag.bit);
    }
    return;
  }
}

}  // namespace ResourceManager

// ---- Class ---------------------------------------------------------------------------

void CThrownBullet::InitClass() {
  ObjectClassRegistrations::StartUp();
  if (s_handlerRegistered || s_thrownHandler == nullptr) return;
  RM::Register(s_thrownHandler, RM::CreateID("ThrownBulletType"));
  s_handlerRegistered = true;
}

void CThrownBullet::CreateHandler() {
  if (s_thrownHandler == nullptr) s_thrownHandler = new ResourceManager::ThrownBulletHandler;
}

void CThrownBullet::DestroyHandler() {
  if (s_thrownHandler == nullptr) return;
  // Unregister first: the resource manager must not keep a pointer to a deleted handler.
  RM::Unregister(s_thrownHandler);
  delete s_thrownHandler;
  s_thrownHandler = nullptr;
  s_handlerRegistered = false;
}

ResourceManager::ThrownBulletHandler* CThrownBullet::GetHandler() { return s_thrownHandler; }

// Launches in one of three ways: from the hand toward a point ahead of the thrower, tumbling along
// the direction, or straight along it. The first two take their speed from strength, the last from
// speed. properties is read at once and kept by pointer, so it must be non-null and outlive the
// bullet.
void CThrownBullet::Init(int, unsigned int weaponClass, ThrownBulletProperties* properties, const CVector3& position,
                         const CVector3& direction, float speed, uint32_t collisionGroup, float strength,
                         SceneNode* thrower, bool) {
  SetTMLocalToWorld(CMatrix(true));
  m_life = properties->fuse;
  m_frameHitFraction = FLT_MAX;
  m_collisionId = collisionGroup;
  m_weaponClass = weaponClass;
  m_properties = properties;
  m_currentPosition = m_previousPosition = position;

  m_flags = 0;
  if ((properties->flags & ThrownBulletProperties::kTimed) == 0) m_flags |= kUntimed;
  if ((properties->flags & ThrownBulletProperties::kGravity) != 0) m_flags |= kGravity;
  m_flags2 = kCollisionAllowed;
  if ((properties->flags & ThrownBulletProperties::kExplodeOnImpact) != 0) m_flags2 |= kExplodeOnImpact;
  if ((properties->flags & ThrownBulletProperties::kTumbling) != 0) m_flags2 |= kTumbling;
  m_bounceCount = 0;
  m_thrower.Set(thrower);
  m_hotSpot.Set(nullptr);

  // strength runs from the lowest speed at 0 to the highest at 1, per second, and the result is
  // then turned into units per tick: 10 and 30 with strength 0.5 give 20 per second.
  const float launchSpeed =
      (properties->minSpeed + (properties->maxSpeed - properties->minSpeed) * strength) / kTicksPerSecond;

  if (weaponClass == WeaponClass::kThrown && thrower != nullptr) {
    // Radians per second, random in size between a quarter of pi and two pi, the sign giving the
    // direction of turn; PlaceBody adds them up.
    m_tumbleRates[0] = -MathFunRandomReal(kPi / 4.0f, 2.0f * kPi);
    m_tumbleRates[1] = 0.35f;
    m_tumbleRates[2] = 0.0f;
    CVector3 centroid;
    thrower->GetCentroid(centroid);
    // Aims at a point 10 units ahead of the thrower's centre, so a throw from the side still heads
    // for the aiming line: centroid (0, 0, 1), direction (1, 0, 0) and position (0, 0.3, 1.5) give
    // (10, -0.3, -0.5), then scaled to the launch speed.
    m_velocity = centroid + direction * 10.0f - position;
    m_velocity.SetLength(launchSpeed);
    m_flags2 |= kFragments;
    // The grenade starts where it was thrown from, whoever threw it.
    SetPosition(position);
    // For a soldier speed is a factor on the throw, 1 leaving it unchanged; for other throwers
    // this branch does not use it.
    if (thrower != nullptr && thrower->GetRole() == SceneRole::Soldier) m_velocity = m_velocity * speed;
  } else if ((m_flags2 & kTumbling) != 0) {
    m_velocity = direction * launchSpeed;
    m_tumbleRates[0] = -MathFunRandomReal(kPi / 4.0f, 2.0f * kPi);
    m_tumbleRates[1] = 0.35f;
    m_tumbleRates[2] = 0.0f;
    SetPosition(position);
  } else {
    m_velocity = direction * speed;
    SetPosition(position);
  }
  if (thrower != nullptr) {
    const CVector3 v = thrower->GetWorldLinearVelocity();
    // The share of the thrower's motion grows with the square of his speed: 0.2 units per frame
    // adds 0.02, 0.4 adds 0.08.
    m_velocity += v * (0.5f * v.Length());
  }
  CScene::g_scene.Add(*this, nullptr);
  if (properties->mesh != 0) {
    CStaticObject* body = StaticObjectFactory::AllocateStaticObject(static_cast<uint32_t>(properties->mesh),
                                                                    kBodyPurpose, -1, nullptr, nullptr, -1);
    if (body != nullptr) {
      body->SetTMLocalToWorld(GetTMLocalToWorld());
      body->Init();
      CScene::g_scene.Add(*body, nullptr);
      m_body.Set(body);
    }
  }
  if (m_body.Get() != nullptr && properties->trail != 0) StartTrail();
  for (int i = 0; i < kNumExplosionParticleTypes; ++i) m_explosionParticles[i] = kExplosionParticles[i];
  m_proximityTracker.Set(this, ProximityTracker::kObject);
  RegisterProximityTracker(&m_proximityTracker);
  m_explosionMeshActor = properties->explosionMeshActor;
  // A bullet without gravity starts 0.299 units behind the given position: flying along x from x =
  // 5 it starts at 4.701.
  if ((m_flags & kGravity) == 0) SetPosition(position - ThrownUnit(m_velocity) * 0.299f);
}

void CThrownBullet::StartTrail() {
  // Only a procedural system makes a trail.
  IParticleSystem* trail = CPSManager::Create(m_properties->trail, true);
  if (trail == nullptr || trail->AsProceduralParticleSystem() == nullptr) return;
  if ((m_properties->flags & ThrownBulletProperties::kTrailAttached) != 0) {
    // It stops emitting when the grenade goes rather than vanishing with it.
    trail->SetParentDestructionReaction(IParticleSystem::kDeActivateWithParent);
    trail->Attach(*this, InheritFromParent::Position, kTrailAttachPoint);
    return;
  }
  trail->SetTMLocalToWorld(GetTMLocalToWorld());
  // Kept so that MarkForDestruction can stop it; an attached trail is stopped by its parent's
  // destruction instead.
  m_trail.Set(trail);
  if ((m_properties->flags & ThrownBulletProperties::kFreeTrailVelocity) != 0) {
    trail->SetSystemInitialVelocity(m_velocity * kTicksPerSecond);
  }
}

void CThrownBullet::Shutdown() {
  m_life = 0.0f;
  m_collisionId = CLSN_ID_NONE;
  m_frameHitFraction = FLT_MAX;
}

// The body and trail are forgotten once dealt with, so a second call does not mark them again.
// kDead then makes OnCollision and PostUpdate return early.
void CThrownBullet::MarkForDestruction(int frameDelay) {
  SceneNode::MarkForDestruction(frameDelay);
  if (IParticleSystem* trail = m_trail.Get()) {
    trail->DeActivate();  // it fades out where it is
    m_trail.Set(nullptr);
  }
  if (CStaticObject* body = m_body.Get()) {
    // The phantom was created with this bullet as its owner but belongs to the body, which may
    // outlast the bullet; the link is cut first.
    if (Physics::StaticObject::PhantomInstance* phantom = body->GetPhantomInstance()) phantom->RemoveOwnerRefernce();
    body->MarkForDestruction(frameDelay);
    m_body.Set(nullptr);
  }
  m_flags |= kDead;
  UnRegisterProximityTracker(&m_proximityTracker);
  m_collisionId = CLSN_ID_NONE;
}

// Keeps the full-damage radius at least 0.1 inside the blast radius: SetBlastRadius(5) with a full
// radius of 6 lowers that to 4.9. The change is made in the record given to Init, so other bullets
// sharing the record see it.
void CThrownBullet::SetBlastRadius(float radius) {
  if (m_properties == nullptr) return;
  m_properties->blastRadius = radius;
  if (radius < m_properties->fullDamageRadius + 0.1f) m_properties->fullDamageRadius = radius - 0.1f;
}

// The same rule from the other side: a full radius of 6 with a blast radius of 5 raises the blast
// radius to 6.1.
void CThrownBullet::SetFullDamageRadius(float radius) {
  if (m_properties == nullptr) return;
  m_properties->fullDamageRadius = radius;
  if (radius + 0.1f > m_properties->blastRadius) m_properties->blastRadius = radius + 0.1f;
}

void CThrownBullet::SetDetonationTime(float frames) {
  if (m_properties != nullptr && (m_properties->flags & ThrownBulletProperties::kTimed) != 0) m_life = frames;
}

void CThrownBullet::SetExplosionParticleSystem(unsigned int id, EXPLOSION_PARTICLE_TYPE type) {
  if (type >= 0 && type < kNumExplosionParticleTypes) m_explosionParticles[type] = id;
}

void CThrownBullet::SetBulletViewOffset(const CVector3& offset) {
  const SceneNode* thrower = m_thrower.Get();
  const IAvatarContext* player = PlayerContextOf(thrower);
  CStaticObject* body = m_body.Get();
  if (player == nullptr || body == nullptr) return;
  if (CRigidRenderNode* node = body->GetRenderNode()) {
    // The argument is a world position, stored as an offset from the bullet: (5, 0, 2) with the
    // bullet at (4, 0, 2) gives (1, 0, 0).
    node->SetOtherViewOffset(offset - m_currentPosition);
    node->m_playerId = static_cast<uint8_t>(player->GetPlayerIndex());
  }
}

void CThrownBullet::SetExplodeOnImpact(bool on) {
  if (on) {
    m_flags2 |= kExplodeOnImpact;
  } else {
    m_flags2 = static_cast<uint8_t>(m_flags2 & ~kExplodeOnImpact);
  }
}

void CThrownBullet::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  if (m_life > 0.0f) {
    m_life -= dt;
    if (m_life <= 0.0f) m_life = 0.0f;
  }
  // FLT_MAX stands for no hit this frame; OnCollision replaces it with the contact's fraction.
  m_frameHitFraction = FLT_MAX;
  if ((m_flags & kGravity) != 0) m_velocity.z += kGravityPerFrame * dt;
}

// Shared by OnCollision and PlaceBody, so that a bounce is worked out from the same tumble as the
// one drawn.
void CThrownBullet::BuildTumble(CMatrix& rotation) const {
  rotation.BuildRotX(m_tumbleAngles[0]);
  rotation.RotateAroundAxis(CVector3(0.0f, 1.0f, 0.0f), -m_tumbleAngles[1]);
  rotation.RotateAroundAxis(CVector3(0.0f, 0.0f, 1.0f), -m_tumbleAngles[2]);
}

void CThrownBullet::OnCollision(const CCollision& collision) {
  if ((m_flags2 & kCollisionAllowed) == 0) return;
  // One collision per frame: cleared before the checks below, so even an ignored one uses it up,
  // and set again in PostUpdate.
  m_flags2 = static_cast<uint8_t>(m_flags2 & ~kCollisionAllowed);
  SceneNode* other = collision.m_first == this ? collision.m_second : collision.m_first;
  if (other == nullptr) return;
  if (other->GetCollisionId() == CLSN_ID_HEARING_VOLUME) return;
  if ((m_flags & (kDead | kCollisionsIgnored)) != 0) return;
  if ((m_flags2 & kExplodeOnImpact) != 0) {
    other->HandleBulletCollision(*this, collision);
    Explode();
    return;
  }
  const uint32_t otherGroup = other->GetCollisionId();
  const bool characterHit = otherGroup == kSoldierGroups[0] || otherGroup == kSoldierGroups[1];

  CVector3 n = collision.m_contacts != nullptr ? collision.m_contacts->normal : CVector3(0.0f, 0.0f, 1.0f);
  // Turns the normal against the motion, so e is zero or negative below: velocity (0, 0, -2) with
  // normal (0, 0, -1) flips it to (0, 0, 1) and e is -2.
  if (n.Dot(m_velocity) > 0.0f) n = -n;
  m_contactNormal = n;
  const float e = n.Dot(m_velocity);

  // Asks the thing hit whether to bounce: if its handler calls Penetrate, the flag is cleared and
  // the velocity stays as it was, as when a static object is hit by a grenade it threw itself.
  m_flags |= kBouncePending;
  other->HandleBulletCollision(*this, collision);
  if ((m_flags & kBouncePending) == 0) return;

  // Tumble on the bounce: the body settles flat, or turns toward lying along the
  // surface.
  CMatrix r;
  BuildTumble(r);
  CMatrix m;
  m.Multiply(r, GetTMLocalToWorld());
  const CVector3 u = m.GetUp();
  const float c = u.Dot(n);
  // c is the cosine between the body's up axis and the normal. Within 0.1 of zero the up axis lies
  // within about 6 degrees of the surface, and the spin stops.
  if (std::fabs(c) <= 0.1f) {
    m_tumbleRates[0] = m_tumbleRates[1] = m_tumbleRates[2] = 0.0f;
  } else {
    CVector3 t = u - n * c;
    // Near the normal, within about 51 degrees, the part of the up axis along the surface gets
    // short and is nothing at c = 1; the right axis then gives the turn a direction.
    if (std::fabs(c) > 0.63f) t += m.GetRight();
    t = ThrownUnit(t);
    CMatrix m2;
    m2.Multiply(r, m);
    if (std::fabs(c) > 0.63f || std::fabs(m2.GetUp().Dot(n)) < c) {
      const CVector3 rates = (t - m.GetFront()) * (kPi * (1.0f + std::fabs(c)));
      m_tumbleRates[0] = rates.x;
      m_tumbleRates[1] = rates.y;
      m_tumbleRates[2] = rates.z;
    }
  }

  // 0.7 is a slope of about 45 degrees. Besides the rest test below, Explode uses the flag to
  // choose the ground effect.
  if (n.z > 0.7f) {
    m_flags |= kOnGround;
  } else {
    m_flags = static_cast<uint8_t>(m_flags & ~kOnGround);
  }
  m_frameHitFraction = collision.m_fraction;
  // Slow contacts, as of a grenade lying on the ground, neither count as bounces nor sound.
  if (e < -0.015f) {
    ++m_bounceCount;
    if (m_bounceCount <= kMaxBounceSounds) {
      SoundAliasEvent sound(kBounceSoundAlias, PositionSoundEmitter{GetPosition()});
      sound.SendEvent();
    }
  }
  const bool rubber = g_cheats.flags[SCheatFlags::kRubberGrenades] != 0;
  // Mirrors the velocity, then damps its two parts: (1, 0, -2) on flat ground becomes (1, 0, 2),
  // split into vn (0, 0, 2) and vt (1, 0, 0). Restitution 0.5 and friction 0.4 leave (0.6, 0, 1).
  // The rubber cheat leaves out both of these losses.
  const CVector3 v = m_velocity - n * (2.0f * e);
  CVector3 vn = n * n.Dot(v);
  CVector3 vt = v - vn;
  vn = vn * (rubber ? 1.0f : m_properties->restitution);
  if (characterHit) {
    vn = vn * 0.1f;
    vt = vt * 0.1f;
  }
  // A rebound slower than 0.01 on the ground is dropped, or the grenade would keep making tiny
  // hops before coming to rest.
  if (vn.LengthSquared() < 0.0001f && (m_flags & kOnGround) != 0) vn = CVector3(0.0f, 0.0f, 0.0f);
  // Friction fades with slope: full on level ground, an eighth at n.z = 0.5, none on walls and
  // ceilings.
  const float f = n.z > 0.0f ? n.z * n.z * n.z : 0.0f;
  vt = vt * (1.0f - f * (rubber ? 0.0f : m_properties->friction));
  m_velocity = vn + vt;
}

void CThrownBullet::Penetrate(const CCollision&) {
  // Steps 0.02 units through the surface in the direction of travel. It relies on the normal
  // OnCollision stored just before calling the other object's handler.
  Move(m_contactNormal * (m_velocity.Dot(m_contactNormal) > 0.0f ? 0.02f : -0.02f));
  m_flags = static_cast<uint8_t>(m_flags & ~(kBouncePending | kCollisionsIgnored));
}

void CThrownBullet::HandleBulletCollision(CBullet& bullet, const CCollision&) {
  if (bullet.AsProjectile() != nullptr && !g_GameSettings.IsMultiplayer()) Explode();
}

void CThrownBullet::PostUpdate(float dt) {
  m_flags2 |= kCollisionAllowed;
  SceneNode::PostUpdate(dt);
  if ((m_flags & kDead) != 0) return;
  m_previousPosition = m_currentPosition;
  m_currentPosition = GetPosition();
  if (m_weaponClass == WeaponClass::kThrown && m_velocity.Length() < kRestSpeed) WarnOfGrenadeAtRest();
  // PlaceBody has already exploded the bullet when it returns false, with m_life at 0; going on
  // would run into the fuse test and explode a timed one again.
  if (m_body.Get() != nullptr && !PlaceBody(dt)) return;
  if (!g_GameSettings.IsMultiplayer()) UpdateHotSpot();
  if (m_life <= 0.0f && (m_flags & kUntimed) == 0) {
    const CVector3 position = GetPosition();
    Explode();
    AI::EncounterManager::AISoundEventNotify(this, position,
                                             kestrel::game::CurrentPlayerTuning().grenadeExplosionHearing, false);
  }
}

void CThrownBullet::WarnOfGrenadeAtRest() {
  const kestrel::objects::Steps& steps = kestrel::objects::g_steps;
  const bool listed = steps.grenadeIndicated != nullptr && steps.grenadeIndicated(*this);
  if ((AI::EncounterManager::m_encounterFlags & AI::EncounterManager::kPlayerGrenadeNearby) == 0 && !listed) {
    if (const SceneNode* avatar = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr) {
      const float distanceSquared = avatar->GetPosition().DistanceSquaredXY(GetPosition());
      if (distanceSquared < kGrenadeNoticeDistanceSquared) {
        AI::EncounterManager::RegisterPlayerGrenadeInVicinity(distanceSquared);
      }
    }
  }
  // The split screen's views have no displays of their own: only the active display
  // shows grenades, in single player.
  if (!g_GameSettings.IsMultiplayer() && steps.indicateGrenade != nullptr) steps.indicateGrenade(*this, GetPosition());
}

// Needs a body, which the caller has checked. Returns false when the bullet was too near the
// world's edge and has exploded.
bool CThrownBullet::PlaceBody(float dt) {
  CStaticObject* body = m_body.Get();
  if ((m_flags2 & kTumbling) != 0) {
    const float rates = std::sqrt(m_tumbleRates[0] * m_tumbleRates[0] + m_tumbleRates[1] * m_tumbleRates[1] +
                                  m_tumbleRates[2] * m_tumbleRates[2]);
    if (m_velocity.Length() > 0.001f || rates > 0.01f) {
      for (int i = 0; i < 3; ++i) m_tumbleAngles[i] += m_tumbleRates[i] * dt / kTicksPerSecond;
    }
  }
  if (m_weaponClass == WeaponClass::kThrown && body->GetPhantomInstance() == nullptr) {
    auto* phantom = new Physics::StaticObject::PhantomInstance;
    if (phantom != nullptr) {
      phantom->Create(kGrenadePhantomRadius, CMatrix(true), this);
      body->SetPhantomInstance(phantom, CVector3(0.0f, 0.0f, 0.0f));
      // After SetPhantomInstance, because SetCollisionId passes a filter on to the phantom too.
      body->SetCollisionId(CLSN_ID_GRENADE_BODY);
    }
  }
  CMatrix m = GetTMLocalToWorld();
  if ((m_flags2 & kTumbling) != 0) {
    CMatrix r;
    BuildTumble(r);
    CMatrix turned;
    turned.Multiply(r, m);
    m = turned;
    body->SetTMLocalToWorld(m);
  } else {
    const CVector3 f = ThrownUnit(m_velocity);
    CVector3 right;
    CVector3 up;
    // Picks a helper axis that is not parallel to the flight: flying along (1, 0, 0) crosses with
    // z and gives up (0, 0, 1); falling along (0, 0, -1) crosses with x and gives up (0, 1, 0).
    if (std::fabs(f.z) < std::fabs(f.x)) {
      right = f.Cross(CVector3(0.0f, 0.0f, 1.0f));
      up = right.Cross(f);
    } else {
      const CVector3 r0(f.y < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f);
      up = r0.Cross(f);
      right = f.Cross(up);
    }
    m.SetFront(f);
    m.SetRight(right);
    m.SetUp(up);
    SetTMLocalToWorld(m);
    body->SetTMLocalToWorld(m);
  }
  // Explodes while the blast still fits: with an extent of 1000 and a radius of 20 it triggers
  // beyond 970 units from the origin. Explode accepts up to 979; farther out the bullet goes
  // without a blast.
  if (m_properties != nullptr &&
      10.0f + m_properties->blastRadius + m.GetPos().Length() > Physics::GetBroadPhaseExtent()) {
    m_flags |= kCollisionsIgnored;
    m_life = 0.0f;
    m_velocity = CVector3(0.0f, 0.0f, 0.0f);
    Explode();
    return false;
  }
  if (Physics::StaticObject::PhantomInstance* phantom = body->GetPhantomInstance()) phantom->SetPosition(m.GetPos());
  return true;
}

void CThrownBullet::UpdateHotSpot() {
  if (HotSpotPoint* spot = m_hotSpot.Get()) {
    spot->SetPosition(GetPosition());
    return;
  }
  // Made once the grenade lies still with fuse left; from then on the branch above just moves it.
  if (m_life <= 0.0f || m_velocity.Length() >= kRestSpeed || m_properties == nullptr) return;
  // The spot lies on the path network under the grenade, on the ground there; a
  // grenade off the network marks its own place. Without a network the grenade's place
  // is its own nearest network point: its spot lies on the ground under it, when ground
  // is found within the snapping distance.
  const CVector3 position = GetPosition();
  CVector3 onNetwork = position;
  if (kestrel::objects::g_steps.closestNavigationPoint != nullptr) kestrel::objects::g_steps.closestNavigationPoint(onNetwork);
  CVector3 spotAt = position;
  const bool snapped = onNetwork.DistanceSquaredXY(position) < kOnNetworkSquared;
  if (snapped) {
    spotAt = onNetwork;
    // Ground that is missing or above the network point gives no spot now; m_hotSpot stays null,
    // so the next frame tries again.
    if (!Physics::SnapPositionToEnvironment(spotAt, kHotSpotSnapDistance, CLSN_ID_ENVIRONMENT_ONLY) ||
        spotAt.z > onNetwork.z)
      return;
  }
  auto* spot = new HotSpotPoint;
  if (spot == nullptr) return;
  if (!spot->Init(spotAt, m_properties->blastRadius, HotSpotPoint::kGrenade, m_life / kTicksPerSecond, this,
                  kHotSpotRigKind, snapped)) {
    spot->Destroy();
    return;
  }
  m_hotSpot.Set(spot);
}

void CThrownBullet::Explode() {
  if ((m_flags & kUntimed) == 0) {
    m_flags |= kCollisionsIgnored;
  } else {
    m_flags = static_cast<uint8_t>(m_flags & ~kCollisionsIgnored);
  }
  const CVector3 position = GetPosition();
  if (m_properties != nullptr && 1.0f + m_properties->blastRadius + position.Length() <= Physics::GetBroadPhaseExtent()) {
    CScene::g_scene.Remove(*this);
    CExplosion explosion(0, position);
    explosion.m_damage = GetDamage();
    explosion.m_blastRadius = m_properties->blastRadius;
    explosion.m_fullDamageRadius = m_properties->fullDamageRadius;
    if (m_weaponClass == WeaponClass::kThrown) explosion.m_damageKind = 3;
    explosion.m_attacker = GetFiredBy();
    explosion.Activate();
    CMatrix at(true);
    at.SetPos(position);
    if (m_explosionMeshActor != 0) {
      if (MeshActor::GameObjectInstance* actor = MeshActor::Manager::AllocateMeshActor(
              m_explosionMeshActor, MeshActor::kDestroyOnCompletion, MeshActor::kAddToScene)) {
        actor->SetTMLocalToWorld(at);
        actor->Execute();
      }
    } else {
      CreateExplosionEffect(at, (m_flags & kOnGround) != 0);
    }
    const bool antiTank = std::ranges::find(PlayerWeaponId::kAntiTank, m_properties->id) != std::end(PlayerWeaponId::kAntiTank);
    const uint32_t alias = antiTank ? 0x53CEEC22u : 0xF347FD18u;
    SoundAliasEvent sound(alias, PositionSoundEmitter{position});
    sound.SendEvent();
    CMatrix light = GetTMLocalToWorld();
    light.SetPos(position + CVector3(0.0f, 0.0f, 2.0f));
    CAnimLightManager::GetSingleton().CreateAnimLight(kExplosionLight, light);
    if ((m_flags2 & kFragments) != 0) CreateExplosionFragments();
  }
  if (!g_GameSettings.IsMultiplayer() && kestrel::objects::g_steps.removeGrenadeIndicator != nullptr) {
    kestrel::objects::g_steps.removeGrenadeIndicator(*this);
  }
  MarkForDestruction(0);
}

void CThrownBullet::CreateExplosionEffect(const CMatrix& matrix, bool onGround) {
  constexpr int kGroundType = kNumExplosionParticleTypes - 1;
  for (int type = 0; type < kNumExplosionParticleTypes; ++type) {
    if (m_explosionParticles[type] == 0 || (type == kGroundType && !onGround)) continue;
    if (IParticleSystem* system = CPSManager::Create(m_explosionParticles[type], true))
      system->SetTMLocalToWorld(matrix);
  }
}

void CThrownBullet::CreateExplosionFragments() {
  const CVector3 origin = GetPosition() + CVector3(0.0f, 0.0f, 2.0f);
  SceneNode* avatar = CScene::g_scene.FindClosestAvatar(origin);
  // 400 is 20 squared: fragments are made when the closest avatar is within 20 units of the
  // origin.
  if (avatar == nullptr || avatar->GetPosition().DistanceSquared(origin) > 400.0f) return;
  for (int i = 0; i < kNumFragments; ++i) {
    CMatrix turn;
    // A random turn about z, then one about y, takes the x axis to a new direction for each
    // fragment, so they scatter around the origin.
    turn.BuildRot(CVector3(0.0f, 0.0f, 1.0f), MathFunRandomReal(-2.0f * kPi, 2.0f * kPi));
    CVector3 direction = turn.TransformVector(CVector3(1.0f, 0.0f, 0.0f));
    turn.BuildRot(CVector3(0.0f, 1.0f, 0.0f), MathFunRandomReal(-2.0f * kPi, 2.0f * kPi));
    direction = turn.TransformVector(direction);
    const float speed = MathFunRandomReal(2.0f, 3.0f);
    CBulletFactory::CreateBullet(kFragmentBulletType, WeaponClass::kFragment, true, origin, direction, speed,
                                 CLSN_ID_AXIS_BULLET, 1.0f, nullptr, 0xFFFFFFFFu);
  }
}
