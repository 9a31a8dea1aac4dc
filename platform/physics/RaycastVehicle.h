#pragma once
// The raycast vehicle: a chassis body held up by one suspension ray per wheel, driven
// through the kit's own engine, clutch, automatic transmission, brakes, aerodynamics,
// spin damper and analog driver input. The engine's wheels, suspension and tyre
// friction do the contact work; the rest is computed here each step.
//
// Chassis space: x to the right, y forward, z up. Units: metres, seconds, kilograms,
// newton metres, revolutions per minute, radians.
//
// A vehicle is an action of its chassis' world (ActionId): it runs at the start of
// every step whose turn it is. Main thread only, like the rest of the kit.

#include <cstdint>

#include "platform/physics/Physics.h"

namespace kestrel::physics {

constexpr int kMaxVehicleWheels = 6;
constexpr int kMaxVehicleGears = 4;

struct VehicleWheelDescription {
  int axle = 0;  // kept for the caller: wheels of one axle share an index
  float radius = 0.0f;
  float width = 0.0f;
  float mass = 0.0f;
  // Grip: the greatest friction impulse is the suspension impulse times this.
  float friction = 0.0f;
  // Kept in the description; the engine's tyre model has no use for them.
  float viscosityFriction = 0.0f;
  float maxFriction = 0.0f;
  float forceFeedbackMultiplier = 0.0f;
  bool doesSteer = false;
  // Share of the transmission's torque this wheel receives.
  float torqueRatio = 0.0f;
  float maxBrakingTorque = 0.0f;
  bool isConnectedToHandbrake = false;
  // A brake pedal at least this far down (0 to 1) for wheelsMinTimeToBlock seconds
  // locks the wheel; 0 or less: the pedal never locks it.
  float minPedalInputToBlock = 0.0f;
  // The suspension: rest length along its direction, and per-unit-of-chassis-mass
  // spring strength and damping.
  float suspensionLength = 0.0f;
  float suspensionStrength = 0.0f;
  float dampingCompression = 0.0f;
  float dampingRelaxation = 0.0f;
  Vec3 hardpoint;                      // the suspension's upper point, chassis space
  Vec3 suspensionDirection{0, 0, -1};  // unit, chassis space, toward the ground
};

// Torque factors scale the full torque: torqueFactorAtMinRPM at and below minRPM, 1 at
// optRPM, torqueFactorAtMaxRPM at maxRPM, in straight lines between; past maxRPM the
// engine gives no torque. Resistance factors, on the same points, brake the driven
// wheels by that share of the torque while the accelerator is up.
struct VehicleEngineDescription {
  float torque = 0.0f;
  float minRPM = 1000.0f;
  float optRPM = 4000.0f;
  float maxRPM = 6000.0f;
  float torqueFactorAtMinRPM = 1.0f;
  float torqueFactorAtMaxRPM = 1.0f;
  float resistanceFactorAtMinRPM = 0.0f;
  float resistanceFactorAtOptRPM = 0.0f;
  float resistanceFactorAtMaxRPM = 0.0f;
  // Below this engine speed the clutch slips: with the accelerator down the engine
  // runs up toward it whatever the wheels do.
  float clutchSlipRPM = 2000.0f;
};

// An automatic gearbox: above upshiftRPM it takes the next gear, below downshiftRPM
// the one before; each change opens the clutch for clutchDelayTime seconds. The
// wheels see gear ratio × primaryTransmissionRatio (reverseGearRatio in reverse).
struct VehicleTransmissionDescription {
  float downshiftRPM = 0.0f;
  float upshiftRPM = 0.0f;
  float primaryTransmissionRatio = 0.0f;
  float clutchDelayTime = 0.0f;
  float reverseGearRatio = 0.0f;
  int gearCount = 0;  // 0 to kMaxVehicleGears; without gears the engine drives nothing forward
  float gearsRatio[kMaxVehicleGears] = {};
};

// Drag and lift act on the chassis' velocity through the air; extra gravity is an
// acceleration added to the world's.
struct VehicleAerodynamicsDescription {
  float airDensity = 0.0f;
  float frontalArea = 0.0f;
  float dragCoefficient = 0.0f;
  float liftCoefficient = 0.0f;
  Vec3 extraGravity;
};

// The angular velocity loses damping × step of itself each step: collisionSpinDamping
// while it exceeds collisionThreshold, normalSpinDamping otherwise.
struct VehicleSpinDamperDescription {
  float normalSpinDamping = 0.0f;
  float collisionSpinDamping = 0.0f;
  float collisionThreshold = 0.0f;
};

// The steering curve: inside the dead zone nothing; up to slopeChangePointX the
// input times initialSlope; from there a straight line to full lock at 1. With
// autoReverse, braking harder than half while (nearly) stopped drives backward, and
// the accelerator while backing up brakes, then (pressed past half) drives forward
// once stopped.
struct VehicleDriverInputDescription {
  float slopeChangePointX = 0.0f;
  float initialSlope = 0.0f;
  float deadZone = 0.0f;
  bool autoReverse = false;
};

struct RaycastVehicleDescription {
  // The chassis' mass; 0 or less keeps the body's own.
  float chassisMass = -1.0f;
  float maxSteeringAngle = 0.0f;
  // Above this speed the steering angle shrinks in proportion to the speed.
  float maxSpeedFullSteeringAngle = 0.0f;
  VehicleEngineDescription engine;
  VehicleTransmissionDescription transmission;
  float wheelsMinTimeToBlock = 0.0f;
  VehicleAerodynamicsDescription aerodynamics;
  VehicleSpinDamperDescription spinDamper;
  // How much of the tyres' side impulse rolls the chassis (0: none, applied at the
  // centre of mass's height; 1: all, at the ground).
  float torqueRollFactor = 0.0f;
  // Kept in the description; the engine's vehicle has no use for them.
  float frictionEqualizer = 0.0f;
  float torquePitchFactor = 0.0f;
  float torqueYawFactor = 0.0f;
  float extraTorqueFactor = 0.0f;
  float maxVelocityForPositionalFriction = 0.0f;
  // The chassis' inertia per unit of mass about its up, forward and right axes; a
  // zero keeps the body's own inertia about that axis.
  float chassisUnitInertiaYaw = 0.0f;
  float chassisUnitInertiaRoll = 0.0f;
  float chassisUnitInertiaPitch = 0.0f;
  VehicleDriverInputDescription driverInput;
  // The filter info the suspension rays cast with (the world's filter decides what
  // they meet); the chassis itself is never met.
  uint32_t wheelCollisionFilterInfo = 0;
  // The vehicle runs in the steps whose count modulo period is turn.
  int turn = 0;
  int period = 1;
  int wheelCount = 0;
  VehicleWheelDescription wheels[kMaxVehicleWheels];
};

// The driver's controls, each from -1 to 1: steering positive to the right;
// acceleration negative to drive forward and positive to brake (or to back up, with
// autoReverse).
struct VehicleDriverInput {
  float steering = 0.0f;
  float acceleration = 0.0f;
  bool handbrake = false;
};

// What a wheel does, for posing it, laying tracks and raising dust.
struct VehicleWheelState {
  bool inContact = false;
  Vec3 contactPoint;   // world space; the ray's end when off the ground
  Vec3 contactNormal;  // world space
  ObjectId contactObject = 0;
  Vec3 axle;            // world space, unit, turned by the steering
  float spinAngle = 0;  // radians rolled forward, unbounded
  float steeringAngle = 0;            // radians, positive to the right
  Quat steeringRotation;              // chassis space, about the suspension's up
  float suspensionLength = 0;         // hardpoint to hub along the direction, never negative
  Vec3 hubPosition;                   // world space
  bool blocked = false;               // locked by the brakes
  // Impulse the tyre spent sliding sideways and along its roll in the last step.
  float skidImpulse = 0.0f;
};

struct VehicleDrivetrainState {
  float rpm = 0.0f;  // the engine's
  int gear = 0;      // forward gear index, 0 first
  bool reversing = false;
  float clutchDelayLeft = 0.0f;  // seconds the clutch stays open after a change
  float forwardSpeed = 0.0f;     // along the chassis' forward axis
  float steeringAngle = 0.0f;    // of the steered wheels, positive to the right
};

// Null when the description can drive a vehicle; else what is wrong with it.
const char* CheckRaycastVehicleDescription(const RaycastVehicleDescription& description);
// Makes the vehicle on a dynamic body in a world (the body's mass and inertia take
// the description's) and adds it to that world. 0, with a message naming the fault,
// when the body or the description is refused.
ActionId CreateRaycastVehicle(ObjectId chassis, const RaycastVehicleDescription& description);
// Takes the vehicle out of its world and destroys it; the chassis stays.
void DestroyRaycastVehicle(ActionId vehicle);
// The next steps drive with these controls. False, with a message and the controls
// left as they were, for a value that is not a number; values past +-1 count as 1.
bool SetRaycastVehicleInput(ActionId vehicle, const VehicleDriverInput& input);
int GetRaycastVehicleWheelCount(ActionId vehicle);
// False for a wheel index out of range and for a vehicle out of its world.
bool GetRaycastVehicleWheel(ActionId vehicle, int wheel, VehicleWheelState& state);
VehicleDrivetrainState GetRaycastVehicleDrivetrain(ActionId vehicle);
// Whether the vehicle's chassis is still in a world (a removed chassis ends it).
bool IsRaycastVehicleInWorld(ActionId vehicle);

}  // namespace kestrel::physics
