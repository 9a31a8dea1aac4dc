#pragma once
// The physics world of a level and the game's ray queries. The kit itself is
// platform/physics; this layer creates the one world of a level with the game's
// collision filter, and answers line-of-sight, bullet-path and ground queries.
// Main thread, except CreateHavokWorld, which the level load's worker runs while the
// main thread leaves physics alone.
//
// Kit objects carry properties that lead back to the game:
//   key 1  the owning SceneNode (every body and phantom of the game);
//   key 2  present on bodies characters may push;
//   key 3  a compartment mesh's material table: 8-byte entries by triangle, with
//          the 16-bit surface-type index at byte 6;
//   key 4  a body's own collision listener (Physics::BodyCollisionListener), which
//          the level world's contacts reach through the body.

#include <cstdint>

#include "core/CVector3.h"
#include "platform/physics/PhysicsIds.h"

class SceneNode;

namespace kestrel::physics {
struct WorldCinfo;
}

// What the level load asks of the physics world: the kit's world description, whose
// defaults are the game's (Z-up gravity, the broad-phase box, the solver). The kit's
// side of this layer (conversions, ray input, hit collectors) is world/HavokKit.h.
using HavokWorldSettings = kestrel::physics::WorldCinfo;

// The kit allocates from the host heap and needs no base-system start on the host:
// these three start-up and shutdown steps have nothing to do.
void FixHavokAlloc();
void InitHavokBase();
void ShutdownHavokBase();
// Creates the level's physics world with the game's collision filter; false when
// none was made.
bool CreateHavokWorld(const HavokWorldSettings& settings);
// The same with the game's settings (the description's defaults).
bool CreateHavokWorld();
void ReleaseHavokWorld();

namespace Physics {

using kestrel::physics::ObjectId;
using kestrel::physics::WorldId;

// The level's world; 0 outside a level.
extern WorldId g_phkWorld;

constexpr uint32_t kPropertyOwner = 1;
constexpr uint32_t kPropertyPushable = 2;
constexpr uint32_t kPropertyMaterialTable = 3;
constexpr uint32_t kPropertyCollisionListener = 4;

// |broad-phase minimum| + |broad-phase maximum| of the level's world (vector
// lengths): what lies farther from the origin than that has left the world. 0 while
// there is no world.
float GetBroadPhaseExtent();

// The scene node that owns a kit object (its key-1 property), or null.
SceneNode* GetOwner(ObjectId object);
// The surface-type index of a triangle of a body with a material table (key 3);
// false when the body has none.
bool GetTriangleMaterial(ObjectId object, uint32_t shapeKey, unsigned& material);
// The impact-sound index of a triangle of a body with a material table; 0 for other
// bodies.
int GetSurfaceSoundIndex(ObjectId object, uint32_t shapeKey);

// A contact of the level world seen from a body with its own listener.
struct BodyContact {
  ObjectId body = 0;   // the listener's body
  ObjectId other = 0;  // the body it touches
  uint32_t otherShapeKey = 0;
  CVector3 position;
  CVector3 normal;             // from the other body toward the listener's
  float distance = 0.0f;       // negative when they interpenetrate
  float approachSpeed = 0.0f;  // units per second; 0 or less when not closing
};
// A listener on one body. The level world reports each touching pair once per step;
// the body's listener hears each of its contacts, then once that the step's contacts
// were all reported.
class BodyCollisionListener {
 public:
  virtual ~BodyCollisionListener() = default;
  virtual void ContactPointAdded(const BodyContact& contact) = 0;
  virtual void ContactProcess() {}
};
// One listener per body, not owned; adding replaces the body's previous one.
void AddCollisionListener(ObjectId body, BodyCollisionListener* listener);
void RemoveCollisionListener(ObjectId body);

// Closest hit along from -> to for the collision id: true and the fraction on a hit;
// the fraction is untouched on a miss.
bool CastRay(const CVector3& from, const CVector3& to, float& fraction, uint32_t collisionId);
// Like CastRay, hits on the two ignored nodes left out. The fraction, when asked,
// always receives the hit fraction or 1.0.
bool CheckVisionLineToEnvironment(const CVector3& from, const CVector3& to, const SceneNode* ignore1, float* fraction,
                                  const SceneNode* ignore2, uint32_t collisionId);
// Moves the position onto the nearer surface straight below or above it within the
// distance (the upward hit wins a tie); false and unchanged when neither ray hits.
bool SnapPositionToEnvironment(CVector3& position, float distance, uint32_t collisionId);

// A ray's hit: the node that owns the struck body (null for a body no node owns),
// where along the ray, the surface's normal and, on an owned body, the struck shape's
// surface word and the surface key a contact record carries (a material-table entry's
// address for a compartment mesh, the shape key otherwise).
struct NodeRayHit {
  bool hit = false;
  SceneNode* owner = nullptr;
  float fraction = 1.0f;
  CVector3 normal;
  uint32_t surfaceData = 0;
  uintptr_t surfaceKey = 0;
};
// The most hits CastNodeRayAll reports.
constexpr int kMaxNodeRayHits = 8;
// The closest hit along from -> to for the collision id; with the filter off the ray
// meets every shape of a list whatever the shape's own collision id.
NodeRayHit CastNodeRay(const CVector3& from, const CVector3& to, uint32_t collisionId, bool filterOn = true);
// Up to kMaxNodeRayHits hits along from -> to, nearest first; the count.
int CastNodeRayAll(const CVector3& from, const CVector3& to, uint32_t collisionId, NodeRayHit (&hits)[kMaxNodeRayHits]);

// Visits the nodes whose bodies or phantoms overlap a world box of the collision id,
// each node once however many of its bodies the box holds, with the position of the
// body that stands for it.
class BoxOverlapVisitor {
 public:
  virtual ~BoxOverlapVisitor() = default;
  virtual void VisitNode(SceneNode& node, const CVector3& bodyPosition) = 0;
};
void VisitNodesInBox(const CVector3& min, const CVector3& max, uint32_t collisionId, BoxOverlapVisitor& visitor);

}  // namespace Physics
