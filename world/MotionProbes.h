#pragma once
// What walking characters ask of the level's physics world to steer round obstacles:
// closest rays that name the scene node they meet, sphere sweeps, and motion phantoms
// that stand in the world for the length of one test (where another character will be
// shortly), and the bounds of a body or phantom. Main thread, between physics steps.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "world/HavokBase.h"

class SceneNode;

namespace Physics {

struct ProbeHit {
  float fraction = 1.0f;  // of the way from the start to the end
  CVector3 point{0.0f, 0.0f, 0.0f};
  SceneNode* node = nullptr;  // the owner of what was met (key 1), or null
};

// The closest hit along from -> to for the filter info, shape-list filtering on: true
// with its fraction, point and owner; false with fraction 1 and the end as the point.
bool ProbeRay(const CVector3& from, const CVector3& to, uint32_t filterInfo, ProbeHit& hit);
// The same for a sphere of the radius swept from -> to in a phantom of the filter
// info that stands in the world only during the sweep.
bool ProbeSphere(const CVector3& from, const CVector3& to, float radius, uint32_t filterInfo, ProbeHit& hit);

// A phantom added to the level's world, owned by the node (key 1), until
// RemoveProbePhantom: a capsule from a to b (in the phantom's frame) at the position, or
// a box of half extents placed by the matrix. 0 without a world or a shape.
ObjectId AddCapsuleProbePhantom(const CVector3& position, const CVector3& a, const CVector3& b, float radius,
                                uint32_t filterInfo, SceneNode* owner);
ObjectId AddBoxProbePhantom(const CMatrix& placement, const CVector3& halfExtents, uint32_t filterInfo,
                            SceneNode* owner);
// Takes the phantom out of the world and destroys it.
void RemoveProbePhantom(ObjectId phantom);

// The bodies a sphere of the radius at the centre penetrates, in a phantom of the
// filter info that stands in the world only for the test: the count found (at most
// `capacity` written, each body once, in a stable order); 0 without a world.
int CollectSphereOverlaps(const CVector3& centre, float radius, uint32_t filterInfo, ObjectId* objects,
                          int capacity);

// The world bounds of a body or phantom; untouched for an unknown one.
void GetObjectAabb(ObjectId object, CVector3& minimum, CVector3& maximum);

}  // namespace Physics
