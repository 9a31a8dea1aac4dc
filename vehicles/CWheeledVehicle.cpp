/*
 * Drives a wheeled vehicle through a raycast vehicle of the physics kit and turns that
 * simulation's wheel states into tracks, dust and joint poses. InitVehicle has to run before
 * InitVehicleBehaviour, which builds the physics vehicle and allocates tracks from the strip id
 * the first one kept. Each frame BeginUpdate extends tracks and dust, lets the base run the
 * controllers and sees that a driver input reaches the physics; PostUpdate then poses the
 * skeleton. Acceleration is negative to drive forward and positive to drive in reverse, and the
 * limiter and the inputs share that sign.
 */
#include "vehicles/CWheeledVehicle.h"

#include <algorithm>
#include <cmath>

#include "anim/Skeleton.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "render/CStripManager.h"
#include "scene/CScene.h"
#include "vehicles/FindById.h"
#include "vehicles/VehicleDataHandler.h"
#include "vehicles/VehicleFactory.h"
#include "vehicles/VehicleRuntimeData.h"
#include "vehicles/VehicleSetup.h"
#include "vehicles/VehicleSkeletonPose.h"

namespace {

// The record's count is clamped so that a bad value cannot index past the fixed wheel array.
int WheelsOf(const SWheeledVehicleBehaviour& b) {
  return std::clamp<int>(b.wheelCount, 0, SWheeledVehicleBehaviour::kMaxWheels);
}

CVector3 WheeledVector(const float (&v)[4]) { return CVector3(v[0], v[1], v[2]); }

}  // namespace

CWheeledVehicle::CWheeledVehicle() = default;

// Runs before the base destructors, so the raycast vehicle goes while the body it was built on
// still exists.
CWheeledVehicle::~CWheeledVehicle() { ReleasePhysics(); }

// Leaves the handle 0 and every strip pointer null, so it can run again: InitVehicleBehaviour
// calls it before rebuilding, and the destructor calls it last. Without a strip manager the sets
// are only forgotten, not freed.
void CWheeledVehicle::ReleasePhysics() {
  Physics::Vehicle::DestroyRaycastVehicle(m_vehicle);
  m_vehicle = 0;
  CStripManager* strips = CStripManager::GetSingleton();
  for (CStripSet*& set : m_stripSets) {
    if (set != nullptr && strips != nullptr) strips->FreeStripSet(set);
    set = nullptr;
  }
}

// Keeps the type key by which SetPose finds the joints and the strip id InitVehicleBehaviour
// needs. Dust is made for the maximum number of wheels, since the real count is known only once
// the physics vehicle exists.
void CWheeledVehicle::InitVehicle(const ResourceManager::SVehicleData& data) {
  CVehicle::InitVehicle(data);
  m_typeKey = data.key;
  m_stripId = data.stripId;
  for (int i = 0; i < SWheeledVehicleBehaviour::kMaxWheels; ++i) {
    m_dust[i].Make(data.dustTrailId);
    m_dustTimers[i] = 0.0f;
  }
  SetDestroyed(false);
  m_timeSinceDeath = 0.0f;
}

void CWheeledVehicle::InitBSObject(TriggerObject* trigger) {
  MakeScriptObject(trigger, VehicleFactory::kWheeledVehicleClassName, true);
}

void CWheeledVehicle::InitVehicleBehaviour(const SWheeledVehicleBehaviour& behaviour) {
  CVehicle::InitVehicleBehaviour(behaviour);
  ReleasePhysics();
  m_behaviour = behaviour;
  // The mesh's hardpoints go into a copy, so m_behaviour keeps the record's own values; the
  // physics and m_hardpoints both take the copy's, which keeps the drawn wheels on the simulated
  // suspension.
  SWheeledVehicleBehaviour working = behaviour;
  ExtractHardpointsFromMesh(working);
  for (int i = 0; i < SWheeledVehicleBehaviour::kMaxWheels; ++i) m_hardpoints[i] = WheeledVector(working.wheels[i].hardpoint);
  Physics::StaticObject::CollisionInstance& body = GetCollisionInstance();
  if (body.HasBody()) m_vehicle = VehicleSetup::CreateVehicle(body.GetBody(), working, GetName());
  CStripManager* strips = CStripManager::GetSingleton();
  if (m_vehicle != 0 && strips != nullptr && m_stripId != 0) {
    for (int i = 0; i < Physics::Vehicle::GetWheelCount(m_vehicle); ++i) {
      m_stripSets[i] = strips->AllocateStripSet(m_stripId);
      m_hasLastContact[i] = false;
      m_lastSpinAngles[i] = 0.0f;
    }
  }
}

// Replaces a wheel's hardpoint with one worked out from its joint; a wheel whose joint is not
// found keeps the record's. The skeleton is put in its still pose first, or the current pose would
// shift the result. Example: joint at z 0.5, direction (0, 0, -1), length 0.4: the hardpoint is at
// 0.5 + 0.2 = 0.7, and with the joint at the contact and a radius of 0.3, at 1.0.
void CWheeledVehicle::ExtractHardpointsFromMesh(SWheeledVehicleBehaviour& working) const {
  ORVO::Character::Skeleton* skeleton = GetSkeleton();
  if (skeleton == nullptr) return;
  skeleton->SetStillPose();
  for (int i = 0; i < WheelsOf(working); ++i) {
    SWheeledVehicleWheel& wheel = working.wheels[i];
    const int joint = skeleton->FindJoint(wheel.jointId);
    const CMatrix* still = joint >= 0 ? skeleton->GetMatrix(joint) : nullptr;
    if (still == nullptr) continue;
    // The joint marks the hub (or the lowest point): the suspension's upper point lies
    // half a rest length back up along the suspension.
    CVector3 hardpoint = still->GetPos() + WheeledVector(wheel.suspensionDirection) * (-0.5f * wheel.suspensionLength);
    if (wheel.jointAtContact) hardpoint.z += wheel.radius;
    wheel.hardpoint[0] = hardpoint.x;
    wheel.hardpoint[1] = hardpoint.y;
    wheel.hardpoint[2] = hardpoint.z;
  }
}

float CWheeledVehicle::GetRpm() const { return Physics::Vehicle::GetDrivetrain(m_vehicle).rpm; }

void CWheeledVehicle::BeginUpdate(float dt) {
  const bool reversing = Physics::Vehicle::GetDrivetrain(m_vehicle).reversing;
  m_input = {0.0f, reversing ? -kHoldInput : kHoldInput, false};
  // Cleared before the base update, because the controllers run in there and DoVehicleInput sets
  // it.
  m_inputTaken = false;
  UpdateTracks();
  UpdateDust(dt);
  CVehicle::BeginUpdate(dt);
  // No controller spoke for the vehicle this frame: the driver input's own branch
  // for a vehicle nobody drives.
  if (!m_inputTaken) DoVehicleInput(nullptr, 0.0f, 0.0f, 0.0f, 0.0f, false, false, false);
  if (IsDestroyed()) UpdateWreck(dt);
}

void CWheeledVehicle::PostUpdate(float dt) {
  CVehicle::PostUpdate(dt);
  if (!IsParked()) SetPose();
}

// The wreck's clock restarts here, so a vehicle killed a second time waits out the full delay
// again.
void CWheeledVehicle::IDied(bool byPlayer) {
  m_timeSinceDeath = 0.0f;
  CVehicle::IDied(byPlayer);
}

// Keeps a player's vehicle under its top speed. Above it the driver's wish is replaced by a brake
// against the travel, growing with the excess up to maxSpeedBrake. Example driving forward,
// maximum 20, band 5, brake 0.5: speed 21 gives +0.2, speed 30 gives +0.5. Without a band the full
// brake applies at once.
float CWheeledVehicle::LimitAcceleration(float accel, float speed, bool reversing, float maxSpeed,
                                         float speedLimitBand, float maxSpeedBrake) {
  if (speed > maxSpeed) {
    const float excess = speedLimitBand > 0.0f ? (maxSpeed - speed) / speedLimitBand : -maxSpeedBrake;
    const float brake = std::max(excess, -maxSpeedBrake);
    return reversing ? brake : -brake;
  }
  // Inside the band only acceleration that adds speed fades, reaching 0 at the maximum; braking
  // passes whole. With the same numbers, speed 18 turns -1 into -1 * 2 / 5 = -0.4.
  if (speedLimitBand > 0.0f && speed >= maxSpeed - speedLimitBand) {
    const bool drivesOn = reversing ? accel > 0.0f : accel < 0.0f;
    if (drivesOn) return accel * (maxSpeed - speed) / speedLimitBand;
  }
  return accel;
}

void CWheeledVehicle::DoVehicleInput(IAvatarContext*, float steer, float accel, float, float, bool, bool,
                                     bool handbrake) {
  // Tells BeginUpdate that the frame has its input; otherwise its fallback call would overwrite a
  // player's controls with zeros.
  m_inputTaken = true;
  const bool reversing = Physics::Vehicle::GetDrivetrain(m_vehicle).reversing;
  if (IsPlayerDriving()) {
    m_input.steering = steer;
    m_input.acceleration = LimitAcceleration(accel, GetSpeed(), reversing, m_behaviour.maxSpeed,
                                             m_behaviour.speedLimitBand, m_behaviour.maxSpeedBrake);
    m_input.handbrake = handbrake;
  } else {
    m_input.steering = CrewInput().steering;
    m_input.acceleration = CrewInput().throttle;
    // With no player driving, the arguments are ignored and the crew's input is used without the
    // speed limit; a wreck is held by the handbrake.
    m_input.handbrake = IsDestroyed();
  }
  Physics::Vehicle::SetDriverInput(m_vehicle, m_input);
}

// Chooses what a wheel's track does this frame. It is cut when the vehicle is slow, the wheel is
// off the ground, the contact moved out of the ground's plane, or the ground is too steep. The
// negated comparison also cuts on a speed that is not a number.
CWheeledVehicle::TrackStep CWheeledVehicle::DecideTrackStep(bool inContact, float speed, const CVector3& contactNormal,
                                                            const CVector3& moved, float rolled) {
  if (!(speed > kTrackMinSpeed) || !inContact) return TrackStep::kCut;
  const float movedLength = moved.Length();
  // Travel along the ground is square to the normal, so the angle between them should be near half
  // pi. A contact that did not move has no direction and skips the test.
  if (movedLength > 0.0f) {
    const float cosine = std::clamp(contactNormal.Dot(moved) / (contactNormal.Length() * movedLength), -1.0f, 1.0f);
    if (std::fabs(std::acos(cosine) - kestrel::core::kHalfPi) > kTrackSquareTolerance) return TrackStep::kCut;
  }
  const float upright = std::clamp(contactNormal.z / std::max(contactNormal.Length(), 1e-6f), -1.0f, 1.0f);
  if (std::acos(upright) > kTrackSteepestGround) return TrackStep::kCut;
  return rolled >= kTrackSegmentLength ? TrackStep::kAdd : TrackStep::kMove;
}

void CWheeledVehicle::UpdateTracks() {
  const float speed = GetSpeed();
  for (int i = 0; i < Physics::Vehicle::GetWheelCount(m_vehicle); ++i) {
    CStripSet* set = m_stripSets[i];
    Physics::Vehicle::WheelState wheel;
    if (set == nullptr || !Physics::Vehicle::GetWheelState(m_vehicle, i, wheel)) continue;
    // Before its first contact a wheel has no last contact to measure its travel from:
    // the track starts where it first touches the ground.
    const bool measured = m_hasLastContact[i];
    const CVector3 moved = measured ? wheel.contactPoint - m_lastContactPoints[i] : CVector3(0.0f, 0.0f, 0.0f);
    if (measured || wheel.inContact) {
      m_lastContactPoints[i] = wheel.contactPoint;
      m_hasLastContact[i] = true;
    }
    // The travel is one frame's, but the rolled length counts from the last added segment, because
    // the stored angle changes only on an add. Example: radius 0.5 and 0.4 radians turned since
    // then make 0.2. Until the segment length is reached, the last strip's end is moved along with
    // the wheel.
    const float rolled = std::fabs(wheel.spinAngle - m_lastSpinAngles[i]) * m_behaviour.wheels[i].radius;
    const TrackStep step = DecideTrackStep(wheel.inContact, speed, wheel.contactNormal, moved, rolled);
    if (step == TrackStep::kCut) {
      set->CutStrip();
      continue;
    }
    const CVector3 centre = wheel.contactPoint + wheel.contactNormal * kTrackLift;
    const CVector3 half = wheel.axle * m_behaviour.wheels[i].width;
    if (step == TrackStep::kAdd) {
      set->AddStrip(centre - half, centre + half, wheel.contactNormal, true);
      m_lastSpinAngles[i] = wheel.spinAngle;
    } else {
      set->MoveLastStrip(centre - half, centre + half, wheel.contactNormal, true);
    }
  }
}

// Times the puffs of one wheel, in ticks; losing contact starts the wait afresh. The remainder is
// carried over to keep the rhythm: with an interval of 6, a timer of 5 and a step of 3 give a puff
// and leave 2. A long step still gives one puff, and a sum that is not finite resets the timer to
// 0.
CWheeledVehicle::DustStep CWheeledVehicle::StepDustTimer(float timer, float dt, bool inContact) {
  if (!inContact) return {0.0f, false};
  constexpr float kInterval = kDustIntervalSeconds * kTicksPerSecond;
  const float grown = timer + dt;
  if (!(grown >= kInterval)) return {std::isfinite(grown) ? grown : 0.0f, false};
  return {std::isfinite(grown) ? std::fmod(grown, kInterval) : 0.0f, true};
}

void CWheeledVehicle::UpdateDust(float dt) {
  // The first wheel's effect answers for all, as they are made from one id. Returning here leaves
  // the timers as they are.
  if (!m_dust[0].Exists() || IsParked() || !(GetSpeed() >= kDustMinSpeed)) return;
  for (int i = 0; i < Physics::Vehicle::GetWheelCount(m_vehicle); ++i) {
    Physics::Vehicle::WheelState wheel;
    if (!Physics::Vehicle::GetWheelState(m_vehicle, i, wheel)) continue;
    const DustStep step = StepDustTimer(m_dustTimers[i], dt, wheel.inContact);
    m_dustTimers[i] = step.timer;
    if (!step.puff) continue;
    CMatrix at(true);
    at.SetPos(wheel.contactPoint);
    m_dust[i].Place(at);
    m_dust[i].Execute();
  }
}

// Takes a wreck out of play once its delay in seconds has passed and it lies behind the first
// player's avatar, so it does not vanish in front of him. A delay of -1 keeps the wreck for good,
// and without an avatar it waits.
void CWheeledVehicle::UpdateWreck(float dt) {
  m_timeSinceDeath += dt / kTicksPerSecond;
  if (m_behaviour.wreckRemoveDelay == -1.0f || !(m_timeSinceDeath > m_behaviour.wreckRemoveDelay)) return;
  const SceneNode* player = CScene::g_scene.GetAvatar(0);
  if (player == nullptr) return;
  const CMatrix& view = player->GetTMLocalToWorld();
  const CVector3 toWreck = GetTMLocalToWorld().GetPos() - view.GetPos();
  if (!(view.GetFront().Dot(toWreck) < 0.0f)) return;
  SetParked(true);
  SobSetDrawEnabled(false);
  // No longer destroyed, so BeginUpdate stops calling this for the hidden vehicle.
  SetDestroyed(false);
}

const SWheeledVehicleRuntimeData* CWheeledVehicle::FindRuntimeData() const {
  return FindById(VehicleFactory::GetWheeledRuntimeData(), &SWheeledVehicleRuntimeData::key, m_typeKey);
}

void CWheeledVehicle::SetPose() {
  ORVO::Character::Skeleton* skeleton = GetSkeleton();
  const SWheeledVehicleRuntimeData* joints = FindRuntimeData();
  if (skeleton == nullptr || joints == nullptr) return;
  VehicleSkeletonPose pose(*skeleton);
  if (pose.IsPosable(joints->coaxJoint)) {
    pose.SetLocal(joints->coaxJoint,
                  VehicleSkeletonPose::TurnCoaxJoint(pose.GetLocal(joints->coaxJoint), m_coaxAzimuth, m_coaxElevation));
  }
  for (int i = 0; i < Physics::Vehicle::GetWheelCount(m_vehicle); ++i) {
    const int joint = joints->wheelJoints[i];
    Physics::Vehicle::WheelState wheel;
    if (!pose.IsPosable(joint) || !Physics::Vehicle::GetWheelState(m_vehicle, i, wheel)) continue;
    // The wheel is posed in the chassis' space, where its hardpoint and the kit's wheel
    // lie, and written back in its parent's frame.
    const CVector3 direction = WheeledVector(m_behaviour.wheels[i].suspensionDirection);
    pose.SetModelMatrix(joint, PoseWheelJoint(pose.GetModelMatrix(joint), m_hardpoints[i], direction, wheel));
  }
  pose.Store();
}

// Turns the joint's still matrix by the wheel's roll and then its steering, and replaces its
// position with the hardpoint moved along the suspension. Example: hardpoint z 0.7, direction (0,
// 0, -1) and length 0.3 put the wheel at 0.4. A negative length counts as 0, so the wheel is never
// posed behind its hardpoint.
CMatrix CWheeledVehicle::PoseWheelJoint(const CMatrix& still, const CVector3& hardpoint, const CVector3& direction,
                                        const Physics::Vehicle::WheelState& wheel) {
  CMatrix spin;
  spin.BuildRotX(-wheel.spinAngle);
  CMatrix steering(true);
  wheel.steeringRotation.GetMatrix(steering);
  CMatrix posed(true);
  posed.Multiply(still, spin);
  posed.Multiply(posed, steering);
  posed.SetPos(hardpoint + direction * std::max(wheel.suspensionLength, 0.0f));
  return posed;
}
