#pragma once
// The raycast vehicle's own models, free of the engine: the driver input's curves,
// steering, engine, clutch, automatic transmission and brakes. Each step the vehicle
// feeds them what its wheels did and turns their answers into wheel forces. Only
// platform/physics and its tests include this file.

#include "platform/physics/RaycastVehicle.h"

namespace kestrel::physics::detail {

// Below this forward speed (m/s) the vehicle counts as stopped for auto-reverse, and
// only a pedal pressed further than this changes its direction: lighter braking (the
// light hold a vehicle nobody drives gets) only brakes.
constexpr float kAutoReverseSpeed = 1.0f;
constexpr float kAutoReverseInput = 0.5f;

// The steering curve of the driver input for a stick position in [-1, 1].
float SteeringCurve(const VehicleDriverInputDescription& input, float x);

struct Pedals {
  float accelerator = 0.0f;  // 0 to 1
  float brake = 0.0f;        // 0 to 1
  bool reversing = false;
};
// The pedals for an acceleration input in [-1, 1] at a forward speed, given whether
// the gearbox was in reverse.
Pedals PedalsFor(const VehicleDriverInputDescription& input, float acceleration, float forwardSpeed,
                 bool wasReversing);

// The steered wheels' angle for a steering input at a speed (radians, sign of input).
float SteeringAngle(float maxSteeringAngle, float maxSpeedFullSteeringAngle, float input, float speed);

// Straight lines through the engine's three points (minRPM, optRPM, maxRPM).
float TorqueFactor(const VehicleEngineDescription& engine, float rpm);
float ResistanceFactor(const VehicleEngineDescription& engine, float rpm);
// The engine's speed for the speed its gearbox turns at: never below minRPM, and with
// the clutch slipping the accelerator runs it up toward clutchSlipRPM.
float EngineRpm(const VehicleEngineDescription& engine, float transmissionRpm, float accelerator);
// The torque the engine gives at an engine speed: none past maxRPM.
float EngineTorque(const VehicleEngineDescription& engine, float rpm, float accelerator);

// The ratio the wheels see in a forward gear or in reverse (negative).
float TransmissionRatio(const VehicleTransmissionDescription& transmission, int gear, bool reversing);
// The gear after an automatic change at this engine speed.
int NextGear(const VehicleTransmissionDescription& transmission, int gear, float rpm);

// rad/s of a wheel to rpm.
constexpr float kRadiansPerSecondToRpm = 60.0f / 6.28318530718f;

}  // namespace kestrel::physics::detail
