// The raycast vehicle over the engine's: its suspension rays go through the kit's own
// world ray cast (the world's filter, the chassis left out); before each of its steps
// the driver input, steering, engine, clutch, gearbox, brakes, aerodynamics and spin
// damper turn into the engine's per-wheel steering, drive force and brake.

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "platform/os/OSReport.h"
#include "platform/physics/PhysicsPrivate.h"
#include "platform/physics/RaycastVehicle.h"
#include "platform/physics/VehicleDrivetrain.h"

namespace kestrel::physics {
namespace detail {
namespace {

// Chassis space axes.
constexpr int kRightAxis = 0;
// Chassis space has x to the right, y forward and z up. The fixed vector (0, 1, 0) in CheckWheel
// and AddWheels and the x, y, z slots in SetChassisMass rely on this, so these constants can't
// change alone.
constexpr int kForwardAxis = 1;
constexpr int kUpAxis = 2;
// A locked wheel's brake: more than any step's rolling impulse.
constexpr float kBlockedBrakeImpulse = 1e18f;

// The nearest hit that is not the chassis itself.
class WheelRayCollector : public RayHitCollector {
 public:
  explicit WheelRayCollector(ObjectId chassis) : m_chassis(chassis) {}
  void AddRayHit(const RayHit& newHit) override {
    // The collector narrows its own limit with each hit it takes, so a hit at 0.6 after one at 0.4
    // is dropped, while one at exactly 0.4 replaces it. The chassis must be left out because a ray
    // starts at a hardpoint, which may lie inside the chassis shape.
    if (newHit.rootCollidable == m_chassis || newHit.hitFraction > earlyOutHitFraction) return;
    hit = newHit;
    earlyOutHitFraction = newHit.hitFraction;
  }
  RayHit hit;

 private:
  ObjectId m_chassis;
};

// The engine's vehicle casts one ray per wheel, in wheel order, each step.
class KitRaycaster : public btVehicleRaycaster {
 public:
  KitRaycaster(WorldId world, ObjectId chassis, uint32_t filterInfo)
      : m_world(world), m_chassis(chassis), m_filterInfo(filterInfo) {}

  // The engine does not tell castRay which wheel it casts for, so the wheel is found by counting
  // calls. Without this reset before each update the hits would land on the wrong wheels.
  void BeginStep() { m_next = 0; }
  ObjectId HitOf(int wheel) const { return wheel >= 0 && wheel < kMaxVehicleWheels ? m_hits[wheel] : 0; }

  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    WorldRayCastInput input;
    input.from = FromBt(from);
    input.to = FromBt(to);
    input.filterInfo = m_filterInfo;
    WheelRayCollector collector(m_chassis);
    CastRay(m_world, input, collector);
    // The count goes up on a miss too, and a miss stores object 0. Casts beyond the array are
    // still answered but not remembered.
    const int wheel = m_next++;
    if (wheel < kMaxVehicleWheels) m_hits[wheel] = collector.hit.rootCollidable;
    if (collector.hit.rootCollidable == 0) return nullptr;
    const float fraction = collector.hit.hitFraction;
    // The fraction runs along the whole ray: from height 1.0 to height 0.0, a fraction of 0.25
    // puts the contact at 0.75.
    result.m_hitPointInWorld = from + (to - from) * fraction;
    result.m_hitNormalInWorld = ToBt(collector.hit.normal);
    result.m_distFraction = fraction;
    const ObjectRecord* record = FindObject(collector.hit.rootCollidable);
    // The engine takes a null return as no ground under the wheel. An object missing from the
    // records therefore counts as a miss, though its id stays in m_hits; GetRaycastVehicleWheel
    // reads that id only for a wheel in contact.
    return record != nullptr ? record->object.get() : nullptr;
  }

 private:
  WorldId m_world;
  ObjectId m_chassis;
  uint32_t m_filterInfo;
  int m_next = 0;
  ObjectId m_hits[kMaxVehicleWheels] = {};
};

// Holds one vehicle's settings, the driver's last input and the state carried between steps. The
// engine's vehicle keeps a plain pointer to the raycaster, so the raycaster is declared first:
// members are destroyed in reverse order, and the vehicle goes before what it points to.
struct VehicleRecord : ActionRecord {
  void Apply(WorldRecord& world, btRigidBody& chassis, float seconds) override;
  void Drive(btRigidBody& chassis, float seconds);
  void ApplyAerodynamics(btRigidBody& chassis) const;
  void DampSpin(btRigidBody& chassis, float seconds) const;
  float DrivenWheelSpeed(float forwardSpeed) const;
  btVector3 GroundVelocityChange(const btRigidBody& chassis, float seconds) const;
  void HoldBlockedWheels(btRigidBody& chassis, float seconds) const;

  RaycastVehicleDescription description;
  std::unique_ptr<KitRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  VehicleDriverInput input;
  bool reversing = false;
  int gear = 0;
  // Seconds during which the engine gives no torque, started by a gear change or by switching
  // between forward and reverse.
  float clutchDelayLeft = 0.0f;
  float rpm = 0.0f;
  float forwardSpeed = 0.0f;
  float steeringAngle = 0.0f;
  // Length of the last step the vehicle acted in, zero before the first. It turns a wheel's last
  // turn into a speed, and its suspension force into an impulse.
  float lastStep = 0.0f;
  float brakeHeldTime[kMaxVehicleWheels] = {};
  bool blocked[kMaxVehicleWheels] = {};
};

void VehicleRecord::Apply(WorldRecord& world, btRigidBody& chassis, float seconds) {
  const uint32_t period = static_cast<uint32_t>(description.period);
  // Spreads vehicles over the steps: with period 3 and turn 1 this one acts when the step count is
  // 1, 4, 7 and so on. The description check keeps the period at 1 or more, so the remainder is
  // defined.
  if (world.steps % period != static_cast<uint32_t>(description.turn)) return;
  // The order matters. Drive reads the wheel turns left by the previous update and sets forces and
  // brakes for the coming one; the aerodynamic force must be on the chassis before
  // GroundVelocityChange adds up its forces.
  Drive(chassis, seconds);
  ApplyAerodynamics(chassis);
  DampSpin(chassis, seconds);
  raycaster->BeginStep();
  // The tyres act on the velocity the step's forces will give the chassis along the
  // ground: a held brake then holds on a slope instead of letting it creep by one
  // step of gravity each step.
  const btVector3 ahead = GroundVelocityChange(chassis, seconds);
  chassis.setLinearVelocity(chassis.getLinearVelocity() + ahead);
  vehicle->updateVehicle(seconds);
  HoldBlockedWheels(chassis, seconds);
  // The step itself will add the same change from the same forces, so the borrowed part is taken
  // back here or it would count twice. This comes after HoldBlockedWheels, which must also see the
  // velocity to come.
  chassis.setLinearVelocity(chassis.getLinearVelocity() - ahead);
  // A locked wheel does not turn, whatever the ground does under it.
  for (int i = 0; i < vehicle->getNumWheels(); ++i) {
    btWheelInfo& wheel = vehicle->getWheelInfo(i);
    if (!blocked[i]) continue;
    wheel.m_rotation -= wheel.m_deltaRotation;
    // DrivenWheelSpeed reads this turn in the next step, so a locked driven wheel counts there as
    // standing still.
    wheel.m_deltaRotation = 0.0f;
  }
  lastStep = seconds;
}

// The driven wheels' spin (rad/s, forward positive), weighted by their torque shares.
float VehicleRecord::DrivenWheelSpeed(float speed) const {
  float weighted = 0.0f, weights = 0.0f;
  for (int i = 0; i < vehicle->getNumWheels(); ++i) {
    const btWheelInfo& wheel = vehicle->getWheelInfo(i);
    // The size of the share is the weight, so that ratios of opposite sign can't cancel out.
    // Shares of 1 and 3 with spins of 10 and 20 rad/s give (10 + 60) / 4 = 17.5 rad/s.
    const float share = std::fabs(description.wheels[i].torqueRatio);
    if (share == 0.0f) continue;
    const float spin = lastStep > 0.0f ? wheel.m_deltaRotation / lastStep : 0.0f;
    weighted += share * spin;
    weights += share;
  }
  if (weights > 0.0f) return weighted / weights;
  // With no driven wheel the spin is worked out from the ground speed as if the first wheel rolled
  // freely: 10 m/s on a radius of 0.5 m is 20 rad/s.
  return description.wheelCount > 0 ? speed / description.wheels[0].radius : 0.0f;
}

// Estimates how much the forces gathered so far and gravity will change the velocity in this step,
// without the part along the mean contact normal. On a 30 degree slope with gravity 9.8 and a step
// of 1/60 s, gravity alone gives about 0.163 m/s, of which 0.082 m/s along the slope is kept. The
// contacts are those of the previous update, since the new rays are not cast yet.
btVector3 VehicleRecord::GroundVelocityChange(const btRigidBody& chassis, float seconds) const {
  btVector3 normal(0, 0, 0);
  for (int i = 0; i < vehicle->getNumWheels(); ++i) {
    const btWheelInfo& wheel = vehicle->getWheelInfo(i);
    if (wheel.m_raycastInfo.m_isInContact) normal += wheel.m_raycastInfo.m_contactNormalWS;
  }
  // With no wheel touching, or with normals that cancel out, there is no ground plane to project
  // on, and Apply then shifts the velocity by nothing.
  if (normal.length2() < 1e-12f) return btVector3(0, 0, 0);
  normal.normalize();
  const btVector3 change = (chassis.getTotalForce() * chassis.getInvMass() + chassis.getGravity()) * seconds;
  return change - normal * normal.dot(change);
}

// The engine's rolling friction spends part of a locked wheel's impulse on pitching
// the chassis, so alone it lets a braked vehicle creep: what is left of the chassis'
// roll along the ground is taken off here, in the share of the touching wheels that
// are locked and within what their grip allows.
void VehicleRecord::HoldBlockedWheels(btRigidBody& chassis, float seconds) const {
  // Must run after updateVehicle, which sets the contacts and suspension forces read here. For
  // 1200 kg rolling at 0.1 m/s with 2 of 4 touching wheels locked, the wanted impulse is -0.1 *
  // 1200 * 2 / 4 = -60 N s. Two locked wheels carrying 3000 N each at friction 1.5 and a step of
  // 1/60 s allow 150 N s, so it is applied whole.
  int touching = 0, locked = 0;
  float grip = 0.0f;
  btVector3 normal(0, 0, 0);
  for (int i = 0; i < vehicle->getNumWheels(); ++i) {
    const btWheelInfo& wheel = vehicle->getWheelInfo(i);
    if (!wheel.m_raycastInfo.m_isInContact) continue;
    ++touching;
    normal += wheel.m_raycastInfo.m_contactNormalWS;
    if (!blocked[i]) continue;
    ++locked;
    grip += wheel.m_wheelsSuspensionForce * seconds * wheel.m_frictionSlip;
  }
  if (locked == 0 || normal.length2() < 1e-12f) return;
  normal.normalize();
  btVector3 forward = chassis.getWorldTransform().getBasis().getColumn(kForwardAxis);
  // Only the part of the forward axis lying in the ground plane counts, so sideways sliding is
  // left alone. A chassis standing on its nose or tail has no such part, and nothing is applied.
  forward -= normal * normal.dot(forward);
  if (forward.length2() < 1e-12f) return;
  forward.normalize();
  const float roll = chassis.getLinearVelocity().dot(forward);
  float impulse = -roll * MassOf(chassis) * static_cast<float>(locked) / static_cast<float>(touching);
  impulse = std::clamp(impulse, -grip, grip);
  // A central impulse changes the linear velocity without pitching the chassis.
  chassis.applyCentralImpulse(forward * impulse);
}

// Turns the driver's input into per-wheel commands, in an order where each stage feeds the next:
// forward speed, pedals and direction, gear, engine speed, torque, then steering, drive force and
// brake for each wheel. The state it leaves is what the drivetrain query reports.
void VehicleRecord::Drive(btRigidBody& chassis, float seconds) {
  const btMatrix3x3& basis = chassis.getWorldTransform().getBasis();
  forwardSpeed = chassis.getLinearVelocity().dot(basis.getColumn(kForwardAxis));
  const Pedals pedals = PedalsFor(description.driverInput, input.acceleration, forwardSpeed, reversing);
  // The old direction is compared before it is overwritten below; a switch between forward and
  // reverse opens the clutch just as a gear change does.
  if (pedals.reversing != reversing) clutchDelayLeft = description.transmission.clutchDelayTime;
  reversing = pedals.reversing;
  // The engine does not move a sleeping body, so any driver input wakes the chassis first. With no
  // input it is left free to fall asleep.
  if (pedals.accelerator > 0.0f || pedals.brake > 0.0f || input.steering != 0.0f || input.handbrake) {
    chassis.activate(true);
  }

  const VehicleTransmissionDescription& transmission = description.transmission;
  // The engine speed follows from the wheels: 50 rad/s through a ratio of 8 is 400 rad/s, about
  // 3820 rpm. The ratio's sign is dropped here but kept for the drive force below.
  const float wheelSpin = DrivenWheelSpeed(forwardSpeed);
  float transmissionRpm =
      wheelSpin * std::fabs(TransmissionRatio(transmission, gear, reversing)) * kRadiansPerSecondToRpm;
  // The gear moves at most once per step and is left as it is in reverse. After a change the speed
  // is worked out again, so that the torque below belongs to the new gear and not the old one.
  if (!reversing) {
    const int next = NextGear(transmission, gear, std::fabs(transmissionRpm));
    if (next != gear) {
      gear = next;
      clutchDelayLeft = transmission.clutchDelayTime;
      transmissionRpm = wheelSpin * std::fabs(TransmissionRatio(transmission, gear, false)) * kRadiansPerSecondToRpm;
    }
  }
  const float ratio = TransmissionRatio(transmission, gear, reversing);
  rpm = EngineRpm(description.engine, transmissionRpm, pedals.accelerator);
  // The delay is tested before it is reduced, so a delay started in this step already cuts the
  // torque. With 0.05 s left and steps of 0.02 s, three steps go without torque and the fourth has
  // it again.
  const float torque = clutchDelayLeft > 0.0f ? 0.0f : EngineTorque(description.engine, rpm, pedals.accelerator);
  clutchDelayLeft = std::max(clutchDelayLeft - seconds, 0.0f);
  // While the accelerator is up the engine holds the driven wheels back.
  const float resistance =
      (1.0f - pedals.accelerator) * ResistanceFactor(description.engine, rpm) * description.engine.torque;

  steeringAngle = SteeringAngle(description.maxSteeringAngle, description.maxSpeedFullSteeringAngle,
                                SteeringCurve(description.driverInput, input.steering), forwardSpeed);
  for (int i = 0; i < vehicle->getNumWheels(); ++i) {
    const VehicleWheelDescription& wheel = description.wheels[i];
    // The engine's steering turns the wheel to the left for a positive angle.
    vehicle->setSteeringValue(wheel.doesSteer ? -steeringAngle : 0.0f, i);
    // A threshold of zero means the pedal never locks this wheel, though the handbrake still can.
    const bool pedalBlocks = wheel.minPedalInputToBlock > 0.0f && pedals.brake >= wheel.minPedalInputToBlock;
    // Time under a hard pedal adds up and falls back to zero as soon as the pedal eases. This step
    // is counted before the test: with a minimum of 0.5 s and steps of 0.25 s the wheel locks in
    // the second step. The handbrake does not wait.
    brakeHeldTime[i] = pedalBlocks ? brakeHeldTime[i] + seconds : 0.0f;
    const bool handbrake = input.handbrake && wheel.isConnectedToHandbrake;
    blocked[i] = handbrake || (pedalBlocks && brakeHeldTime[i] >= description.wheelsMinTimeToBlock);
    // An engine torque of 200 N m, a resistance factor of 0.1 and the accelerator at 0.25 leave 15
    // N m of resistance. Through a ratio of 8 and a wheel share of 0.5 that is 60 N m, which on a
    // radius of 0.4 m over 1/60 s gives a brake impulse of 2.5 N s.
    float brakeTorque = pedals.brake * wheel.maxBrakingTorque + resistance * std::fabs(ratio * wheel.torqueRatio);
    // Torque at the wheel divided by its radius is the force on the ground: 200 N m * 8 * 0.5 /
    // 0.4 m = 2000 N.
    float force = torque * ratio * wheel.torqueRatio / wheel.radius;
    // The engine ignores a wheel's brake while its drive force is not zero, so a locked wheel must
    // get no force or the lock would not act.
    if (blocked[i]) force = 0.0f;
    vehicle->applyEngineForce(force, i);
    // The engine's brake is the greatest rolling impulse of one step.
    vehicle->setBrake(blocked[i] ? kBlockedBrakeImpulse : brakeTorque / wheel.radius * seconds, i);
  }
}

void VehicleRecord::ApplyAerodynamics(btRigidBody& chassis) const {
  const VehicleAerodynamicsDescription& air = description.aerodynamics;
  const btVector3 velocity = chassis.getLinearVelocity();
  const float speed = velocity.length();
  // Holds one factor of speed; the velocity vector brings the second for drag, and the speed for
  // lift. With density 1.2, area 2 and 20 m/s this is 24: a drag coefficient of 0.3 gives 24 * 0.3
  // * 20 = 144 N against the motion, and a lift coefficient of -0.5 gives 240 N pressing the
  // chassis down.
  const float pressure = 0.5f * air.airDensity * air.frontalArea * speed;
  const btVector3 up = chassis.getWorldTransform().getBasis().getColumn(kUpAxis);
  btVector3 force = -velocity * (pressure * air.dragCoefficient) + up * (pressure * speed * air.liftCoefficient);
  // The extra gravity is an acceleration in world axes, so it is scaled by the mass and not turned
  // with the chassis.
  force += ToBt(air.extraGravity) * MassOf(chassis);
  if (!force.isZero()) chassis.applyCentralForce(force);
}

void VehicleRecord::DampSpin(btRigidBody& chassis, float seconds) const {
  const VehicleSpinDamperDescription& damper = description.spinDamper;
  const btVector3 spin = chassis.getAngularVelocity();
  const float damping =
      spin.length() > damper.collisionThreshold ? damper.collisionSpinDamping : damper.normalSpinDamping;
  // Damping of 3 over 1/60 s keeps 0.95 of the spin. The floor at zero matters for strong damping
  // or long steps: 90 over 1/60 s would give -0.5 and reverse the spin instead of stopping it.
  const float keep = std::max(1.0f - damping * seconds, 0.0f);
  if (keep != 1.0f) chassis.setAngularVelocity(spin * keep);
}

// Gives null both for an unknown id and for an action of another kind, and reports the second
// case. Callers need a single null test.
VehicleRecord* FindVehicle(ActionId id) {
  ActionRecord* record = FindAction(id);
  auto* vehicle = dynamic_cast<VehicleRecord*>(record);
  if (record != nullptr && vehicle == nullptr) OSReport("physics: action 0x%08x is no raycast vehicle\n", id);
  return vehicle;
}

// ---- The description's checks ----------------------------------------------------

thread_local char t_fault[160];

// The text lives in one buffer per thread, cut to 159 characters. The next fault on the same
// thread overwrites it, so a caller must print or copy it first; nobody frees it.
__attribute__((format(printf, 1, 2))) const char* Fault(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(t_fault, sizeof t_fault, format, arguments);
  va_end(arguments);
  return t_fault;
}

const char* CheckWheel(const VehicleWheelDescription& wheel, int index) {
  const float values[] = {wheel.radius, wheel.width, wheel.mass, wheel.friction, wheel.viscosityFriction,
                          wheel.maxFriction, wheel.forceFeedbackMultiplier, wheel.torqueRatio,
                          wheel.maxBrakingTorque, wheel.minPedalInputToBlock, wheel.suspensionLength,
                          wheel.suspensionStrength, wheel.dampingCompression, wheel.dampingRelaxation};
  // This test comes first because a NaN makes every comparison false and would slip through tests
  // such as "length < 0" further down.
  for (float value : values) {
    if (!std::isfinite(value)) return Fault("wheel %d: a value is not a number (%g)", index, static_cast<double>(value));
  }
  if (!Finite(wheel.hardpoint) || !Finite(wheel.suspensionDirection)) {
    return Fault("wheel %d: its hardpoint or suspension direction is not a number", index);
  }
  if (!(wheel.radius > 0.0f)) return Fault("wheel %d: radius %g is not positive", index, static_cast<double>(wheel.radius));
  if (wheel.suspensionLength < 0.0f) {
    return Fault("wheel %d: suspension length %g is negative", index, static_cast<double>(wheel.suspensionLength));
  }
  if (wheel.friction < 0.0f || wheel.maxBrakingTorque < 0.0f) {
    return Fault("wheel %d: its friction or braking torque is negative", index);
  }
  const btVector3 direction = ToBt(wheel.suspensionDirection);
  // For a suspension pointing straight down, (0, 0, -1), this gives (1, 0, 0), the right axis.
  // AddWheels normalizes the same product, so it must not vanish. The limit scales with the
  // direction's own length and refuses directions within about 0.001 rad of the forward axis.
  const btVector3 axle = btVector3(0, 1, 0).cross(-direction);
  if (direction.length2() < 1e-12f || axle.length2() < 1e-6f * direction.length2()) {
    return Fault("wheel %d: its suspension direction is zero or lies along the forward axis", index);
  }
  return nullptr;
}

const char* CheckPowertrain(const RaycastVehicleDescription& d) {
  const VehicleEngineDescription& e = d.engine;
  const VehicleTransmissionDescription& t = d.transmission;
  const float values[] = {d.chassisMass, d.maxSteeringAngle, d.maxSpeedFullSteeringAngle, e.torque, e.minRPM,
                          e.optRPM, e.maxRPM, e.torqueFactorAtMinRPM, e.torqueFactorAtMaxRPM,
                          e.resistanceFactorAtMinRPM, e.resistanceFactorAtOptRPM, e.resistanceFactorAtMaxRPM,
                          e.clutchSlipRPM, t.downshiftRPM, t.upshiftRPM, t.primaryTransmissionRatio,
                          t.clutchDelayTime, t.reverseGearRatio, t.gearsRatio[0], t.gearsRatio[1], t.gearsRatio[2],
                          t.gearsRatio[3], d.wheelsMinTimeToBlock, d.aerodynamics.airDensity,
                          d.aerodynamics.frontalArea, d.aerodynamics.dragCoefficient, d.aerodynamics.liftCoefficient,
                          d.spinDamper.normalSpinDamping, d.spinDamper.collisionSpinDamping,
                          d.spinDamper.collisionThreshold, d.torqueRollFactor, d.frictionEqualizer,
                          d.torquePitchFactor, d.torqueYawFactor, d.extraTorqueFactor,
                          d.maxVelocityForPositionalFriction, d.chassisUnitInertiaYaw, d.chassisUnitInertiaRoll,
                          d.chassisUnitInertiaPitch, d.driverInput.slopeChangePointX, d.driverInput.initialSlope,
                          d.driverInput.deadZone};
  for (float value : values) {
    if (!std::isfinite(value)) return Fault("a value is not a number (%g)", static_cast<double>(value));
  }
  if (!Finite(d.aerodynamics.extraGravity)) return Fault("extra gravity is not a number");
  // Equal speeds pass, and so does a minimum of zero.
  if (!(e.minRPM >= 0.0f && e.minRPM <= e.optRPM && e.optRPM <= e.maxRPM)) {
    return Fault("engine speeds %g, %g, %g: they must not fall from min to opt to max", static_cast<double>(e.minRPM),
                 static_cast<double>(e.optRPM), static_cast<double>(e.maxRPM));
  }
  if (t.clutchDelayTime < 0.0f || d.wheelsMinTimeToBlock < 0.0f) {
    return Fault("the clutch delay or the time to block is negative");
  }
  if (!(d.driverInput.deadZone >= 0.0f && d.driverInput.deadZone < 1.0f)) {
    return Fault("the dead zone %g lies outside [0, 1)", static_cast<double>(d.driverInput.deadZone));
  }
  if (d.chassisUnitInertiaYaw < 0.0f || d.chassisUnitInertiaRoll < 0.0f || d.chassisUnitInertiaPitch < 0.0f) {
    return Fault("a chassis unit inertia is negative");
  }
  return nullptr;
}

// The chassis takes the description's mass and inertia.
void SetChassisMass(ObjectRecord& record, const RaycastVehicleDescription& d) {
  btRigidBody& body = *record.Body();
  float mass = record.mass;
  btVector3 inertia = record.inertia;
  // A mass of zero or less in the description keeps the body's own. Otherwise the inertia grows
  // with the mass: from 1000 kg to 1500 kg it is multiplied by 1.5.
  if (d.chassisMass > 0.0f) {
    inertia *= d.chassisMass / mass;
    mass = d.chassisMass;
  }
  // Unit inertias are per kilogram and use the final mass, so 1.2 on 1500 kg gives 1800. They
  // replace the scaled value axis by axis, pitch about x, roll about y and yaw about z; zero
  // leaves that axis as it is.
  if (d.chassisUnitInertiaPitch > 0.0f) inertia.setX(mass * d.chassisUnitInertiaPitch);
  if (d.chassisUnitInertiaRoll > 0.0f) inertia.setY(mass * d.chassisUnitInertiaRoll);
  if (d.chassisUnitInertiaYaw > 0.0f) inertia.setZ(mass * d.chassisUnitInertiaYaw);
  record.mass = mass;
  // The record is updated together with the body, so that the two agree.
  record.inertia = inertia;
  body.setMassProps(mass, inertia);
  // Setting the mass changes the inertia in body axes; the world-space tensor must be refreshed
  // from it before impulses use it.
  body.updateInertiaTensor();
}

void AddWheels(btRaycastVehicle& vehicle, const RaycastVehicleDescription& d) {
  // Wheels are added in the description's order, so one index serves the engine's wheels, the
  // description, the lock flags and the ray hits alike.
  for (int i = 0; i < d.wheelCount; ++i) {
    const VehicleWheelDescription& wheel = d.wheels[i];
    const btVector3 direction = ToBt(wheel.suspensionDirection).normalized();
    // The axle runs to the right, square to the suspension and the forward axis.
    const btVector3 axle = btVector3(0, 1, 0).cross(-direction).normalized();
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = wheel.suspensionStrength;
    tuning.m_suspensionCompression = wheel.dampingCompression;
    tuning.m_suspensionDamping = wheel.dampingRelaxation;
    // The hub travels from the hardpoint to twice the rest length.
    tuning.m_maxSuspensionTravelCm = wheel.suspensionLength * 100.0f;
    tuning.m_frictionSlip = wheel.friction;
    tuning.m_maxSuspensionForce = BT_LARGE_FLOAT;
    // Adding a wheel poses it from a suspension length the engine sets only later:
    // floating-point exceptions are held over the call (that pose is thrown away), and
    // the wheel is then posed at its rest length.
    fenv_t environment;
    feholdexcept(&environment);
    btWheelInfo& info = vehicle.addWheel(ToBt(wheel.hardpoint), direction, axle, wheel.suspensionLength,
                                         wheel.radius, tuning, wheel.doesSteer);
    feclearexcept(FE_ALL_EXCEPT);
    fesetenv(&environment);
    // The length must be set before the pose below is computed, since the hub is placed along the
    // suspension by this amount.
    info.m_raycastInfo.m_suspensionLength = wheel.suspensionLength;
    vehicle.updateWheelTransform(vehicle.getNumWheels() - 1, false);
    // Until its first cast the wheel touches nothing, at its hardpoint facing up its
    // suspension: the engine leaves the contact unset, and readers see it before the
    // vehicle's first step.
    info.m_raycastInfo.m_isInContact = false;
    info.m_raycastInfo.m_groundObject = nullptr;
    // Reads the world-space hardpoint that updateWheelTransform has just computed, so it can't
    // move above that call.
    info.m_raycastInfo.m_contactPointWS = info.m_raycastInfo.m_hardPointWS;
    info.m_raycastInfo.m_contactNormalWS = -info.m_raycastInfo.m_wheelDirectionWS;
    info.m_rollInfluence = d.torqueRollFactor;
  }
}

}  // namespace
}  // namespace detail

using namespace detail;

const char* CheckRaycastVehicleDescription(const RaycastVehicleDescription& d) {
  // The counts are checked first because the loop below uses the wheel count to index a fixed
  // array.
  if (d.wheelCount < 0 || d.wheelCount > kMaxVehicleWheels) {
    return Fault("%d wheels: a vehicle has 0 to %d", d.wheelCount, kMaxVehicleWheels);
  }
  if (d.transmission.gearCount < 0 || d.transmission.gearCount > kMaxVehicleGears) {
    return Fault("%d gears: a vehicle has 0 to %d", d.transmission.gearCount, kMaxVehicleGears);
  }
  if (d.period < 1 || d.turn < 0 || d.turn >= d.period) {
    return Fault("turn %d is outside its period of %d steps", d.turn, d.period);
  }
  if (const char* fault = CheckPowertrain(d)) return fault;
  for (int i = 0; i < d.wheelCount; ++i) {
    if (const char* fault = CheckWheel(d.wheels[i], i)) return fault;
  }
  return nullptr;
}

// Both checks come before anything is changed, so a refused vehicle leaves the chassis with its
// old mass and inertia. Refusal returns 0 and reports the reason.
ActionId CreateRaycastVehicle(ObjectId chassis, const RaycastVehicleDescription& description) {
  if (const char* fault = CheckRaycastVehicleDescription(description)) {
    OSReport("physics: raycast vehicle refused: %s\n", fault);
    return 0;
  }
  ObjectRecord* body = MovingBodyInWorld(chassis);
  if (body == nullptr) {
    OSReport("physics: raycast vehicle refused: body 0x%08x is no moving body in a world\n", chassis);
    return 0;
  }
  auto record = std::make_unique<VehicleRecord>();
  record->body = chassis;
  record->description = description;
  SetChassisMass(*body, description);
  record->raycaster = std::make_unique<KitRaycaster>(body->world->id, chassis, description.wheelCollisionFilterInfo);
  btRaycastVehicle::btVehicleTuning tuning;
  record->vehicle = std::make_unique<btRaycastVehicle>(tuning, body->Body(), record->raycaster.get());
  // The axes are set before the wheels are added, because adding a wheel already poses it.
  record->vehicle->setCoordinateSystem(kRightAxis, kUpAxis, kForwardAxis);
  AddWheels(*record->vehicle, description);
  // The chassis starts awake but may fall asleep later; Drive wakes it on input.
  body->Body()->setActivationState(ACTIVE_TAG);
  return AddAction(std::move(record));
}

void DestroyRaycastVehicle(ActionId vehicle) {
  // The lookup keeps the id of another kind of action from being destroyed through this call.
  if (FindVehicle(vehicle) != nullptr) DestroyActionRecord(vehicle);
}

bool SetRaycastVehicleInput(ActionId id, const VehicleDriverInput& input) {
  VehicleRecord* vehicle = FindVehicle(id);
  if (vehicle == nullptr) return false;
  // Clamping would let a NaN through, so it is refused here and the earlier input stays in force.
  // Accepted input holds until the next call, with steering of 1.7, for example, cut to 1.
  if (!std::isfinite(input.steering) || !std::isfinite(input.acceleration)) {
    OSReport("physics: raycast vehicle 0x%08x: driver input refused: not a number\n", id);
    return false;
  }
  vehicle->input.steering = std::clamp(input.steering, -1.0f, 1.0f);
  vehicle->input.acceleration = std::clamp(input.acceleration, -1.0f, 1.0f);
  vehicle->input.handbrake = input.handbrake;
  return true;
}

int GetRaycastVehicleWheelCount(ActionId id) {
  const VehicleRecord* vehicle = FindVehicle(id);
  return vehicle != nullptr ? vehicle->vehicle->getNumWheels() : 0;
}

bool GetRaycastVehicleWheel(ActionId id, int index, VehicleWheelState& state) {
  VehicleRecord* vehicle = FindVehicle(id);
  // Out of its world the chassis may be gone: its wheels are no longer placed.
  if (vehicle == nullptr || vehicle->world == nullptr || index < 0 || index >= vehicle->vehicle->getNumWheels()) {
    return false;
  }
  // Placing the wheel forgets its contact: the contact of the last step is kept.
  btWheelInfo& wheel = vehicle->vehicle->getWheelInfo(index);
  const btWheelInfo::RaycastInfo contact = wheel.m_raycastInfo;
  // Places the wheel from the chassis' present transform without casting a ray; false selects the
  // body's own transform over the interpolated one of its motion state.
  vehicle->vehicle->updateWheelTransform(index, false);
  wheel.m_raycastInfo = contact;
  state.inContact = wheel.m_raycastInfo.m_isInContact;
  state.contactPoint = FromBt(wheel.m_raycastInfo.m_contactPointWS);
  state.contactNormal = FromBt(wheel.m_raycastInfo.m_contactNormalWS);
  state.contactObject = state.inContact ? vehicle->raycaster->HitOf(index) : 0;
  // The engine stores the axle negated in the wheel's right column, so the sign is turned back
  // here.
  state.axle = FromBt(-wheel.m_worldTransform.getBasis().getColumn(kRightAxis));
  state.spinAngle = wheel.m_rotation;
  // Undoes the sign change made in Drive, so the caller sees the driver's sign. The rotation below
  // keeps the engine's sign, as it turns about the suspension's up direction in chassis space.
  state.steeringAngle = -wheel.m_steering;
  const btVector3 up = -wheel.m_wheelDirectionCS;
  state.steeringRotation = FromBt(btQuaternion(up, wheel.m_steering));
  state.suspensionLength = std::max(wheel.m_raycastInfo.m_suspensionLength, 0.0f);
  state.hubPosition = FromBt(wheel.m_worldTransform.getOrigin());
  state.blocked = vehicle->blocked[index];
  // The engine's skid value is 1 for full grip and falls as the wheel slides. At 0.6, with 3000 N
  // on the wheel, a step of 1/60 s and friction 1.5, the result is 0.4 * 75 = 30 N s.
  state.skidImpulse = state.inContact ? (1.0f - wheel.m_skidInfo) * wheel.m_wheelsSuspensionForce *
                                            vehicle->lastStep * wheel.m_frictionSlip
                                      : 0.0f;
  return true;
}

VehicleDrivetrainState GetRaycastVehicleDrivetrain(ActionId id) {
  VehicleDrivetrainState state;
  const VehicleRecord* vehicle = FindVehicle(id);
  // An unknown id gives the state's default values. For a known one the values are those of the
  // last Drive, so they stand still in steps that are not the vehicle's turn.
  if (vehicle == nullptr) return state;
  state.rpm = vehicle->rpm;
  state.gear = vehicle->gear;
  state.reversing = vehicle->reversing;
  state.clutchDelayLeft = vehicle->clutchDelayLeft;
  state.forwardSpeed = vehicle->forwardSpeed;
  state.steeringAngle = vehicle->steeringAngle;
  return state;
}

bool IsRaycastVehicleInWorld(ActionId id) {
  const VehicleRecord* vehicle = FindVehicle(id);
  return vehicle != nullptr && vehicle->world != nullptr;
}

}  // namespace kestrel::physics
