#pragma once
// The driveable car or truck: a vehicle (vehicles/CVehicle.h) whose chassis body is
// carried and driven by the physics kit's raycast vehicle (world/VehiclePhysics.h),
// set up from its kind's wheeled behaviour (vehicles/VehicleSetup.h).
//
// Each frame the driver's controls are preset to a light hold (the brake a tenth
// down, or the accelerator while backing up), then the driver input overwrites them:
// the player's controls while a player drives, else the crew's steering and throttle
// (vehicles/VehicleCrewInput.h) and the handbrake while destroyed. A speed limiter fades the accelerator out over the band
// below the maximum speed and brakes above it. The wheels leave tyre tracks on the
// ground they roll over, kick up puffs of the record's dust trail where they touch
// it at speed, and pose the skeleton's wheel joints from the kit's wheels. A
// wreck vanishes once its remove delay has passed while it lies behind the first
// player. Main thread only.

#include <cstdint>

#include "vehicles/CVehicle.h"
#include "vehicles/SWheeledVehicleBehaviour.h"
#include "vehicles/VehicleEffectActor.h"
#include "world/VehiclePhysics.h"

class CStripSet;
struct SWheeledVehicleRuntimeData;

class CWheeledVehicle : public CVehicle {
 public:
  // The acceleration input while nobody presses a pedal: a light brake (the kit's
  // acceleration is positive to brake, negative to drive forward).
  static constexpr float kHoldInput = 0.1f;
  static constexpr float kTurningRadius = 4.2f;
  // Tyre tracks: a new segment every half metre rolled; a step that is not along the
  // ground (more than 5 degrees off square to the normal) or ground steeper than 85
  // degrees cuts the track; the track lies 5 mm above the ground.
  static constexpr float kTrackSegmentLength = 0.5f;
  static constexpr float kTrackSquareTolerance = 0.0872665f;
  static constexpr float kTrackSteepestGround = 1.48353f;
  static constexpr float kTrackLift = 0.005f;
  static constexpr float kTrackMinSpeed = 0.001f;
  // Dust: from a speed of 1 up, a wheel on the ground puffs every quarter second.
  static constexpr float kDustMinSpeed = 1.0f;
  static constexpr float kDustIntervalSeconds = 0.25f;

  CWheeledVehicle();
  ~CWheeledVehicle() override;

  // The record's values (CVehicle::InitVehicle), not destroyed, no damage; the
  // record's type and track strips are kept.
  void InitVehicle(const ResourceManager::SVehicleData& data);
  // The kind's tuning: the damage rules, a copy of the record, the hardpoints of
  // wheels whose joints the skeleton has, the raycast vehicle on the vehicle's body,
  // one track strip set per wheel and the speed limiter.
  void InitVehicleBehaviour(const SWheeledVehicleBehaviour& behaviour);

  // The vehicle's script object of class "WheeledVehicle", given to its trigger too
  // when the trigger has none.
  void InitBSObject(TriggerObject* trigger) override;

  // The tyre track of wheel `wheel`; null without the record's strip or such a wheel.
  const CStripSet* GetTrackStrips(int wheel) const {
    return wheel >= 0 && wheel < SWheeledVehicleBehaviour::kMaxWheels ? m_stripSets[wheel] : nullptr;
  }

  void BeginUpdate(float dt) override;
  // After the body moved: the pose, unless parked.
  void PostUpdate(float dt) override;
  void IDied(bool byPlayer) override;

  // The driver's controls of the frame: steering and acceleration from -1 to 1, the
  // two aim axes and three buttons (the third the handbrake). The speed limiter
  // applies to the acceleration; the controls reach the kit at once.
  void DoVehicleInput(IAvatarContext* avatar, float steer, float accel, float aimX, float aimY, bool fire,
                      bool secondary, bool handbrake) override;
  // The acceleration input after the speed limiter at a speed, given whether the
  // transmission reverses: above maxSpeed a brake that grows with the excess, up to
  // maxSpeedBrake; within the band below maxSpeed an input that drives on faded to 0
  // at maxSpeed. Without a band, the limiter only brakes above maxSpeed, at full
  // strength.
  static float LimitAcceleration(float accel, float speed, bool reversing, float maxSpeed, float speedLimitBand,
                                 float maxSpeedBrake);

  // What a wheel's tyre track does this frame.
  enum class TrackStep { kCut, kAdd, kMove };
  // From the wheel's contact, the distance its contact point moved (d), the rolled
  // distance since the last segment and the vehicle's speed.
  static TrackStep DecideTrackStep(bool inContact, float speed, const CVector3& contactNormal, const CVector3& moved,
                                   float rolled);

  float GetMaxSpeed() const { return m_behaviour.maxSpeed; }
  float GetRpm() const override;
  // What the crew reads of the vehicle: the tuning's steering scale and drives.
  float GetSteerValue(float headingError) const override { return -headingError * m_behaviour.aiSteerScale; }
  float GetAcceleration(float, bool alternateSpeed) const override {
    return alternateSpeed ? m_behaviour.aiReverseAcceleration : m_behaviour.aiAcceleration;
  }
  float GetTurretCoef() const override { return m_behaviour.turretCoef; }
  float GetCoaxCoef() const override { return m_behaviour.coaxCoef; }
  float GetTurningRadius() const override { return kTurningRadius; }
  float GetCoaxAzimuth() const override { return m_coaxAzimuth; }
  float GetCoaxElevation() const override { return m_coaxElevation; }

  const SWheeledVehicleBehaviour& GetBehaviour() const { return m_behaviour; }
  // The hardpoints the raycast vehicle was built with (chassis space).
  const CVector3& GetWheelHardpoint(int wheel) const { return m_hardpoints[wheel]; }
  Physics::Vehicle::VehicleId GetRaycastVehicle() const { return m_vehicle; }
  const Physics::Vehicle::DriverInput& GetDriverInput() const { return m_input; }
  float GetTimeSinceDeath() const { return m_timeSinceDeath; }

  // Poses the skeleton from its still pose: the coaxial mount turned by its azimuth and
  // elevation, the wheel joints where the kit's wheels are, each joint in its parent's
  // frame so that it carries the joints below it.
  void SetPose();
  // A wheel's dust timer (ticks) after a frame of dt ticks: it grows on the ground and
  // is 0 off it; reaching the interval it puffs and drops by the interval (all of the
  // intervals it passed at once).
  struct DustStep {
    float timer;
    bool puff;
  };
  static DustStep StepDustTimer(float timer, float dt, bool inContact);
  // The wheel's dust trail actor; none without the record's dust trail.
  const VehicleEffectActor& GetDust(int wheel) const { return m_dust[wheel]; }
  float GetDustTimer(int wheel) const { return m_dustTimers[wheel]; }

  // A wheel joint's matrix in the chassis' space: its still matrix rolled back about the
  // axle (x) by the wheel's spin, turned by its steering, at the hardpoint moved along
  // the suspension's direction by its current length (never negative).
  static CMatrix PoseWheelJoint(const CMatrix& still, const CVector3& hardpoint, const CVector3& direction,
                                const Physics::Vehicle::WheelState& wheel);

 private:
  // The hardpoints of wheels whose joints the skeleton has, from the still pose.
  void ExtractHardpointsFromMesh(SWheeledVehicleBehaviour& working) const;
  void UpdateTracks();
  void UpdateDust(float dt);
  // The wreck: time since death, and vanishing once out of sight.
  void UpdateWreck(float dt);
  const SWheeledVehicleRuntimeData* FindRuntimeData() const;
  void ReleasePhysics();

  SWheeledVehicleBehaviour m_behaviour;
  CVector3 m_hardpoints[SWheeledVehicleBehaviour::kMaxWheels];
  Physics::Vehicle::VehicleId m_vehicle = 0;
  Physics::Vehicle::DriverInput m_input;
  bool m_inputTaken = false;
  float m_coaxAzimuth = 0.0f;
  float m_coaxElevation = 0.0f;
  float m_timeSinceDeath = 0.0f;
  uint32_t m_typeKey = 0;
  uint32_t m_stripId = 0;
  CStripSet* m_stripSets[SWheeledVehicleBehaviour::kMaxWheels] = {};
  float m_lastSpinAngles[SWheeledVehicleBehaviour::kMaxWheels] = {};
  // Where each wheel's contact point was at the last track step; none before the
  // wheel's first contact.
  CVector3 m_lastContactPoints[SWheeledVehicleBehaviour::kMaxWheels];
  bool m_hasLastContact[SWheeledVehicleBehaviour::kMaxWheels] = {};
  VehicleEffectActor m_dust[SWheeledVehicleBehaviour::kMaxWheels];
  float m_dustTimers[SWheeledVehicleBehaviour::kMaxWheels] = {};
};
