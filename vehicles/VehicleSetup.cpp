/*
 * Copies a wheeled behaviour record field by field into the setup struct the physics kit takes,
 * then asks the kit for a vehicle on a given chassis body. CreateVehicle calls buildVehicle for
 * this, and buildVehicle calls WheelOf for each wheel that fits the arrays. No state is kept
 * between calls, so a changed record reaches a setup only when one is built anew.
 */
#include "vehicles/VehicleSetup.h"

#include <algorithm>

#include "vehicles/SWheeledVehicleBehaviour.h"

using Physics::Vehicle::RaycastVehicleSetup;
using Physics::Vehicle::WheelSetup;

// The gear copy and the wheel loop below index both structs with the record's capacities, so a
// larger limit on the record's side would write past the setup's arrays.
static_assert(SWheeledVehicleBehaviour::kMaxWheels == Physics::Vehicle::kMaxWheels);
static_assert(SWheeledVehicleBehaviour::kMaxGears == Physics::Vehicle::kMaxGears);

namespace {

// The records hold vectors as four floats; the fourth is dropped here.
CVector3 Vector(const float (&v)[4]) { return CVector3(v[0], v[1], v[2]); }

WheelSetup WheelOf(const SWheeledVehicleWheel& w) {
  WheelSetup s;
  s.axle = w.axle;
  s.radius = w.radius;
  s.width = w.width;
  s.mass = w.mass;
  s.friction = w.friction;
  s.viscosityFriction = w.viscosityFriction;
  s.maxFriction = w.maxFriction;
  s.forceFeedbackMultiplier = w.forceFeedbackMultiplier;
  s.doesSteer = w.doesSteer;
  s.torqueRatio = w.torqueRatio;
  s.maxBrakingTorque = w.maxBrakingTorque;
  s.isConnectedToHandbrake = w.isConnectedToHandbrake;
  s.minPedalInputToBlock = w.minPedalInputToBlock;
  s.suspensionLength = w.suspensionLength;
  s.suspensionStrength = w.suspensionStrength;
  s.dampingCompression = w.dampingCompression;
  s.dampingRelaxation = w.dampingRelaxation;
  s.hardpoint = Vector(w.hardpoint);
  s.suspensionDirection = Vector(w.suspensionDirection);
  return s;
}

}  // namespace

RaycastVehicleSetup VehicleSetup::buildVehicle(const SWheeledVehicleBehaviour& b) {
  RaycastVehicleSetup s;
  s.chassisMass = b.chassisMass;
  s.maxSteeringAngle = b.maxSteeringAngle;
  s.maxSpeedFullSteeringAngle = b.maxSpeedFullSteeringAngle;
  s.torque = b.torque;
  s.minRPM = b.minRPM;
  s.optRPM = b.optRPM;
  s.maxRPM = b.maxRPM;
  s.torqueFactorAtMinRPM = b.torqueFactorAtMinRPM;
  s.torqueFactorAtMaxRPM = b.torqueFactorAtMaxRPM;
  s.resistanceFactorAtMinRPM = b.resistanceFactorAtMinRPM;
  s.resistanceFactorAtOptRPM = b.resistanceFactorAtOptRPM;
  s.resistanceFactorAtMaxRPM = b.resistanceFactorAtMaxRPM;
  s.clutchSlipRPM = kClutchSlipRPM;
  s.downshiftRPM = b.downshiftRPM;
  s.upshiftRPM = b.upshiftRPM;
  s.primaryTransmissionRatio = b.primaryTransmissionRatio;
  s.clutchDelayTime = b.clutchDelayTime;
  s.reverseGearRatio = b.reverseGearRatio;
  s.gearCount = b.gearCount;
  // All kMaxGears slots are copied whatever gearCount says, so a count out of range can't lead the
  // copy outside either array.
  std::copy(b.gearsRatio, b.gearsRatio + SWheeledVehicleBehaviour::kMaxGears, s.gearsRatio);
  s.wheelsMinTimeToBlock = b.wheelsMinTimeToBlock;
  s.airDensity = b.airDensity;
  s.frontalArea = b.frontalArea;
  s.dragCoefficient = b.dragCoefficient;
  s.liftCoefficient = b.liftCoefficient;
  s.extraGravity = Vector(b.extraGravity);
  s.normalSpinDamping = b.normalSpinDamping;
  s.collisionSpinDamping = b.collisionSpinDamping;
  s.collisionThreshold = b.collisionThreshold;
  s.frictionEqualizer = b.frictionEqualizer;
  s.torqueRollFactor = b.torqueRollFactor;
  s.torquePitchFactor = b.torquePitchFactor;
  s.torqueYawFactor = b.torqueYawFactor;
  s.extraTorqueFactor = b.extraTorqueFactor;
  s.maxVelocityForPositionalFriction = b.maxVelocityForPositionalFriction;
  s.chassisUnitInertiaYaw = b.chassisUnitInertiaYaw;
  s.chassisUnitInertiaRoll = b.chassisUnitInertiaRoll;
  s.chassisUnitInertiaPitch = b.chassisUnitInertiaPitch;
  s.slopeChangePointX = b.slopeChangePointX;
  s.initialSlope = b.initialSlope;
  s.deadZone = b.deadZone;
  s.autoReverse = b.autoReverse;
  s.wheelCollisionId = kWheelCollisionId;
  // The raw count goes through so that the kit can see one that is out of range; only the loop's
  // own bound is clamped. With kMaxWheels + 1 in the record, kMaxWheels wheels are copied and
  // wheelCount still reads kMaxWheels + 1; a negative count copies none.
  s.wheelCount = b.wheelCount;
  const int wheels = std::clamp<int>(b.wheelCount, 0, SWheeledVehicleBehaviour::kMaxWheels);
  for (int i = 0; i < wheels; ++i) s.wheels[i] = WheelOf(b.wheels[i]);
  return s;
}

Physics::Vehicle::VehicleId VehicleSetup::CreateVehicle(Physics::Vehicle::BodyId chassis,
                                                        const SWheeledVehicleBehaviour& behaviour, const char* owner) {
  // The setup is a temporary that lives until the call returns.
  return Physics::Vehicle::CreateRaycastVehicle(chassis, buildVehicle(behaviour), owner);
}
