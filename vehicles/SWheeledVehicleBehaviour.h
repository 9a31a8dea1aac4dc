#pragma once
// The physical tuning of one wheeled vehicle kind, as the vehicle tuning document
// (vehicles/XmlVehicleHandler.h) gives it: the chassis, steering, engine,
// transmission, brakes, aerodynamics, the raycast vehicle's own factors, the speed
// limiter, the damage rules, the crew's driving values and up to six wheels. The
// physics kit's raycast vehicle is set up from it; the vehicle factory keeps one per
// kind (vehicles/VehicleFactory.h). Plain data: angles in radians, lengths in metres,
// vectors in the chassis' space (the fourth word is kept as read, never used).

#include <cstdint>

struct SWheeledVehicleWheel {
  int32_t axle = 0;
  float radius = 0.0f;
  float width = 0.0f;
  float mass = 0.0f;
  float friction = 0.0f;
  float viscosityFriction = 0.0f;
  float maxFriction = 0.0f;
  float forceFeedbackMultiplier = 0.0f;
  bool doesSteer = false;
  float torqueRatio = 0.0f;
  float maxBrakingTorque = 0.0f;
  bool isConnectedToHandbrake = false;
  float minPedalInputToBlock = 0.0f;
  float suspensionLength = 0.0f;
  float suspensionStrength = 0.0f;
  float dampingCompression = 0.0f;
  float dampingRelaxation = 0.0f;
  float hardpoint[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // the suspension's upper point
  float suspensionDirection[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t jointId = 0;         // CRC of the wheel's skeleton joint name
  bool jointAtContact = false;  // the joint marks the wheel's lowest point, not its hub
};

struct SWheeledVehicleBehaviour {
  static constexpr int32_t kMaxGears = 4;
  static constexpr int32_t kMaxParts = 32;
  static constexpr int32_t kMaxWheels = 6;
  static constexpr int32_t kNumAiRanges = 6;
  // The chassis mass of a record that gives none.
  static constexpr float kNoChassisMass = -1.0f;

  uint32_t id = 0;  // the behaviour id a vehicle record names
  float chassisMass = kNoChassisMass;
  float maxSteeringAngle = 0.0f;
  float maxSpeedFullSteeringAngle = 0.0f;
  float coaxAzimuthLimit = 0.0f;
  float coaxMinElevation = 0.0f;
  float coaxMaxElevation = 0.0f;
  float torque = 0.0f;
  float minRPM = 0.0f;  // also the vehicle's idle rpm
  float optRPM = 0.0f;
  float maxRPM = 0.0f;
  float torqueFactorAtMinRPM = 0.0f;
  float torqueFactorAtMaxRPM = 0.0f;
  float resistanceFactorAtMinRPM = 0.0f;
  float resistanceFactorAtOptRPM = 0.0f;
  float resistanceFactorAtMaxRPM = 0.0f;
  float downshiftRPM = 0.0f;
  float upshiftRPM = 0.0f;
  float primaryTransmissionRatio = 0.0f;
  float clutchDelayTime = 0.0f;
  float reverseGearRatio = 0.0f;
  int32_t gearCount = 0;
  float gearsRatio[kMaxGears] = {};
  int32_t intactPartCount = 0;
  uint32_t intactParts[kMaxParts] = {};  // mesh part ids shown while intact
  int32_t wreckPartCount = 0;
  uint32_t wreckParts[kMaxParts] = {};  // mesh part ids shown once destroyed
  float wheelsMinTimeToBlock = 0.0f;
  float airDensity = 0.0f;
  float frontalArea = 0.0f;
  float dragCoefficient = 0.0f;
  float liftCoefficient = 0.0f;
  float extraGravity[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float normalSpinDamping = 0.0f;
  float collisionSpinDamping = 0.0f;
  float collisionThreshold = 0.0f;
  float frictionEqualizer = 0.0f;
  float torqueRollFactor = 0.0f;
  float torquePitchFactor = 0.0f;
  float torqueYawFactor = 0.0f;
  float extraTorqueFactor = 0.0f;
  float maxVelocityForPositionalFriction = 0.0f;
  float chassisUnitInertiaYaw = 0.0f;
  float chassisUnitInertiaRoll = 0.0f;
  float chassisUnitInertiaPitch = 0.0f;
  int32_t numSkidPoints = 0;
  float minSkidmarkEnergy = 0.0f;
  float maxSkidmarkEnergy = 0.0f;
  float maxSpeed = 0.0f;        // the driving input's speed limit
  float speedLimitBand = 0.0f;  // below maxSpeed, the band over which acceleration fades
  float maxSpeedBrake = 0.0f;   // the greatest braking input above maxSpeed
  float maxDamage = 0.0f;       // accumulated damage past which the vehicle dies
  float smokeDamage = 0.0f;     // accumulated damage past which it smokes
  float minDamage = 0.0f;       // a smaller hit does nothing
  float explosionInterval = 0.0f;  // seconds
  float wreckRemoveDelay = 0.0f;   // seconds; -1 never
  float aiRanges[kNumAiRanges] = {};
  float aiSteerScale = 0.0f;
  float aiAcceleration = 0.0f;
  float aiReverseAcceleration = 0.0f;
  float turretCoef = 0.0f;
  float coaxCoef = 0.0f;
  float slopeChangePointX = 0.0f;
  float initialSlope = 0.0f;
  float deadZone = 0.0f;
  bool autoReverse = false;
  int32_t wheelCount = 0;
  SWheeledVehicleWheel wheels[kMaxWheels];

  // Every value 0, the chassis mass not given.
  void Reset() { *this = SWheeledVehicleBehaviour(); }
};
