/*
 * Keeps one physics world in a global id and answers the game's ray and box queries against it.
 * Objects in the world carry pointer-sized properties, and the queries turn a struck object back
 * into its scene node, material entry or listener through them. Ray casts share one input builder
 * and differ in the collector that receives the hits. Contacts travel the other way: the world
 * reports them to a single router, which passes each to the listeners stored on the two bodies.
 * Creating the world also installs the step callback that the scene's update uses, and releasing
 * it clears both.
 */
#include "world/HavokBase.h"

#include <algorithm>
#include <vector>

#include "core/BigEndian.h"
#include "scene/SceneSteps.h"
#include "world/CollisionGroupFilter.h"
#include "world/HavokKit.h"
#include "world/CSurfaceType.h"

namespace Physics {

WorldId g_phkWorld = 0;

SceneNode* GetOwner(ObjectId object) {
  return reinterpret_cast<SceneNode*>(kestrel::physics::GetProperty(object, kPropertyOwner));
}

// A body without the property leaves the material untouched, while a null table sets it to 0; both
// return false. The index is a big-endian 16-bit value at byte 6 of an 8-byte entry, so triangle 3
// is read from bytes 30 and 31. No length is checked here, so the shape key must belong to this
// body's own mesh.
bool GetTriangleMaterial(ObjectId object, uint32_t shapeKey, unsigned& material) {
  if (!kestrel::physics::HasProperty(object, kPropertyMaterialTable)) return false;
  const auto* table = reinterpret_cast<const uint8_t*>(kestrel::physics::GetProperty(object, kPropertyMaterialTable));
  material = table != nullptr ? kestrel::LoadBE16(table + 8u * shapeKey + 6u) : 0;
  return table != nullptr;
}

int GetSurfaceSoundIndex(ObjectId object, uint32_t shapeKey) {
  unsigned material = 0;
  return GetTriangleMaterial(object, shapeKey, material) ? CSurfaceType::GetSoundIndex(material) : 0;
}

void AddCollisionListener(ObjectId body, BodyCollisionListener* listener) {
  kestrel::physics::RemoveProperty(body, kPropertyCollisionListener);
  kestrel::physics::AddProperty(body, kPropertyCollisionListener, reinterpret_cast<uintptr_t>(listener));
}

void RemoveCollisionListener(ObjectId body) { kestrel::physics::RemoveProperty(body, kPropertyCollisionListener); }

kestrel::physics::WorldRayCastInput MakeRayInput(const CVector3& from, const CVector3& to, uint32_t collisionId) {
  kestrel::physics::WorldRayCastInput input;
  input.from = ToKit(from);
  input.to = ToKit(to);
  input.enableShapeCollectionFilter = true;
  input.filterInfo = collisionId;
  return input;
}

bool CastRay(const CVector3& from, const CVector3& to, float& fraction, uint32_t collisionId) {
  kestrel::physics::ClosestRayHitCollector collector;
  kestrel::physics::CastRay(g_phkWorld, MakeRayInput(from, to, collisionId), collector);
  if (!collector.HasHit()) return false;
  fraction = collector.hit.hitFraction;
  return true;
}

bool CheckVisionLineToEnvironment(const CVector3& from, const CVector3& to, const SceneNode* ignore1, float* fraction,
                                  const SceneNode* ignore2, uint32_t collisionId) {
  // The ignored nodes are left out while hits are gathered, not afterwards, so a surface behind an
  // ignored node can still be the closest hit.
  SceneNodeExcludingHitCollector collector(ignore1, ignore2);
  kestrel::physics::CastRay(g_phkWorld, MakeRayInput(from, to, collisionId), collector);
  if (fraction != nullptr) *fraction = collector.HasHit() ? collector.hit.hitFraction : 1.0f;
  return collector.HasHit();
}

bool SnapPositionToEnvironment(CVector3& position, float distance, uint32_t collisionId) {
  const CVector3 below(position.x, position.y, position.z - distance);
  const CVector3 above(position.x, position.y, position.z + distance);
  float down = 1.0f, up = 1.0f;
  const bool hitDown = CastRay(position, below, down, collisionId);
  const bool hitUp = CastRay(position, above, up, collisionId);
  if (!hitDown && !hitUp) return false;
  // Both rays start at the position and have the same length, so their fractions compare directly
  // as distances. With a distance of 10, down 0.3 and up 0.2, the upward hit wins and the position
  // rises by 2.
  const bool useDown = hitDown && (!hitUp || down < up);
  const CVector3& end = useDown ? below : above;
  const float f = useDown ? down : up;
  position = position + (end - position) * f;
  return true;
}

namespace {

NodeRayHit ToNodeRayHit(const kestrel::physics::RayHit& hit) {
  NodeRayHit out;
  // A zero collidable marks a miss, which keeps the defaults: no owner and a fraction of 1.0.
  out.hit = hit.rootCollidable != 0;
  if (!out.hit) return out;
  out.owner = GetOwner(hit.rootCollidable);
  out.fraction = hit.hitFraction;
  out.normal = FromKit(hit.normal);
  if (out.owner == nullptr) return out;
  const uintptr_t userData = kestrel::physics::GetShapeUserData(hit.shape);
  out.surfaceData = userData != 0 ? *reinterpret_cast<const uint32_t*>(userData) : 0;
  if (kestrel::physics::HasProperty(hit.rootCollidable, kPropertyMaterialTable)) {
    // The key is the address of the triangle's entry, so shape key 5 gives the table's address
    // plus 40. The shape key is widened before the multiplication so that the product has pointer
    // width.
    out.surfaceKey = kestrel::physics::GetProperty(hit.rootCollidable, kPropertyMaterialTable) +
                     8u * static_cast<uintptr_t>(hit.shapeKey);
  } else {
    out.surfaceKey = hit.shapeKey;
  }
  return out;
}

// The most bodies a box query looks at.
constexpr int kMaxBoxOverlaps = 256;

}  // namespace

NodeRayHit CastNodeRay(const CVector3& from, const CVector3& to, uint32_t collisionId, bool filterOn) {
  kestrel::physics::WorldRayCastInput input = MakeRayInput(from, to, collisionId);
  input.enableShapeCollectionFilter = filterOn;
  kestrel::physics::ClosestRayHitCollector collector;
  kestrel::physics::CastRay(g_phkWorld, input, collector);
  return ToNodeRayHit(collector.hit);
}

int CastNodeRayAll(const CVector3& from, const CVector3& to, uint32_t collisionId, NodeRayHit (&hits)[kMaxNodeRayHits]) {
  // The loop below writes as many entries as the collector holds; equal limits keep it inside the
  // caller's array. Entries past the returned count are left as they were.
  static_assert(kMaxNodeRayHits == kestrel::physics::AllRayHitCollector::kMaxHits);
  kestrel::physics::AllRayHitCollector collector;
  kestrel::physics::CastRay(g_phkWorld, MakeRayInput(from, to, collisionId), collector);
  collector.SortHits();
  for (int i = 0; i < collector.numHits; ++i) hits[i] = ToNodeRayHit(collector.hits[i]);
  return collector.numHits;
}

void VisitNodesInBox(const CVector3& min, const CVector3& max, uint32_t collisionId, BoxOverlapVisitor& visitor) {
  namespace kit = kestrel::physics;
  if (g_phkWorld == 0) return;
  const kit::ObjectId phantom = kit::CreateAabbPhantom(ToKit(min), ToKit(max), collisionId);
  if (phantom == 0) return;
  kit::AddPhantom(g_phkWorld, phantom);
  kit::ObjectId overlaps[kMaxBoxOverlaps];
  int count = kit::GetOverlappingObjects(phantom, overlaps, kMaxBoxOverlaps);
  if (count > kMaxBoxOverlaps) count = kMaxBoxOverlaps;
  // Each node once: a later entry that leads to the same object or the same node as an
  // earlier one is dropped.
  for (int i = count - 1; i > 0; --i) {
    // The walk runs from the end, so the last entry moved into a dropped slot has already been
    // compared with those before it. Owners A, B, A, C become A, B, C: the second A matches the
    // first, and C takes its place.
    SceneNode* owner = GetOwner(overlaps[i]);
    for (int j = i - 1; j >= 0; --j) {
      if (overlaps[j] == overlaps[i] || (owner != nullptr && GetOwner(overlaps[j]) == owner)) {
        overlaps[i] = overlaps[count - 1];
        --count;
        break;
      }
    }
  }
  for (int i = count - 1; i >= 0; --i) {
    SceneNode* node = GetOwner(overlaps[i]);
    // Objects without an owner are merged above only when their ids are equal, so several may
    // reach this point; none is visited.
    if (node == nullptr) continue;
    kit::Vec3 position;
    kit::Quat rotation;
    kit::GetTransform(overlaps[i], position, rotation);
    visitor.VisitNode(*node, FromKit(position));
  }
  kit::RemovePhantom(phantom);
  kit::DestroyPhantom(phantom);
}

void SceneNodeExcludingHitCollector::AddRayHit(const kestrel::physics::RayHit& hit) {
  if (kestrel::physics::HasProperty(hit.rootCollidable, kPropertyOwner)) {
    const SceneNode* owner = GetOwner(hit.rootCollidable);
    // The null test matters because an unused ignore pointer may be null too, and would otherwise
    // match every body without an owner.
    if (owner != nullptr && (owner == m_first || owner == m_second)) return;
  }
  ClosestRayHitCollector::AddRayHit(hit);
}

void myHitCollector::AddRayHit(const kestrel::physics::RayHit& hit) {
  // Hits within the first 5% of the ray are ignored, and the nearest of the rest is kept: after
  // 0.6, a hit at 0.3 replaces it, but one at 0.02 does not.
  if (hit.hitFraction > 0.05f && hit.hitFraction < m_fraction) m_fraction = hit.hitFraction;
}

}  // namespace Physics

void FixHavokAlloc() {}
void InitHavokBase() {}
void ShutdownHavokBase() {}

namespace {

float s_broadPhaseExtent = 0.0f;

// The level world's one contact listener: hands each contact to the listeners of the
// two bodies, then tells those that heard a contact that the step's contacts are over.
class BodyContactRouter : public kestrel::physics::ContactListener {
 public:
  void ContactPointAdded(const kestrel::physics::ContactPoint& contact) override {
    Route(contact.objectA, contact.objectB, contact.shapeKeyB, 1.0f, contact);
    Route(contact.objectB, contact.objectA, contact.shapeKeyA, -1.0f, contact);
  }
  void ContactsReported() override {
    // The list holds plain pointers gathered since the last report, so a listener that heard a
    // contact must stay alive until this call.
    for (Physics::BodyCollisionListener* listener : m_heard) listener->ContactProcess();
    m_heard.clear();
  }

 private:
  // The kit's normal points from B toward A: the sign turns it toward the body heard.
  void Route(Physics::ObjectId body, Physics::ObjectId other, uint32_t otherShapeKey, float normalSign,
             const kestrel::physics::ContactPoint& contact) {
    if (!kestrel::physics::HasProperty(body, Physics::kPropertyCollisionListener)) return;
    auto* listener = reinterpret_cast<Physics::BodyCollisionListener*>(
        kestrel::physics::GetProperty(body, Physics::kPropertyCollisionListener));
    if (listener == nullptr) return;
    Physics::BodyContact seen;
    seen.body = body;
    seen.other = other;
    seen.otherShapeKey = otherShapeKey;
    seen.position = Physics::FromKit(contact.position);
    // For a kit normal of (0, 0, 1), body A's listener gets (0, 0, 1) and body B's gets (0, 0,
    // -1).
    seen.normal = Physics::FromKit(contact.normal) * normalSign;
    seen.distance = contact.distance;
    seen.approachSpeed = contact.approachSpeed;
    listener->ContactPointAdded(seen);
    // A listener enters the list once however many contacts or bodies it hears, so it gets one
    // ContactProcess per report.
    if (std::find(m_heard.begin(), m_heard.end(), listener) == m_heard.end()) m_heard.push_back(listener);
  }

  std::vector<Physics::BodyCollisionListener*> m_heard;
};

BodyContactRouter s_contactRouter;

// One physics sub-step of the scene's update.
void StepLevelWorld(float seconds) { kestrel::physics::StepDeltaTime(Physics::g_phkWorld, seconds); }

}  // namespace

// Releasing the world leaves the stored extent in place, so the world id decides whether it still
// counts.
float Physics::GetBroadPhaseExtent() { return Physics::g_phkWorld != 0 ? s_broadPhaseExtent : 0.0f; }

bool CreateHavokWorld(const HavokWorldSettings& settings) {
  // The old world goes first, so at most one exists; if creation then fails, the id is 0 and no
  // step callback is set.
  ReleaseHavokWorld();
  Physics::g_phkWorld = kestrel::physics::CreateWorld(settings);
  if (Physics::g_phkWorld == 0) return false;
  // Corners (-30, -40, 0) and (30, 40, 0) have length 50 each and give an extent of 100.
  s_broadPhaseExtent = Physics::FromKit(settings.broadPhaseWorldMin).Length() +
                       Physics::FromKit(settings.broadPhaseWorldMax).Length();
  kestrel::physics::SetCollisionFilter(Physics::g_phkWorld, CollisionGroupFilter::CreateCollisionFilter());
  kestrel::physics::SetContactListener(Physics::g_phkWorld, &s_contactRouter);
  kestrel::scene::g_steps.stepPhysics = &StepLevelWorld;
  return true;
}

bool CreateHavokWorld() { return CreateHavokWorld(HavokWorldSettings{}); }

void ReleaseHavokWorld() {
  if (Physics::g_phkWorld == 0) return;
  kestrel::physics::DestroyWorld(Physics::g_phkWorld);
  Physics::g_phkWorld = 0;
  // Without this the scene's update would go on stepping a world id of 0.
  kestrel::scene::g_steps.stepPhysics = nullptr;
}
