/*
 * Moves a character's capsule towards a target on each update and keeps track of the surface under
 * it. Proxy owns the phantom, the kit's character proxy and a listener, and hands each Update to
 * its current motion state. One state places the character straight at the target, one drops it
 * onto whatever a downward ray hits, and one gives the kit a velocity and lets it resolve the
 * contacts. The listener picks a sound index from the contacts and decides how hard touched bodies
 * are pushed; the player's listener also reshapes steep or pressing contacts.
 */
#include "world/CharacterMotion.h"

#include <cmath>

#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/SceneNode.h"
#include "world/CSurfaceType.h"
#include "world/CharacterProxyListeners.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"

namespace kit = kestrel::physics;

namespace Physics::Character {

// One instance of each state serves all proxies, so whatever belongs to a single character has to
// live in the Proxy passed in.
MotionState_KeyFramed s_stateKeyFramed;
MotionState_SnapToTerrain s_stateSnapToTerrain;
MotionState_SimplexSolver s_stateSimplexSolver;

MotionState* const Proxy::sm_stateKeyFramed = &s_stateKeyFramed;
MotionState* const Proxy::sm_stateSnapToTerrain = &s_stateSnapToTerrain;
MotionState* const Proxy::sm_stateSimplexSolver = &s_stateSimplexSolver;

namespace {

constexpr float kCapsuleTop = 1.43f;

float Dot(const kit::Vec3& a, const kit::Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
kit::Vec3 Cross(const kit::Vec3& a, const kit::Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
kit::Vec3 Scale(const kit::Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
kit::Vec3 Add(const kit::Vec3& a, const kit::Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Gravity (0, 0, -9.8) has length 9.8 and gives (0, 0, 1). Without gravity there is no direction
// to reverse, so z is taken as up.
kit::Vec3 UpOfWorld() {
  const kit::Vec3 gravity = kit::GetGravity(g_phkWorld);
  const float length = std::sqrt(Dot(gravity, gravity));
  return length > 0.0f ? Scale(gravity, -1.0f / length) : kit::Vec3{0.0f, 0.0f, 1.0f};
}

// Players keep no dying state: the first avatar is never dying.
bool FirstAvatarIsDying() { return false; }

// A steep slope's constraint as a vertical wall through the same line.
kit::SurfaceConstraint VerticalWallOf(const kit::SurfaceConstraint& slope) {
  kit::SurfaceConstraint wall = slope;
  wall.velocity = {};
  wall.priority = 0.0f;
  const kit::Vec3& n = slope.plane.normal;
  // Dividing by the horizontal length keeps the normal a unit vector and turns the distance into
  // one measured along the ground. Normal (0.6, 0, 0.8) at distance 0.3 becomes (1, 0, 0) at 0.3 /
  // 0.6 = 0.5.
  const float horizontal = std::sqrt(n.x * n.x + n.y * n.y);
  if (horizontal > 0.0f) {
    wall.plane.normal = {n.x / horizontal, n.y / horizontal, 0.0f};
    wall.plane.distance = slope.plane.distance / horizontal;
  } else {
    wall.plane.normal = {};
    wall.plane.distance = 0.0f;
  }
  return wall;
}

// Another character pressing the player into fixed bodies (the sum of their normals)
// becomes a floor: of the first `count` constraints, a phantom's whose plane faces
// against the push is turned to face up.
void FloorPressingCharacters(kit::CharacterSolverInput& input, int count, const kit::Vec3& fixedNormals,
                             const kit::Vec3& up) {
  // With no fixed contact, or with normals that cancel out, there is no direction of push, and
  // normalising would divide by almost zero.
  if (Dot(fixedNormals, fixedNormals) <= 0.00001f) return;
  const kit::Vec3 pushed = Scale(fixedNormals, 1.0f / std::sqrt(Dot(fixedNormals, fixedNormals)));
  for (int i = 0; i < count; ++i) {
    kit::SurfaceConstraint& c = input.constraints[i];
    // With a fixed wall's normal at (1, 0, 0), a character on the other side has a normal near
    // (-1, 0, 0); the dot product is -1, so its plane is turned. The -0.1 leaves planes roughly
    // square to the push alone.
    if (c.object != 0 && kit::IsPhantom(c.object) && Dot(c.plane.normal, pushed) < -0.1f) {
      c.plane.normal = up;
      c.plane.distance = 0.0f;
    }
  }
}

}  // namespace

// ---- listeners -----------------------------------------------------------------------

ProxyListener::ProxyListener() : m_up(UpOfWorld()) {}

void ProxyListener::ProcessConstraints(kit::CharacterProxy&, kit::CharacterSolverInput& input) {
  m_surfaceSoundIndex = -1;
  // Starting from 0 leaves out walls and overhangs, whose normals have no part along up; with
  // nothing but those the index stays -1.
  float best = 0.0f;
  for (int i = 0; i < input.numConstraints; ++i) {
    const kit::SurfaceConstraint& c = input.constraints[i];
    const float along = Dot(c.plane.normal, m_up);
    if (along > best) {
      best = along;
      m_surfaceSoundIndex = Physics::GetSurfaceSoundIndex(c.object, c.shapeKey);
    }
  }
}

// A lower inverse mass means a weaker push: at 0.05 the factor is 20 * 0.05 = 1 and the impulse is
// unchanged, at 0.01 it drops to 0.2. Bodies without the pushable property get no impulse at all.
void ProxyListener::ScalePushable(const kit::CharacterInteraction& event, kit::CharacterInteractionResult& result) {
  if (kit::HasProperty(event.body, kPropertyPushable)) {
    result.impulse = Scale(result.impulse, 20.0f * event.inverseEffectiveMass);
  } else {
    result.impulse = {};
    result.position = {};
  }
}

void ProxyListener::ObjectInteraction(kit::CharacterProxy&, const kit::CharacterInteraction& event,
                                      kit::CharacterInteractionResult& result) {
  ScalePushable(event, result);
}

void PlayerProxyListener::ObjectInteraction(kit::CharacterProxy&, const kit::CharacterInteraction& event,
                                            kit::CharacterInteractionResult& result) {
  if (!kit::HasProperty(event.body, kPropertyPushable) && FirstAvatarIsDying()) return;
  ScalePushable(event, result);
}

// Says whether a steep contact is still fresh. The first call sets the time allowed to 1 / speed,
// at most 1: speed 4 gives 0.25, standing still gives 1. Later calls only count it down, until
// ProcessConstraints clears the started flag and the next contact sets it anew.
bool PlayerProxyListener::SteepSlopeHeld(float deltaTime) {
  if (!m_steepContactStarted) {
    const kit::Vec3 velocity = m_proxy != nullptr ? m_proxy->GetLinearVelocity() : kit::Vec3{};
    const float speed = std::sqrt(Dot(velocity, velocity));
    m_steepSlopeTimer = std::fmin(std::fmax(1.0f / std::fmax(speed, 0.00001f), 0.0f), 1.0f);
    m_steepContactStarted = true;
  }
  if (m_steepSlopeTimer <= 0.0f) return false;
  m_steepSlopeTimer = std::fmax(m_steepSlopeTimer - deltaTime, 0.0f);
  return true;
}

void PlayerProxyListener::LoseGround() {
  m_surfaceSoundIndex = -1;
  m_standingOnCharacter = false;
}

// A triangle with a material gives that material's sound. Other ground gets index 0, as distinct
// from the -1 of no ground, and only then is its owner checked for being a character.
void PlayerProxyListener::TakeGround(const kit::SurfaceConstraint& ground) {
  m_standingOnCharacter = false;
  unsigned material = 0;
  if (GetTriangleMaterial(ground.object, ground.shapeKey, material)) {
    m_surfaceSoundIndex = CSurfaceType::GetSoundIndex(material);
    return;
  }
  m_surfaceSoundIndex = 0;
  const SceneNode* node = GetOwner(ground.object);
  m_standingOnCharacter = node != nullptr && (node->GetRole() == SceneRole::Soldier ||
                                              node->GetRole() == SceneRole::MultiplayerPlayer);
}

// The ground is the walkable plane most along up. A steep slope that is not climbable
// turns into a vertical wall once its contact is no longer fresh (at most three added).
void PlayerProxyListener::ProcessConstraints(kit::CharacterProxy&, kit::CharacterSolverInput& input) {
  if (input.numConstraints == 0) return LoseGround();
  // Walls are appended to the same array during the loop, so the count is fixed first; otherwise
  // they would be examined as contacts themselves.
  const int original = input.numConstraints;
  kit::Vec3 fixedNormals{};
  int ground = -1;
  float bestGround = 0.0f;
  int added = 0;
  bool steepSeen = false;
  for (int i = 0; i < original && added < 3; ++i) {
    const kit::SurfaceConstraint c = input.constraints[i];
    const bool otherIsBody = c.object != 0 && !kit::IsPhantom(c.object);
    if (otherIsBody && kit::GetMotionType(c.object) == kit::MOTION_FIXED) {
      fixedNormals = Add(fixedNormals, c.plane.normal);
    }
    // The cosine of the slope's angle: 1 for a level floor, 0 for a vertical wall, negative for an
    // overhang. A larger value is therefore flatter ground.
    const float d = Dot(c.plane.normal, m_up);
    if (d <= COSINE_OF_MIN_PERPENDICULAR_ANGLE) continue;  // walls and overhangs
    if (d >= kCosineOfSteepestWalkableSlope) {
      if (d > bestGround) {
        bestGround = d;
        ground = i;
      }
      continue;
    }
    unsigned material = 0;
    // A climbable slope gets no wall, but it does not count as ground or as a steep contact
    // either.
    if (otherIsBody && GetTriangleMaterial(c.object, c.shapeKey, material) && CSurfaceType::IsClimbable(material)) {
      continue;
    }
    steepSeen = true;
    if (SteepSlopeHeld(input.deltaTime)) continue;
    // A full array takes no more walls; writing one would run past its end. The loop goes on,
    // since later contacts may still be ground.
    if (input.numConstraints >= input.maxConstraints) continue;
    input.constraints[input.numConstraints++] = VerticalWallOf(c);
    ++added;
  }
  // The ground was chosen from the planes as they arrived, so a character turned into a floor here
  // does not replace it.
  FloorPressingCharacters(input, original, fixedNormals, m_up);
  if (!steepSeen) m_steepContactStarted = false;
  if (ground < 0) return LoseGround();
  TakeGround(input.constraints[ground]);
}

// ---- motion states ---------------------------------------------------------------------

void MotionState_KeyFramed::Update(Proxy& proxy, float, const CVector3& target) {
  proxy.GetKitProxy().SetPosition(ToKit(target));
}

void MotionState_SnapToTerrain::Update(Proxy& proxy, float dt, const CVector3& target) {
  // The ray starts 0.9 above the target, so ground somewhat higher than the target is still found,
  // and reaches 100 below it.
  const kit::WorldRayCastInput input = MakeRayInput(target + CVector3(0.0f, 0.0f, 0.9f),
                                                    target - CVector3(0.0f, 0.0f, 100.0f), proxy.GetCollisionGroup());
  kit::ClosestRayHitCollector collector;
  kit::CastRay(g_phkWorld, input, collector);
  int index = -1;
  if (collector.HasHit()) {
    const kit::RayHit& hit = collector.hit;
    // The hit fraction runs from 0 at the start to 1 at the end. For a target at z = 10 the ray
    // goes from 10.9 to -90, so a fraction of 0.01 lands at 10.9 - 1.009 = 9.891.
    const kit::Vec3 point = Add(input.from, Scale(Add(input.to, Scale(input.from, -1.0f)), hit.hitFraction));
    proxy.GetKitProxy().SetPosition(point);
    const kit::ObjectId object = hit.rootCollidable;
    const bool hasMaterials = kit::HasProperty(object, kPropertyMaterialTable);
    index = hasMaterials ? Physics::GetSurfaceSoundIndex(object, hit.shapeKey) : 0;
    // No solver runs in this state, so standing on an owned object is reported to the listener by
    // hand, with a small impulse against the surface normal. The listener zeroes it for an object
    // that is not pushable, and nothing is then applied.
    if (!kit::IsPhantom(object) && kit::HasProperty(object, kPropertyOwner) && !hasMaterials) {
      kit::CharacterInteraction event;
      event.body = object;
      event.position = point;
      event.normal = hit.normal;
      event.inverseEffectiveMass = kit::GetInverseEffectiveMass(object, point, hit.normal);
      event.deltaTime = dt;
      kit::CharacterInteractionResult result;
      result.impulse = Scale(hit.normal, -dt);
      result.position = point;
      proxy.GetListener().ObjectInteraction(proxy.GetKitProxy(), event, result);
      if (Dot(result.impulse, result.impulse) > 0.0f) kit::ApplyPointImpulse(object, result.impulse, result.position);
    }
  } else {
    proxy.GetKitProxy().SetPosition(ToKit(target));
  }
  proxy.SetSurfaceSoundIndex(index);
}

void MotionState_SimplexSolver::OnEnter(Proxy& proxy) { proxy.EnableCollision(); }

void MotionState_SimplexSolver::Update(Proxy& proxy, float dt, const CVector3& target) {
  kit::CharacterProxy& kitProxy = proxy.GetKitProxy();
  // The velocity that would reach the target in exactly one step: 0.1 away with a step of 0.05
  // gives 2. A zero step gives zero velocity instead of a division by zero.
  const float inverse = dt > 0.0f ? 1.0f / dt : 0.0f;
  kit::Vec3 velocity = Scale(Add(ToKit(target), Scale(kitProxy.GetPosition(), -1.0f)), inverse);
  const kit::CharacterSupport support = kitProxy.CheckSupport({0.0f, 0.0f, -1.0f});
  const float speedSquared = Dot(velocity, velocity);
  if (support.supported) {
    if (speedSquared > 0.00001f) {
      // Along the surface, keeping the speed.
      const float speed = std::sqrt(speedSquared);
      const kit::Vec3 u = Scale(velocity, 1.0f / speed);
      const kit::Vec3& n = support.normal;
      // The double cross product removes the part of u along n. For u = (1, 0, 0) and n = (0.6, 0,
      // 0.8) it gives (0.64, 0, -0.48), which lies in the surface.
      velocity = Scale(Cross(n, Cross(u, n)), speed);
    }
  } else {
    // In the air: the desired velocity across up, the velocity along up the
    // character already has (a fall or a jump goes on), and gravity over the step.
    const kit::Vec3 up = kitProxy.GetUp();
    const float kept = Dot(kitProxy.GetLinearVelocity(), up);
    // With a desired velocity of (3, 0, 2), a present fall of -4, gravity -9.8 and a step of 0.1,
    // z becomes 2 - 6 - 0.98 = -4.98 while x stays 3.
    velocity = Add(Add(velocity, Scale(up, kept - Dot(velocity, up))), Scale(kit::GetGravity(g_phkWorld), dt));
  }
  kitProxy.SetLinearVelocity(velocity);
  kitProxy.Integrate(dt);
}

// ---- the proxy ---------------------------------------------------------------------------

Proxy::Proxy(const ProxyCinfo& cinfo) : m_owner(cinfo.owner), m_group(cinfo.collisionGroup) {
  // The lower centre sits one radius above the origin, so the capsule's bottom is at z = 0 and the
  // proxy's position is at the character's feet.
  const kit::ShapeId capsule = kit::CreateCapsuleShape({0.0f, 0.0f, CHARACTER_CAPSULE_RADIUS},
                                                       {0.0f, 0.0f, kCapsuleTop}, CHARACTER_CAPSULE_RADIUS);
  m_phantom = kit::CreateSimpleShapePhantom(capsule, {}, cinfo.collisionGroup);
  kit::RemoveShapeReference(capsule);
  kit::AddProperty(m_phantom, kPropertyOwner, reinterpret_cast<uintptr_t>(cinfo.owner));
  if (g_phkWorld != 0) kit::AddPhantom(g_phkWorld, m_phantom);
  kit::CharacterProxyCinfo proxyCinfo;
  proxyCinfo.up = UpOfWorld();
  proxyCinfo.shapePhantom = m_phantom;
  proxyCinfo.keepDistance = 0.01f;
  proxyCinfo.dynamicFriction = 1.0f;
  proxyCinfo.staticFriction = 0.0f;
  proxyCinfo.userPlanes = 4;
  m_proxy = std::make_unique<kit::CharacterProxy>(proxyCinfo);
  // Setting the collision state changes the phantom's filter, so the phantom must exist by now.
  SetState(sm_stateKeyFramed, kPlayerOnly);
  m_listener = std::make_unique<ProxyListener>();
  m_proxy->AddListener(m_listener.get());
}

kestrel::physics::CharacterProxy& Proxy::GetKitProxy() { return *m_proxy; }

// Taken down in reverse: the listener is unregistered before it is freed, and the kit proxy goes
// before the phantom it was built on.
Proxy::~Proxy() {
  m_proxy->RemoveListener(m_listener.get());
  m_listener.reset();
  m_proxy.reset();
  kit::DestroyPhantom(m_phantom);
}

void Proxy::SetState(MotionState* state, int collisionState) {
  if (state != m_state) {
    m_state = state;
    // Entering a state may set the collision group, as the simplex solver's does. A changed
    // collision state is applied afterwards and so has the last word.
    if (m_state != nullptr) m_state->OnEnter(*this);
  }
  if (collisionState == m_collisionState) return;
  m_collisionState = collisionState;
  switch (collisionState) {
    case kNoCollision: DisableCollision(); break;
    case kPlayerOnly: SetCollisionToPlayerOnly(); break;
    case kEnvironmentOnly: SetCollisionToEnvironmentOnly(); break;
    default: break;
  }
}

void Proxy::Update(float dt, const CVector3& target) {
  if (m_state != nullptr) m_state->Update(*this, dt, target);
}

// Changes only the phantom's filter. The restricted modes leave m_group alone, which is how
// EnableCollision can bring the character's own group back.
void Proxy::ApplyGroup(uint32_t group) { kit::SetCollisionFilterInfo(m_phantom, group); }
void Proxy::DisableCollision() { ApplyGroup(CLSN_ID_NONE); }
void Proxy::EnableCollision() { ApplyGroup(m_group); }
void Proxy::SetCollisionToPlayerOnly() { ApplyGroup(CLSN_ID_PLAYER_ONLY); }
void Proxy::SetCollisionToEnvironmentOnly() { ApplyGroup(CLSN_ID_ENVIRONMENT_ONLY); }

void Proxy::SetCollisionId(uint32_t group) {
  m_group = group;
  ApplyGroup(group);
}

void Proxy::GetPosition(CVector3& position) const { position = FromKit(m_proxy->GetPosition()); }

// The middle of the phantom's bounding box, about half the capsule's height above the position: a
// box from z = 0 to 1.8 gives 0.9.
void Proxy::GetCentroid(CVector3& centroid) const {
  kit::Vec3 min, max;
  kit::GetAabb(m_phantom, min, max);
  centroid = FromKit(Scale(Add(min, max), 0.5f));
}

// The listener has its own copy, which SnapToTerrain must also set because it finds its ground by
// ray and not from constraints.
void Proxy::SetSurfaceSoundIndex(int index) {
  m_surfaceSoundIndex = index;
  m_listener->SetSurfaceSoundIndex(index);
}

}  // namespace Physics::Character
