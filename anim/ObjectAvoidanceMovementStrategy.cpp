/*
 * Probes the way ahead of a walking character and tells whether this frame's move may go on, or
 * else where to redirect it. A registry of vehicles, each entry observing its scene node, supplies
 * boxes and velocities. The full test puts phantoms of the player's and the vehicles' coming
 * motion into the physics world and casts a ray toward the path's end. When that is blocked short
 * of the end, it compares a straight probe with two turned ones, then takes the phantoms out.
 * Registry and player phantom are shared by all strategy objects, and InitClass must run before
 * vehicles can register.
 */
#include "anim/ObjectAvoidanceMovementStrategy.h"

#include <cmath>
#include <new>

#include "core/MathFun.h"
#include "core/OrvoStdList.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/IAvatarContext.h"
#include "world/MotionProbes.h"

namespace AI::ObjectAvoidance {

namespace {

using AvoidanceList = orvo_std::list<ObjectToAvoid>;

// The registry's nodes come in blocks of this many.
constexpr uint32_t kNodesPerBlock = 7;
constexpr float kQuarterTurn = kestrel::core::kQuarterPi;
// The cosine of kQuarterTurn; the two must change together, because FindTurnAngles starts from
// this value and keeps only smaller cosines.
constexpr float kCosQuarterTurn = 0.70710677f;
constexpr float kHalfDegree = 0.0087266f;
// Probes run this far above the ground (the first ray, then the redirection probes).
constexpr float kProbeHeight = 0.3f;
constexpr float kRedirectionHeight = 0.325f;
constexpr float kSweepRadius = 0.3f;
// An obstacle this near the path's end (ground plane) is the end itself.
constexpr float kEndCloseEnough = 0.95f;
// Collision filter infos of the probe rays, the probe sweeps and the motion phantoms.
constexpr uint32_t kProbeRayFilter = kClsnRayKind | 7;  // the ray kind of the probes
constexpr uint32_t kProbeSweepFilter = CLSN_ID_ENVIRONMENT_ONLY;
constexpr uint32_t kPlayerMotionFilter = CLSN_ID_PLAYER;
constexpr uint32_t kVehicleMotionFilter = CLSN_ID_COMMON_TARGET;
// Motion phantoms reach half a second ahead and keep this clearance round a body.
constexpr float kLookAheadSeconds = 0.5f;
constexpr float kPlayerMotionRadius = 0.6f;
constexpr float kVehicleClearance = 0.6f;

// Null until InitClass has got its memory; the registry functions test for that and then act as on
// an empty registry.
constinit AvoidanceList* s_avoidanceList = nullptr;
constinit Physics::ObjectId s_playerPhantom = 0;

CVector3 UnitLength(const CVector3& v) {
  CVector3 unit = v;
  unit.SetLength(1.0f);
  return unit;
}

// A motion of zero length still points somewhere.
CVector3 NonZeroMotion(const CVector3& v) {
  // Compared exactly, so only a dead stop is replaced. Over half a second the substituted motion
  // is 0.005 long, which keeps the two ends of the player's capsule apart.
  return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f ? CVector3(0.01f, 0.0f, 0.0f) : v;
}

ObjectToAvoid* RegistryEntry(const SceneNode* node) {
  if (s_avoidanceList == nullptr || node == nullptr) return nullptr;
  for (ObjectToAvoid& entry : *s_avoidanceList) {
    // Entries hold their node as an ISubject, so the node is converted before the addresses are
    // compared; the cast may shift the pointer.
    if (entry.GetObservedSubject() == static_cast<const ISubject*>(node)) return &entry;
  }
  return nullptr;
}

// The result points into the registry entry and is good only until that entry is deregistered. An
// entry without a vehicle counts as not found, which leaves FindTurnAngles with its default turns.
const VehicleMotion* RegisteredVehicle(const SceneNode* node) {
  ObjectToAvoid* entry = RegistryEntry(node);
  return entry != nullptr && entry->hasVehicle ? &entry->ReadVehicle() : nullptr;
}

// The free share of a redirection probe: the nearer of a ray and a sphere sweep.
float FreeFraction(const CVector3& from, const CVector3& to) {
  const CVector3 lift(0.0f, 0.0f, kRedirectionHeight);
  CVector3 point;
  float ray = 1.0f, sweep = 1.0f;
  // Ray and sweep use different filters, so either may meet something the other passes by. Exactly
  // 1 comes back only when both are clear, and RedirectionPass compares against that value.
  RayCast(from + lift, to + lift, kProbeRayFilter, point, ray, nullptr);
  LinearCast(from + lift, to + lift, kProbeSweepFilter, point, sweep);
  return sweep <= ray ? sweep : ray;
}

}  // namespace

// ---------------------------------------------------------------- probes

bool RayCast(const CVector3& from, const CVector3& to, uint32_t filterInfo, CVector3& hitPoint, float& fraction,
             SceneNode** node) {
  Physics::ProbeHit hit;
  const bool met = Physics::ProbeRay(from, to, filterInfo, hit);
  fraction = hit.fraction;
  hitPoint = hit.point;
  // Written only when the hit has a node, so the caller must set its pointer to null beforehand,
  // as ForceValidateAndMove does.
  if (met && node != nullptr && hit.node != nullptr) *node = hit.node;
  return met;
}

bool LinearCast(const CVector3& from, const CVector3& to, uint32_t filterInfo, CVector3& hitPoint, float& fraction) {
  Physics::ProbeHit hit;
  const bool met = Physics::ProbeSphere(from, to, kSweepRadius, filterInfo, hit);
  fraction = hit.fraction;
  hitPoint = hit.point;
  return met;
}

// ---------------------------------------------------------------- registry

ObjectToAvoid::ObjectToAvoid(ISubject* subject, const VehicleMotion* motion) {
  Observe(subject);
  if (motion != nullptr) {
    hasVehicle = true;
    vehicle = *motion;
  }
}

// Setting the node is what lets ReadVehicle refresh the motion; an entry made by the other
// constructor alone keeps the motion it was given.
ObjectToAvoid::ObjectToAvoid(SceneNode& vehicleNode, const VehicleMotion& box) : ObjectToAvoid(&vehicleNode, &box) {
  node = &vehicleNode;
}

const VehicleMotion& ObjectToAvoid::ReadVehicle() {
  // Once the subject is gone the node is not touched any more and the last reading is returned.
  // The box and its offset stay as registered.
  if (node != nullptr && GetObservedSubject() != nullptr) {
    vehicle.localToWorld = node->GetTMLocalToWorld();
    vehicle.linearVelocity = node->GetWorldLinearVelocity();
  }
  return vehicle;
}

ObjectToAvoid::~ObjectToAvoid() {
  Observe(nullptr);
  Physics::RemoveProbePhantom(phantom);
  phantom = 0;
}

void ObjectToAvoid::HandleEvent(ISubject* subject, ESubjectEvent event) {
  if ((event & SUBJECT_EVENT_DESTROYED) == 0 || subject != GetObservedSubject()) return;
  Observe(nullptr);
  // Erasing the entry destroys this very object, so nothing may use a member after this call.
  ObjectAvoidanceMovementStrategy::Deregister(this);
}

void ObjectAvoidanceMovementStrategy::InitClass() {
  if (s_avoidanceList == nullptr) {
    // The list is allocated once and kept; later calls only empty it. If the memory is refused the
    // pointer stays null and the next call tries again.
    void* block = VOP_alloc("ObjectAvoidanceMovementStrategy", sizeof(AvoidanceList), 0x400);
    if (block != nullptr) s_avoidanceList = new (block) AvoidanceList(kNodesPerBlock);
  }
  KillAllRegistered();
}

void ObjectAvoidanceMovementStrategy::ResetClass() { KillAllRegistered(); }

void ObjectAvoidanceMovementStrategy::KillAllRegistered() {
  // Clearing runs the destructor of each entry, which ends its observation and removes its
  // phantom.
  if (s_avoidanceList != nullptr) s_avoidanceList->clear();
}

void ObjectAvoidanceMovementStrategy::RegisterVehicle(SceneNode* vehicle, const CVector3& halfExtents,
                                                      const CVector3& centreOffset) {
  if (s_avoidanceList == nullptr || vehicle == nullptr || RegistryEntry(vehicle) != nullptr) return;
  VehicleMotion box;
  box.halfExtents = halfExtents;
  box.centreOffset = centreOffset;
  // emplace answers end() when no node could be had. List entries keep their addresses while
  // others come and go, which Deregister relies on.
  if (s_avoidanceList->emplace(s_avoidanceList->end(), *vehicle, box) == s_avoidanceList->end()) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectAvoidance: no memory to register a vehicle; it is avoided as any body\n");
  }
}

int ObjectAvoidanceMovementStrategy::GetNumRegistered() {
  return s_avoidanceList != nullptr ? static_cast<int>(s_avoidanceList->size()) : 0;
}

void ObjectAvoidanceMovementStrategy::Deregister(ObjectToAvoid* entry) {
  if (s_avoidanceList == nullptr) return;
  for (auto it = s_avoidanceList->begin(); it != s_avoidanceList->end(); ++it) {
    // Found by address. The iterator is dead after the erase, so the loop has to be left at once.
    if (&*it == entry) {
      s_avoidanceList->erase(it);
      return;
    }
  }
}

// ---------------------------------------------------------------- motion shapes

void ObjectAvoidanceMovementStrategy::CreatePlayerMotionShape() {
  SceneNode* player = CScene::g_scene.GetAvatar(0);
  const IAvatarContext* context = SceneNodeCast<IAvatarContext>(player);
  if (context == nullptr || !context->IsPlayer()) return;
  const CVector3 motion = NonZeroMotion(player->GetWorldLinearVelocity()) * kLookAheadSeconds;
  // The old id is overwritten unseen, so RemoveMotionShapes must run between two creations. For a
  // player moving 4 units a second along x, the capsule runs from 0.3 above his position to a
  // point 2 units farther on, with radius 0.6.
  s_playerPhantom = Physics::AddCapsuleProbePhantom(
      player->GetPosition(), CVector3(0.0f, 0.0f, kProbeHeight),
      CVector3(motion.x, motion.y, kProbeHeight + motion.z), kPlayerMotionRadius, kPlayerMotionFilter, player);
}

void ObjectAvoidanceMovementStrategy::CreateVehicleMotionShapes() {
  if (s_avoidanceList == nullptr) return;
  for (ObjectToAvoid& entry : *s_avoidanceList) {
    if (!entry.hasVehicle || entry.phantom != 0) continue;
    const VehicleMotion& vehicle = entry.ReadVehicle();
    // Only the length of the motion is used, laid along the box's own y axis; a vehicle at rest
    // still gets 0.005.
    const float reach = (NonZeroMotion(vehicle.linearVelocity) * kLookAheadSeconds).Length();
    const CVector3 half(vehicle.halfExtents.x + kVehicleClearance, vehicle.halfExtents.y + kVehicleClearance + reach,
                        vehicle.halfExtents.z + kVehicleClearance);
    CMatrix placement = vehicle.localToWorld;
    placement.SetPos(vehicle.localToWorld.TransformPoint(
        CVector3(vehicle.centreOffset.x, vehicle.centreOffset.y + 0.5f * reach, vehicle.centreOffset.z + half.z)));
    auto* owner = static_cast<SceneNode*>(static_cast<IObserver*>(entry.GetObservedSubject()));
    entry.phantom = Physics::AddBoxProbePhantom(placement, half, kVehicleMotionFilter, owner);
  }
}

void ObjectAvoidanceMovementStrategy::RemoveMotionShapes() {
  Physics::RemoveProbePhantom(s_playerPhantom);
  s_playerPhantom = 0;
  if (s_avoidanceList == nullptr) return;
  for (ObjectToAvoid& entry : *s_avoidanceList) {
    Physics::RemoveProbePhantom(entry.phantom);
    // Back to 0, because CreateVehicleMotionShapes skips entries that have an id; the next test
    // then builds a new phantom where the vehicle stands by that time.
    entry.phantom = 0;
  }
}

// ---------------------------------------------------------------- the strategy

bool WeightEdgeTracingStrategy::ValidateAndMove(ObjectAvoidanceUpdateDesc* desc) {
  if (desc == nullptr) return false;
  desc->outputPosition = desc->goalPosition;
  // The time gathers over the frames and only a clear ray in the full test sets it back, so once
  // due, a blocked way is tested again on the next frame. Between tests the goal is accepted
  // unprobed.
  m_timer += desc->dt;
  if (m_timer >= m_interval) return ForceValidateAndMove(desc);
  return true;
}

bool WeightEdgeTracingStrategy::ForceValidateAndMove(ObjectAvoidanceUpdateDesc* desc) {
  if (desc == nullptr) return true;
  desc->outputPosition = desc->goalPosition;
  const CVector3& position = desc->currentPosition;
  // The speed also serves as the probe's length, one second of travel: a goal 0.05 away in 1/30
  // second gives 1.5 units. A dt of 0 gives infinity, or NaN if goal and position coincide, which
  // the next line makes infinite too; the probe then ends at the path's end.
  float speed = desc->goalPosition.Distance(position) / desc->dt;
  if (std::isnan(speed)) speed = INFINITY;
  CVector3 step = desc->endPosition - position;
  const float stepLength = step.Length();
  const bool endWithinReach = stepLength < speed;
  if (!endWithinReach) step.SetLength(speed);
  const CVector3 probe = position + step;
  // This return has to stay ahead of the creation of the phantoms, since it does not pass
  // RemoveMotionShapes.
  if (speed == 0.0f) return true;
  CreatePlayerMotionShape();
  CreateVehicleMotionShapes();
  const CVector3 lift(0.0f, 0.0f, kProbeHeight);
  CVector3 hit;
  float fraction = 1.0f;
  SceneNode* node = nullptr;
  bool answer = true;
  if (!RayCast(position + lift, probe + lift, kProbeRayFilter, hit, fraction, &node)) {
    m_timer = 0.0f;
  } else {
    // An obstacle at the end is accepted: the output stays the goal and the answer true, but the
    // timer is not reset.
    m_endGoalCloseEnough = endWithinReach && hit.DistanceXY(desc->endPosition) <= kEndCloseEnough;
    if (!m_endGoalCloseEnough) {
      float a1 = kQuarterTurn, a2 = -kQuarterTurn;
      if (node != nullptr) FindTurnAngles(position, desc->goalPosition, RegisteredVehicle(node), a1, a2);
      // A frame of no time probes as far as the path's end.
      const float length = std::isfinite(speed) ? speed : stepLength;
      // The first ray ran toward the path's end while this pass runs toward the frame's goal, so
      // it may still find the straight way clear and answer true.
      answer = RedirectionPass(length, position, desc->goalPosition, a1, a2, desc->outputPosition,
                               desc->outputDirection);
    }
  }
  // Every way out after the phantoms were made leads through here; an early return above would
  // leave them standing in the world.
  RemoveMotionShapes();
  return answer;
}

bool WeightEdgeTracingStrategy::RedirectionPass(float length, const CVector3& from, const CVector3& goal, float a1,
                                                float a2, CVector3& outPosition, CVector3& outDirection) {
  CVector3 forward = goal - from;
  forward.SetLength(length);
  CVector3 turned1 = forward, turned2 = forward;
  turned1.RotateAboutZ(a1);
  turned2.RotateAboutZ(a2);
  const CVector3 ends[3] = {from + forward, from + turned1, from + turned2};
  const CVector3 directions[3] = {UnitLength(forward), UnitLength(turned1), UnitLength(turned2)};
  float free[3];
  for (int i = 0; i < 3; ++i) free[i] = FreeFraction(from, ends[i]);
  // Stored before the turns are compared, so the outputs are set even if neither turn does better.
  // With nothing free the position is the start itself.
  outPosition = from + (ends[0] - from) * free[0];
  outDirection = directions[0];
  if (free[0] == 1.0f) return true;
  float best = free[0];
  // With length 2 and free shares of 0.4 straight, 0.4 for a1 and 0.9 for a2, the output lies 1.8
  // units out along a2 and the answer is false.
  for (int i : {2, 1}) {
    if (free[i] > best) {
      best = free[i];
      outPosition = from + (ends[i] - from) * free[i];
      outDirection = directions[i];
    }
  }
  return false;
}

void WeightEdgeTracingStrategy::FindTurnAngles(const CVector3& position, const CVector3& goal,
                                               const VehicleMotion* vehicle, float& a1, float& a2) {
  a1 = kQuarterTurn;
  a2 = -kQuarterTurn;
  if (vehicle == nullptr) return;
  const CVector3 dir = UnitLength(goal - position);
  const CVector3 side(dir.y, -dir.x, 0.0f);
  float c1 = kCosQuarterTurn, c2 = kCosQuarterTurn;
  const CVector3& e = vehicle->halfExtents;
  const CVector3& o = vehicle->centreOffset;
  const CMatrix& m = vehicle->localToWorld;
  // The offset marks the middle of the box's floor, so the half height is added to reach its
  // centre.
  const CVector3 k = m.GetPos() + CVector3(o.x, o.y, o.z + e.z);
  const CVector3 x = m.GetRight() * e.x, y = m.GetFront() * e.y, z = m.GetUp() * e.z;
  const CVector3 corners[8] = {k + x + y + z, k + x - y + z, k - x - y + z, k - x + y + z,
                               k + x + y - z, k + x - y - z, k - x - y - z, k - x + y - z};
  for (const CVector3& corner : corners) {
    const CVector3 u = UnitLength(corner - position);
    const float along = u.Dot(dir);
    // Corners behind the character do not widen a turn.
    if (along < 0.0f) continue;
    const float across = u.Dot(side);
    // A smaller cosine is a wider angle, so the widest corner wins. One 60 degrees off has cosine
    // 0.5, below 0.707, and gives 60.5 degrees; one 30 degrees off has 0.866 and leaves 45.5.
    if (across > 0.0f && along < c1) c1 = along;
    if (across < 0.0f && along < c2) c2 = along;
  }
  a1 = kestrel::core::AcosF(c1) + kHalfDegree;
  a2 = -kestrel::core::AcosF(c2) - kHalfDegree;
}

}  // namespace AI::ObjectAvoidance
