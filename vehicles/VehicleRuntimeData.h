#pragma once
// What all vehicles of one type share once the first of them is made: the skeleton
// joints the vehicle poses, found once by name (-1 when the skeleton has no such
// joint). The vehicle factory keeps one entry per vehicle type of the level
// (vehicles/VehicleFactory.h).

#include <cstdint>

#include "vehicles/SWheeledVehicleBehaviour.h"

struct SWheeledVehicleRuntimeData {
  uint32_t key = 0;          // the vehicle type's key
  int32_t coaxJoint = -1;    // "JO_COAX_01"
  // Per wheel: the wheel's joint; -1 beyond the wheel count and for a joint that
  // marks the wheel's contact point.
  int32_t wheelJoints[SWheeledVehicleBehaviour::kMaxWheels] = {-1, -1, -1, -1, -1, -1};
};

struct STreadedVehicleRuntimeData {
  uint32_t key = 0;
  int32_t turretJoint = -1;  // "JO_TURRET_01"
  int32_t gunJoint = -1;     // "JO_TURRET_02"
  int32_t barrelJoint = -1;  // "JO_TURRET_03", the barrel that recoils
  int32_t coaxJoint = -1;    // "JO_COAX_01"
};
