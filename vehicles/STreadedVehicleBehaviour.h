#pragma once
// The physical tuning of one tracked vehicle kind, as the vehicle tuning document
// (vehicles/XmlVehicleHandler.h) gives it: the drive of the two treads, the turret,
// main gun and coaxial mount, the extra gravity and the two reorientations that keep
// the chassis upright, the damage rules with their cap on a single hit, the crew's
// values, the mesh parts of the intact vehicle and its wreck, the tread texture
// scroll, and the suspension joints and tread items of the skeleton. The vehicle
// factory keeps one per kind (vehicles/VehicleFactory.h). Plain data: angles in
// radians, rates per second, vectors in the chassis' space (the fourth word is kept as
// read, never used).

#include <cstdint>

// One link of a tread item: a joint the item moves, by a value.
struct STreadItemLink {
  uint32_t jointId = 0;  // CRC of the joint name
  float value = 0.0f;
};

// One item of a tread (a road wheel, say): its joint, radius and side.
struct STreadItem {
  static constexpr int32_t kMaxLinks = 2;
  static constexpr int32_t kSideLeft = 0;
  static constexpr int32_t kSideRight = 1;

  uint32_t jointId = 0;
  float radius = 0.0f;
  int32_t side = kSideLeft;
  int32_t linkCount = 0;
  STreadItemLink links[kMaxLinks];
};

struct STreadedVehicleBehaviour {
  static constexpr int32_t kMaxParts = 32;
  static constexpr int32_t kMaxSuspensionJoints = 6;
  static constexpr int32_t kMaxTreadItems = 24;
  static constexpr int32_t kNumAiRanges = 7;
  // The longest tread adjust vector name kept (a terminator follows).
  static constexpr int32_t kAdjustVectorNameLength = 23;
  static constexpr float kNoChassisMass = -1.0f;

  uint32_t id = 0;  // the behaviour id a vehicle record names
  float chassisMass = kNoChassisMass;  // kept; the drive uses the body's own mass
  float maxTrackSpeed = 0.0f;          // track speed per unit of positive throttle
  float maxTrackSpeedNegativeThrottle = 0.0f;
  float trackAcceleration = 0.0f;
  float trackDeceleration = 0.0f;
  float turnRateChange = 0.0f;
  float turnFactor = 0.0f;  // how much the turn slows the inner tread
  bool turretAzimuthLimited = false;
  float turretAzimuthLimit = 0.0f;
  float turretTraverseSpeed = 0.0f;
  float turretMinElevation = 0.0f;
  float turretMaxElevation = 0.0f;
  float gunTiltSpeed = 0.0f;
  float coaxAzimuthLimit = 0.0f;
  float coaxMinElevation = 0.0f;
  float coaxMaxElevation = 0.0f;
  float extraGravity[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float reorientXStrength = 0.0f;
  float reorientXDamping = 0.0f;
  float reorientYStrength = 0.0f;
  float reorientYDamping = 0.0f;
  float maxDamage = 0.0f;     // accumulated damage at which the vehicle dies
  float smokeDamage = 0.0f;   // accumulated damage from which it smokes
  float minDamage = 0.0f;     // a smaller hit does nothing
  float maxHitDamage = 0.0f;  // the most one hit does; 0: no cap
  float explosionInterval = 0.0f;  // seconds
  float wreckRemoveDelay = 0.0f;   // seconds; -1 never
  float aiRanges[kNumAiRanges] = {};
  float aiSteerScale = 0.0f;
  float aiAcceleration = 0.0f;
  float aiReverseAcceleration = 0.0f;
  float turretCoef = 0.0f;
  float coaxCoef = 0.0f;
  int32_t intactPartCount = 0;
  uint32_t intactParts[kMaxParts] = {};
  int32_t wreckPartCount = 0;
  uint32_t wreckParts[kMaxParts] = {};
  char leftTreadAdjustVector[kAdjustVectorNameLength + 1] = {};
  char rightTreadAdjustVector[kAdjustVectorNameLength + 1] = {};
  float treadScrollFactor = 0.0f;
  int32_t suspensionJointCount = 0;
  uint32_t suspensionJoints[kMaxSuspensionJoints] = {};
  int32_t treadItemCount = 0;
  STreadItem treadItems[kMaxTreadItems];

  // Every value 0, the chassis mass not given.
  void Reset() { *this = STreadedVehicleBehaviour(); }
};
