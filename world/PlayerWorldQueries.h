#pragma once
// What the player asks of the level's physics world beyond walking: the phantom its
// open canopy keeps in the world, the world's gravity that bounds its fall, and the
// rays of its aim (the crosshair's point and distance). Main thread, between physics
// steps.

#include <cstdint>

#include "core/CVector3.h"
#include "world/HavokBase.h"

class SceneNode;

namespace Physics {

// A sphere phantom of the radius at the position, of the filter info, owned by the
// node (key 1) and added to the level's world, until RemoveProbePhantom
// (world/MotionProbes.h); 0 without a world or a shape.
ObjectId AddSpherePhantom(const CVector3& position, float radius, uint32_t filterInfo, SceneNode* owner);
void SetPhantomPosition(ObjectId phantom, const CVector3& position);
// The level world's gravity (units per second squared); false, and the vector left as
// it is, without a world.
bool GetWorldGravity(CVector3& gravity);
// The share of the way from -> to at which an aiming ray first meets anything past its
// first twentieth (the ray starts inside the player); 1 when it meets nothing.
float AimRayFraction(const CVector3& from, const CVector3& to);
// The share of the way from -> to of the closest hit; false when nothing is met.
bool ClosestRayFraction(const CVector3& from, const CVector3& to, float& fraction);

}  // namespace Physics
