#pragma once
// A vehicle's physics, described in the game's own types: for a wheeled vehicle the
// kit's raycast vehicle on a chassis body of the level's world; for a tracked one the
// chassis body itself, pushed by its treads, with the kit's tread contact controller,
// extra gravity and two reorientations. The vehicle holds the handles this layer
// gives; the kit steps them with its world, every step.
//
// Chassis space: x to the right, y forward, z up. Units: metres, seconds,
// kilograms, newton metres, revolutions per minute, radians. Main thread only.

#include <cstdint>

#include "core/CQuaternion.h"
#include "core/CVector3.h"
#include "platform/physics/PhysicsIds.h"

namespace Physics::Vehicle {

using VehicleId = kestrel::physics::ActionId;
// A body of the level's world (world/StaticObjectCollision.h hands them out).
using BodyId = kestrel::physics::ObjectId;

constexpr int kMaxWheels = 6;
constexpr int kMaxGears = 4;

struct WheelSetup {
  int axle = 0;
  float radius = 0.0f;
  float width = 0.0f;
  float mass = 0.0f;
  float friction = 0.0f;  // the greatest friction impulse per unit of suspension impulse
  float viscosityFriction = 0.0f;
  float maxFriction = 0.0f;
  float forceFeedbackMultiplier = 0.0f;
  bool doesSteer = false;
  float torqueRatio = 0.0f;  // share of the transmission's torque
  float maxBrakingTorque = 0.0f;
  bool isConnectedToHandbrake = false;
  float minPedalInputToBlock = 0.0f;
  float suspensionLength = 0.0f;  // rest length along the direction
  float suspensionStrength = 0.0f;
  float dampingCompression = 0.0f;
  float dampingRelaxation = 0.0f;
  CVector3 hardpoint{0.0f, 0.0f, 0.0f};              // the suspension's upper point
  CVector3 suspensionDirection{0.0f, 0.0f, -1.0f};  // unit, toward the ground
};

// What the raycast vehicle is made of: the chassis, steering, engine, transmission,
// brakes, aerodynamics, spin damper, the raycast vehicle's own factors, the analog
// driver input and the wheels.
struct RaycastVehicleSetup {
  float chassisMass = -1.0f;  // 0 or less keeps the body's own
  float maxSteeringAngle = 0.0f;
  float maxSpeedFullSteeringAngle = 0.0f;
  // Engine.
  float torque = 0.0f;
  float minRPM = 0.0f;
  float optRPM = 0.0f;
  float maxRPM = 0.0f;
  float torqueFactorAtMinRPM = 0.0f;
  float torqueFactorAtMaxRPM = 0.0f;
  float resistanceFactorAtMinRPM = 0.0f;
  float resistanceFactorAtOptRPM = 0.0f;
  float resistanceFactorAtMaxRPM = 0.0f;
  float clutchSlipRPM = 0.0f;
  // Transmission.
  float downshiftRPM = 0.0f;
  float upshiftRPM = 0.0f;
  float primaryTransmissionRatio = 0.0f;
  float clutchDelayTime = 0.0f;
  float reverseGearRatio = 0.0f;
  int gearCount = 0;
  float gearsRatio[kMaxGears] = {};
  // Brakes.
  float wheelsMinTimeToBlock = 0.0f;
  // Aerodynamics; extra gravity is an acceleration added to the world's.
  float airDensity = 0.0f;
  float frontalArea = 0.0f;
  float dragCoefficient = 0.0f;
  float liftCoefficient = 0.0f;
  CVector3 extraGravity{0.0f, 0.0f, 0.0f};
  // Spin damper.
  float normalSpinDamping = 0.0f;
  float collisionSpinDamping = 0.0f;
  float collisionThreshold = 0.0f;
  // The raycast vehicle.
  float frictionEqualizer = 0.0f;
  float torqueRollFactor = 0.0f;
  float torquePitchFactor = 0.0f;
  float torqueYawFactor = 0.0f;
  float extraTorqueFactor = 0.0f;
  float maxVelocityForPositionalFriction = 0.0f;
  float chassisUnitInertiaYaw = 0.0f;
  float chassisUnitInertiaRoll = 0.0f;
  float chassisUnitInertiaPitch = 0.0f;
  // Analog driver input.
  float slopeChangePointX = 0.0f;
  float initialSlope = 0.0f;
  float deadZone = 0.0f;
  bool autoReverse = false;
  // The collision id the suspension rays cast with.
  uint32_t wheelCollisionId = 0;
  int wheelCount = 0;
  WheelSetup wheels[kMaxWheels];
};

// The driver's controls, each from -1 to 1: steering positive to the right;
// acceleration negative to drive forward, positive to brake (or back up, with
// autoReverse).
struct DriverInput {
  float steering = 0.0f;
  float acceleration = 0.0f;
  bool handbrake = false;
};

// What a wheel does, for posing it, laying tracks and raising dust.
struct WheelState {
  bool inContact = false;
  CVector3 contactPoint;   // world space; the ray's end when off the ground
  CVector3 contactNormal;  // world space
  CVector3 axle;           // world space, unit, turned by the steering
  float spinAngle = 0.0f;  // radians rolled forward, unbounded
  CQuaternion steeringRotation;  // chassis space, about the suspension's up
  float suspensionLength = 0.0f;  // hardpoint to hub, never negative
  CVector3 hubPosition;           // world space
};

struct DrivetrainState {
  float rpm = 0.0f;
  int gear = 0;  // forward gear index, 0 first
  bool reversing = false;
  float forwardSpeed = 0.0f;
};

// Makes the raycast vehicle on a dynamic body of the level's world (the body takes
// the setup's mass and inertia). 0, with a message naming the owner and the fault,
// when the body or the setup is refused.
VehicleId CreateRaycastVehicle(BodyId chassis, const RaycastVehicleSetup& setup, const char* owner);
// Takes the vehicle out of its world; the chassis stays. 0 does nothing.
void DestroyRaycastVehicle(VehicleId vehicle);
// The next steps drive with these controls; values past +-1 count as 1, a value
// that is not a number leaves the controls as they were (false).
bool SetDriverInput(VehicleId vehicle, const DriverInput& input);
int GetWheelCount(VehicleId vehicle);
// False (and the state untouched) for a wheel out of range or a vehicle out of its
// world.
bool GetWheelState(VehicleId vehicle, int wheel, WheelState& state);
DrivetrainState GetDrivetrain(VehicleId vehicle);

// ---- Tracked chassis --------------------------------------------------------------
// The chassis body's shape is a list; its children (directly or inside a transform
// child) are told apart by the part id of their collision part record. Two part ids
// each name the left and the right tread; every other child collides with
// `otherPartCollisionId`.
struct TreadedChassisSetup {
  uint32_t leftTreadParts[2] = {0, 0};
  uint32_t rightTreadParts[2] = {0, 0};
  uint32_t otherPartCollisionId = 0;
  CVector3 extraGravity{0.0f, 0.0f, 0.0f};  // an acceleration; the action pushes with it times the mass
  float reorientXStrength = 0.0f;
  float reorientXDamping = 0.0f;
  float reorientYStrength = 0.0f;
  float reorientYDamping = 0.0f;
};

// The actions a tracked chassis carries (0: that action is missing).
struct TreadedChassis {
  VehicleId treads = 0;
  VehicleId extraGravity = 0;
  VehicleId reorientX = 0;
  VehicleId reorientY = 0;
};

// Sets up a moving body of the level's world as a tracked chassis. A chassis whose
// shape is no list gets no tread contacts (a message names the owner); the other
// actions are made on any moving body. Nothing for a body that is not one.
TreadedChassis CreateTreadedChassis(BodyId chassis, const TreadedChassisSetup& setup, const char* owner);
// Takes the actions out of their world and forgets them.
void DestroyTreadedChassis(TreadedChassis& chassis);
// The speeds the treads run at (chassis space, along y) for the tread contacts.
void SetTreadSpeeds(const TreadedChassis& chassis, float left, float right);
// The body's mass as the solver sees it: 0 for a fixed or key-framed body.
float GetChassisMass(BodyId chassis);
// Pushes the chassis along its own y axis at its sides, for the next step: the left
// tread's force at the chassis point (-1, 0, 0), the right's at (1, 0, 0). A sleeping
// body is woken.
void PushTreads(BodyId chassis, float leftForce, float rightForce);

}  // namespace Physics::Vehicle
