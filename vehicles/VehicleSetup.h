#pragma once
// Turns a wheeled vehicle kind's tuning (vehicles/SWheeledVehicleBehaviour.h) into the
// physics kit's raycast vehicle, through world/'s door (world/VehiclePhysics.h): the
// chassis, steering, engine, transmission, brakes, suspension, aerodynamics, spin
// damper, the raycast vehicle's own factors and the analog driver input, each value
// from the record of the same name. Two values are the program's own: the suspension
// rays meet only the environment, and the clutch slips below 2000 rpm. Main thread.

#include <cstdint>

#include "scene/CollisionGroups.h"
#include "world/VehiclePhysics.h"

struct SWheeledVehicleBehaviour;

class VehicleSetup {
 public:
  static constexpr uint32_t kWheelCollisionId = CLSN_ID_ENVIRONMENT_ONLY;
  static constexpr float kClutchSlipRPM = 2000.0f;

  // The raycast vehicle's setup from the record; counts past the kit's capacities
  // are passed on for the kit to refuse.
  static Physics::Vehicle::RaycastVehicleSetup buildVehicle(const SWheeledVehicleBehaviour& behaviour);
  // The raycast vehicle on the chassis body; 0, with a message naming the owner,
  // when the kit refuses the body or the record.
  static Physics::Vehicle::VehicleId CreateVehicle(Physics::Vehicle::BodyId chassis,
                                                   const SWheeledVehicleBehaviour& behaviour, const char* owner);
};
