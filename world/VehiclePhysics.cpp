/*
 * Translates the game's vehicle setups, driver controls and state queries into calls on the
 * physics kit, so that callers deal only in the game's own types and in handles. A wheeled vehicle
 * goes from its setup through a kit description and a check to one raycast vehicle, which is then
 * driven by inputs and read back wheel by wheel. A tracked chassis is instead a set of separate
 * actions on its body, with the push of the treads applied as forces on request. No state is kept
 * here: the caller holds the handles, and 0 stands for a vehicle or action that was not made.
 */
#include "world/VehiclePhysics.h"

#include <algorithm>

#include "core/Print.h"
#include "platform/physics/RaycastVehicle.h"
#include "platform/physics/VehicleActions.h"
#include "world/StaticCollisionDefinition.h"
#include "world/HavokKit.h"

namespace Physics::Vehicle {

namespace kit = kestrel::physics;

// The limits must be equal, not merely large enough: ToKitVehicle copies kMaxGears ratios and up
// to kMaxWheels wheels straight into the kit's arrays, so changing one side alone has to stop the
// build.
static_assert(kMaxWheels == kit::kMaxVehicleWheels, "a setup's wheels fit the kit's vehicle");
static_assert(kMaxGears == kit::kMaxVehicleGears, "a setup's gears fit the kit's gearbox");

namespace {

kit::VehicleWheelDescription ToKitWheel(const WheelSetup& w) {
  kit::VehicleWheelDescription d;
  d.axle = w.axle;
  d.radius = w.radius;
  d.width = w.width;
  d.mass = w.mass;
  d.friction = w.friction;
  d.viscosityFriction = w.viscosityFriction;
  d.maxFriction = w.maxFriction;
  d.forceFeedbackMultiplier = w.forceFeedbackMultiplier;
  d.doesSteer = w.doesSteer;
  d.torqueRatio = w.torqueRatio;
  d.maxBrakingTorque = w.maxBrakingTorque;
  d.isConnectedToHandbrake = w.isConnectedToHandbrake;
  d.minPedalInputToBlock = w.minPedalInputToBlock;
  d.suspensionLength = w.suspensionLength;
  d.suspensionStrength = w.suspensionStrength;
  d.dampingCompression = w.dampingCompression;
  d.dampingRelaxation = w.dampingRelaxation;
  d.hardpoint = ToKit(w.hardpoint);
  d.suspensionDirection = ToKit(w.suspensionDirection);
  return d;
}

// Copies the setup field by field and judges nothing. Bad values, counts included, reach the
// description unchanged, so that the check in CreateRaycastVehicle can refuse them with a reason.
kit::RaycastVehicleDescription ToKitVehicle(const RaycastVehicleSetup& s) {
  kit::RaycastVehicleDescription d;
  d.chassisMass = s.chassisMass;
  d.maxSteeringAngle = s.maxSteeringAngle;
  d.maxSpeedFullSteeringAngle = s.maxSpeedFullSteeringAngle;
  d.engine.torque = s.torque;
  d.engine.minRPM = s.minRPM;
  d.engine.optRPM = s.optRPM;
  d.engine.maxRPM = s.maxRPM;
  d.engine.torqueFactorAtMinRPM = s.torqueFactorAtMinRPM;
  d.engine.torqueFactorAtMaxRPM = s.torqueFactorAtMaxRPM;
  d.engine.resistanceFactorAtMinRPM = s.resistanceFactorAtMinRPM;
  d.engine.resistanceFactorAtOptRPM = s.resistanceFactorAtOptRPM;
  d.engine.resistanceFactorAtMaxRPM = s.resistanceFactorAtMaxRPM;
  d.engine.clutchSlipRPM = s.clutchSlipRPM;
  d.transmission.downshiftRPM = s.downshiftRPM;
  d.transmission.upshiftRPM = s.upshiftRPM;
  d.transmission.primaryTransmissionRatio = s.primaryTransmissionRatio;
  d.transmission.clutchDelayTime = s.clutchDelayTime;
  d.transmission.reverseGearRatio = s.reverseGearRatio;
  d.transmission.gearCount = s.gearCount;  // the kit refuses a count past its gearbox
  // The whole array is copied whatever gearCount says, which keeps the copy in bounds even for a
  // bad count.
  std::copy(s.gearsRatio, s.gearsRatio + kMaxGears, d.transmission.gearsRatio);
  d.wheelsMinTimeToBlock = s.wheelsMinTimeToBlock;
  d.aerodynamics.airDensity = s.airDensity;
  d.aerodynamics.frontalArea = s.frontalArea;
  d.aerodynamics.dragCoefficient = s.dragCoefficient;
  d.aerodynamics.liftCoefficient = s.liftCoefficient;
  d.aerodynamics.extraGravity = ToKit(s.extraGravity);
  d.spinDamper.normalSpinDamping = s.normalSpinDamping;
  d.spinDamper.collisionSpinDamping = s.collisionSpinDamping;
  d.spinDamper.collisionThreshold = s.collisionThreshold;
  d.torqueRollFactor = s.torqueRollFactor;
  d.frictionEqualizer = s.frictionEqualizer;
  d.torquePitchFactor = s.torquePitchFactor;
  d.torqueYawFactor = s.torqueYawFactor;
  d.extraTorqueFactor = s.extraTorqueFactor;
  d.maxVelocityForPositionalFriction = s.maxVelocityForPositionalFriction;
  d.chassisUnitInertiaYaw = s.chassisUnitInertiaYaw;
  d.chassisUnitInertiaRoll = s.chassisUnitInertiaRoll;
  d.chassisUnitInertiaPitch = s.chassisUnitInertiaPitch;
  d.driverInput.slopeChangePointX = s.slopeChangePointX;
  d.driverInput.initialSlope = s.initialSlope;
  d.driverInput.deadZone = s.deadZone;
  d.driverInput.autoReverse = s.autoReverse;
  d.wheelCollisionFilterInfo = s.wheelCollisionId;
  d.turn = 0;
  d.period = 1;
  d.wheelCount = s.wheelCount;  // the kit refuses a count past its wheels
  // Only the loop is clamped, to stay inside both arrays; the count above stays raw. A wheelCount
  // of 8 copies six wheels yet is still checked as 8, and -1 copies none.
  for (int i = 0; i < std::clamp(s.wheelCount, 0, kMaxWheels); ++i) d.wheels[i] = ToKitWheel(s.wheels[i]);
  return d;
}

}  // namespace

// The owner's name serves the messages only. A null one becomes an empty string, since printing
// null through %s is undefined.
VehicleId CreateRaycastVehicle(BodyId chassis, const RaycastVehicleSetup& setup, const char* owner) {
  const char* name = owner != nullptr ? owner : "";
  const kit::RaycastVehicleDescription description = ToKitVehicle(setup);
  // The check gives null for a usable description and otherwise the text of the fault. It comes
  // before creation, so a refused setup never touches the body.
  if (const char* fault = kit::CheckRaycastVehicleDescription(description)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "VehiclePhysics: vehicle %s: its setup is refused: %s\n", name, fault);
    return 0;
  }
  // The setup has already passed, so a 0 from here on is put down to the body, and the message
  // gives its id.
  const VehicleId vehicle = kit::CreateRaycastVehicle(chassis, description);
  if (vehicle == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "VehiclePhysics: vehicle %s: body 0x%08x carries no raycast vehicle\n", name,
                 chassis);
  }
  return vehicle;
}

void DestroyRaycastVehicle(VehicleId vehicle) {
  if (vehicle != 0) kit::DestroyRaycastVehicle(vehicle);
}

bool SetDriverInput(VehicleId vehicle, const DriverInput& input) {
  return kit::SetRaycastVehicleInput(vehicle, {input.steering, input.acceleration, input.handbrake});
}

int GetWheelCount(VehicleId vehicle) { return vehicle != 0 ? kit::GetRaycastVehicleWheelCount(vehicle) : 0; }

// The kit fills a local state first, and the caller's is written only after success. That is what
// leaves it untouched when the result is false.
bool GetWheelState(VehicleId vehicle, int wheel, WheelState& state) {
  kit::VehicleWheelState kitState;
  if (vehicle == 0 || !kit::GetRaycastVehicleWheel(vehicle, wheel, kitState)) return false;
  state.inContact = kitState.inContact;
  state.contactPoint = FromKit(kitState.contactPoint);
  state.contactNormal = FromKit(kitState.contactNormal);
  state.axle = FromKit(kitState.axle);
  state.spinAngle = kitState.spinAngle;
  state.steeringRotation = FromKit(kitState.steeringRotation);
  state.suspensionLength = kitState.suspensionLength;
  state.hubPosition = FromKit(kitState.hubPosition);
  return true;
}

// Vehicle 0 gives the default state: no revs, gear 0, not reversing, no speed.
DrivetrainState GetDrivetrain(VehicleId vehicle) {
  DrivetrainState state;
  if (vehicle == 0) return state;
  const kit::VehicleDrivetrainState kitState = kit::GetRaycastVehicleDrivetrain(vehicle);
  state.rpm = kitState.rpm;
  state.gear = kitState.gear;
  state.reversing = kitState.reversing;
  state.forwardSpeed = kitState.forwardSpeed;
  return state;
}

namespace {

// The part id of a list child's collision part record (0 without one).
uint32_t PartIdOf(kit::ShapeId child) {
  // Looks through one transform at most; a transform nested in another is not followed. The user
  // data found there is read as a CollisionPartRecord pointer, so shapes used in a chassis list
  // must carry either such a record or nothing.
  kit::ShapeId holder = child;
  if (kit::GetShapeKind(holder) == kit::ShapeKind::Transform) holder = kit::GetTransformChild(holder);
  const auto* part = reinterpret_cast<const CollisionPartRecord*>(kit::GetShapeUserData(holder));
  return part != nullptr ? part->partId : 0;
}

// An id of 0 means both a part without a record and an unused slot in the setup, so it must not
// match. With ids {7, 0}, part 7 is a tread, while a part without a record is not.
bool IsOneOf(uint32_t id, const uint32_t (&ids)[2]) { return id != 0 && (id == ids[0] || id == ids[1]); }

}  // namespace

// Returns all zeros for a body that has no finite mass or is in no world. Past that test the extra
// gravity and reorientations are made for any shape; only the tread controller needs a list.
TreadedChassis CreateTreadedChassis(BodyId chassis, const TreadedChassisSetup& setup, const char* owner) {
  TreadedChassis made;
  if (chassis == 0 || kit::GetInverseMass(chassis) == 0.0f || kit::GetObjectWorld(chassis) == 0) return made;
  const char* name = owner != nullptr ? owner : "";
  const kit::ShapeId shape = kit::GetObjectShape(chassis);
  if (shape != 0 && kit::GetShapeKind(shape) == kit::ShapeKind::List) {
    kit::ShapeId left = 0;
    kit::ShapeId right = 0;
    for (int i = 0; i < kit::GetNumListChildren(shape); ++i) {
      const kit::ShapeId child = kit::GetListChild(shape, i);
      const uint32_t part = PartIdOf(child);
      // Left is tested first, so an id given for both sides counts as left. If several children
      // match one side, the last in list order is kept. Tread children keep their own filter info;
      // only the others get the new one.
      if (IsOneOf(part, setup.leftTreadParts)) left = child;
      else if (IsOneOf(part, setup.rightTreadParts)) right = child;
      else kit::SetListChildFilterInfo(shape, i, setup.otherPartCollisionId);
    }
    // The body's pairs are filtered again with the children's new filter infos.
    kit::SetCollisionFilterInfo(chassis, kit::GetCollisionFilterInfo(chassis));
    // A side that no child matched is passed as 0. The treads start at zero speed until
    // SetTreadSpeeds is called.
    made.treads = kit::CreateTreadController(chassis, left, right);
    kit::SetTreadVelocities(made.treads, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  } else {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "VehiclePhysics: tracked vehicle %s: its chassis shape is no list of parts; its treads do not grip\n",
                 name);
  }
  // The setup holds an acceleration and the action takes a force: -5 along z on a 2000 kg body
  // becomes -10000. The product is worked out once, here, from the mass the body has now.
  made.extraGravity = kit::CreateExtraGravityAction(chassis, ToKit(setup.extraGravity * GetChassisMass(chassis)));
  made.reorientX = kit::CreateReorientAction(chassis, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
                                             setup.reorientXStrength, setup.reorientXDamping);
  made.reorientY = kit::CreateReorientAction(chassis, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
                                             setup.reorientYStrength, setup.reorientYDamping);
  return made;
}

// Walks pointers to the caller's own fields, so each handle is cleared in place and a second call
// finds nothing to destroy.
void DestroyTreadedChassis(TreadedChassis& chassis) {
  for (VehicleId* action : {&chassis.treads, &chassis.extraGravity, &chassis.reorientX, &chassis.reorientY}) {
    if (*action != 0) kit::DestroyAction(*action);
    *action = 0;
  }
}

void SetTreadSpeeds(const TreadedChassis& chassis, float left, float right) {
  if (chassis.treads != 0) kit::SetTreadVelocities(chassis.treads, {0.0f, left, 0.0f}, {0.0f, right, 0.0f});
}

// An inverse mass of 0 marks a body that forces can't move, and testing for it also avoids
// dividing by zero. An inverse of 0.0005 gives 2000 kg.
float GetChassisMass(BodyId chassis) {
  const float inverse = chassis != 0 ? kit::GetInverseMass(chassis) : 0.0f;
  return inverse != 0.0f ? 1.0f / inverse : 0.0f;
}

// The forces act one metre to either side of the body's origin, whatever the width of the vehicle,
// so their sum drives and their difference turns. With 100 on the left and 300 on the right, the
// chassis gets 400 forward and a torque of 200 about its up axis, which swings it to the left.
void PushTreads(BodyId chassis, float leftForce, float rightForce) {
  if (chassis == 0 || kit::GetInverseMass(chassis) == 0.0f) return;
  kit::Vec3 position;
  kit::Quat rotation;
  kit::GetTransform(chassis, position, rotation);
  const CQuaternion orientation = FromKit(rotation);
  const CVector3 origin = FromKit(position);
  CVector3 forward;
  CVector3 side;
  // Rotate writes its result into the first argument. The chassis axes are turned into world space
  // because both the forces and the points are given to the kit in world space.
  orientation.Rotate(forward, CVector3(0.0f, 1.0f, 0.0f));
  orientation.Rotate(side, CVector3(1.0f, 0.0f, 0.0f));
  kit::ApplyForceAtPoint(chassis, ToKit(forward * leftForce), ToKit(origin - side));
  kit::ApplyForceAtPoint(chassis, ToKit(forward * rightForce), ToKit(origin + side));
}

}  // namespace Physics::Vehicle
