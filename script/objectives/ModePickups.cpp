/*
 * Makes and removes the modes' pickups as dump objects; the ground variant only works out the
 * place and leaves the making to Lay.
 */
#include "script/objectives/ModePickups.h"

#include "core/CMatrix.h"
#include "objects/DumpObjects.h"
#include "script/match/MPUtilities.h"

namespace mode_pickups {

CStaticObject* Lay(const CMatrix& place, uint32_t dumpType, int32_t pickupKind) {
  return CreateDumpObject(place, dumpType, false, false, nullptr, 0, pickupKind, false, nullptr, true, -1);
}

CStaticObject* LayOnGround(const CVector3& position, uint32_t dumpType, int32_t pickupKind) {
  CMatrix ground(true);
  MPUtilities::RayCastToGround(position, ground);
  return Lay(ground, dumpType, pickupKind);
}

void RemoveTouched(CStaticObject* object) {
  if (object == nullptr) return;
  // The object is only marked here, and one the container doesn't hold stays untouched.
  if (DumpObject* lying = CDumpObjectContainer::GetSingleton().Find(object)) MarkDumpObjectForDestruction(lying);
}

}  // namespace mode_pickups
