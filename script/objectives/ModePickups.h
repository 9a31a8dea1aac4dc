#pragma once
// The pickups a multiplayer mode lays about for players to take: the flags, the
// scavenger items, the general's bazooka and the bomb. Each is a dump object
// (objects/DumpObjects.h) of the mode's type and pickup kind, a phantom without
// physics, that the multiplayer player reports to the mode when he touches it. Main
// thread.

#include <cstdint>

class CMatrix;
class CStaticObject;
class CVector3;

namespace mode_pickups {

// The pickup made at the place; null when the dump pool is full.
CStaticObject* Lay(const CMatrix& place, uint32_t dumpType, int32_t pickupKind);
// The pickup made unrotated on the ground below the position
// (MPUtilities::RayCastToGround).
CStaticObject* LayOnGround(const CVector3& position, uint32_t dumpType, int32_t pickupKind);
// The touched pickup goes; nothing for none, or for an object that is no dump object.
void RemoveTouched(CStaticObject* object);

}  // namespace mode_pickups
