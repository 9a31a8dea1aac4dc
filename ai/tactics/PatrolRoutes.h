#pragma once
// The patrol routes a level places: "PatrolRoute" records of the level stream (ids in
// ai/tactics/PatrolRouteFields.h), each a named list of way points that the soldiers placed
// with that route's name walk (ai/tactics/TacticPatrol.h). Kept from the level stream to the
// level's end. A route with no way point, with a value that is no finite number, or
// beyond the routes or points kept is reported; the extra points or routes are left
// out. Main thread only.

#include <cstdint>

#include "ai/tactics/PatrolRouteFields.h"
#include "core/CVector3.h"

namespace PatrolRoutes {

constexpr int kMaxRoutes = 32;
constexpr int kMaxPoints = PatrolRouteField::kMaxPoints;

struct Route {
  uint32_t id = 0;  // the record's resource id: the CRC-32 of the route's name
  int numPoints = 0;
  CVector3 points[kMaxPoints] = {};  // world units
};

// Registers the reader of "PatrolRoute" records (start-up).
void InitClass();
// Level end: the routes are forgotten.
void Shutdown();
// The route of the id; null for none.
const Route* Find(uint32_t id);
int GetNumRoutes();

}  // namespace PatrolRoutes
