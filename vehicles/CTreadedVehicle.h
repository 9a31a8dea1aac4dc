#pragma once
// The tank: a vehicle (vehicles/CVehicle.h) whose chassis is an ordinary body of the
// physics world pushed by its two treads (world/VehiclePhysics.h: the tread contact
// controller makes them grip, extra gravity presses the chassis down and two
// reorientations turn it upright), set up from its kind's tracked behaviour
// (vehicles/STreadedVehicleBehaviour.h).
//
// The tank always follows its crew (vehicles/VehicleCrewInput.h), whatever a
// controller passes: the throttle (clamped to +-10) sets the track speed's target and
// the steering the turn's; both move toward their targets at the behaviour's rates.
// The turret traverses, the main gun tilts and the coaxial mount turns at the crew's
// rates, within the behaviour's limits. The main gun is a weapon of the game's pool
// made from the record's weapon id; a shot leaves along the main gun's attach point,
// turned with the turret when the skeleton has no turret joint to carry it, and
// recoils the barrel. A hit counts by the tracked vehicle's rules (a cap on one hit,
// death at the maximum); a wreck sinks its gun, stops its turret and may vanish
// behind the first player after its remove delay. While it runs, the tank scrolls its
// treads' textures and lays two track marks behind its treads (strip sets of the
// record's strip id, their corners at the mesh's track-mark joints or attach points or,
// without them, at the bottom corners of the record's collision box). Main thread only.

#include <cstdint>

#include "core/NameCrc.h"
#include "vehicles/CVehicle.h"
#include "vehicles/STreadedVehicleBehaviour.h"
#include "vehicles/TreadedVehicleMotion.h"
#include "vehicles/VehicleEffectActor.h"
#include "vehicles/VehicleGun.h"
#include "world/VehiclePhysics.h"

class CStripSet;
struct STreadedVehicleRuntimeData;

class CTreadedVehicle : public CVehicle {
 public:
  // The part ids of the chassis shape's children that are the left and right treads;
  // the other children collide as key-framed smart objects do.
  static constexpr uint32_t kLeftTreadParts[2] = {0x4D033852u, 0xC80009B9u};
  static constexpr uint32_t kRightTreadParts[2] = {0xADEC2B90u, 0x67B219ABu};
  // The main gun's attach point (its muzzle); it turns about the turret's
  // (CVehicle::kTurretAttachPoint).
  static constexpr uint32_t kMainGunAttachPoint = 0xF4767B76u;
  static constexpr float kTurningRadius = 3.0f;
  // The attach point the wreck's explosion shows at (the vehicle's origin without it).
  static constexpr uint32_t kExplosionAttachPoint = 0x4DA8ACC5u;
  // Turn rates of the turret and the gun above which their loops sound.
  static constexpr float kTraverseSoundRate = 0.1f;
  static constexpr float kTiltSoundRate = 0.05f;
  // A wreck's turret and gun: tipped and sunk.
  static constexpr float kWreckTurretTipX = 0.05f;
  static constexpr float kWreckTurretTipY = -0.12f;
  static constexpr float kWreckGunElevation = -0.4f;
  // The mesh's joints (or a static mesh's attach points) that mark where the tracks'
  // marks lie, front and rear of each.
  static constexpr uint32_t kTrackMarkJoints[2][2] = {
      {NameCrc("JO_TRACKMARK_LEFT_FRONT"), NameCrc("JO_TRACKMARK_LEFT_REAR")},
      {NameCrc("JO_TRACKMARK_RIGHT_FRONT"), NameCrc("JO_TRACKMARK_RIGHT_REAR")}};

  CTreadedVehicle();
  ~CTreadedVehicle() override;

  // The record's values (CVehicle::InitVehicle), no damage, not destroyed.
  void InitVehicle(const ResourceManager::SVehicleData& data);
  // The kind's tuning: the damage rules, a copy of the record, the crew's ranges and
  // the chassis set up for its treads.
  void InitVehicleBehaviour(const STreadedVehicleBehaviour& behaviour);
  // The vehicle's script object of class "TreadedVehicle" (its trigger keeps its own).
  void InitBSObject(TriggerObject* trigger) override;

  void BeginUpdate(float dt) override;
  // After the body moved: the pose, unless parked.
  void PostUpdate(float dt) override;
  // A bullet of its own guns passes through. A projectile's damage less its
  // attenuation through the hull counts as a hit (the vehicle's own rules: one a
  // frame, none from its own side), with a hit in the single-player statistics when a
  // player fired it; every bullet that stays makes the hull's impact. Bullets do not
  // push the tank.
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override;
  // The crew's inputs become the frame's; the treads push the chassis.
  void DoVehicleInput(IAvatarContext* avatar, float steer, float accel, float aimX, float aimY, bool fire,
                      bool secondary, bool handbrake) override;
  void ShootMainGunFromAi() override;
  void StartRecoil() override { m_recoilTimer = TreadedVehicleMotion::kRecoilTicks; }
  void IDied(bool byPlayer) override;

  float GetMaxSpeed() const { return m_behaviour.maxTrackSpeed; }
  float GetRpm() const override;
  float GetSteerValue(float headingError) const override { return -headingError * m_behaviour.aiSteerScale; }
  // The crew's drive: the normal or the alternate (reverse) acceleration, plus half
  // the heading error's size.
  float GetAcceleration(float headingError, bool alternateSpeed) const override;
  float GetTurretCoef() const override { return m_behaviour.turretCoef; }
  float GetCoaxCoef() const override { return m_behaviour.coaxCoef; }
  float GetTurningRadius() const override { return kTurningRadius; }
  bool HasTurret() const override { return true; }
  // The turret's attach point in the vehicle's frame, this vehicle's own (the
  // vehicle's origin when its mesh has none).
  const CVector3* GetMainGunPivot() const override { return &m_mainGunPivot; }
  float GetTurretAzimuth() const override { return m_turretAzimuth; }
  float GetTurretElevation() const override { return m_turretElevation; }
  bool IsTurretElevationLimitReached() const { return m_elevationLimitReached; }
  float GetCoaxAzimuth() const override { return m_coaxAzimuth; }
  float GetCoaxElevation() const override { return m_coaxElevation; }

  const STreadedVehicleBehaviour& GetBehaviour() const { return m_behaviour; }
  float GetTrackSpeed() const { return m_trackSpeed; }
  float GetTurn() const { return m_turn; }
  float GetThrottle() const { return m_throttle; }
  float GetRecoilTimer() const { return m_recoilTimer; }
  float GetTimeSinceDeath() const { return m_timeSinceDeath; }
  const Physics::Vehicle::TreadedChassis& GetChassis() const { return m_chassis; }
  // The treads' speeds of the last drive, and their textures'.
  float GetLeftTread() const { return m_leftTread; }
  float GetRightTread() const { return m_rightTread; }
  float GetLeftTextureSpeed() const { return m_leftTextureSpeed; }
  float GetRightTextureSpeed() const { return m_rightTextureSpeed; }
  bool IsTraverseSoundPlaying() const { return m_traverseSoundPlaying; }
  bool IsTiltSoundPlaying() const { return m_tiltSoundPlaying; }
  // How many times a loop ended with its one-shot (the turret's, the gun's).
  int GetTraverseEndings() const { return m_traverseEndings; }
  int GetTiltEndings() const { return m_tiltEndings; }
  CWeapon* GetMainGun() const { return m_mainGun.Get(); }
  // Where the main gun's next shot leaves from and goes (world space); false without
  // the main gun's attach point.
  bool GetMuzzleMatrix(CMatrix& muzzle);

  // The record's effects: the main gun's flash, the dust its blast kicks up and its
  // shock wave, the wreck's explosion and the two treads' dust trails; none exists
  // when the record names no gag for it.
  const VehicleEffectActor& GetMuzzleFlash() const { return m_muzzleFlash; }
  const VehicleEffectActor& GetMuzzleDust() const { return m_muzzleDust; }
  const VehicleEffectActor& GetShockWave() const { return m_shockWave; }
  const VehicleEffectActor& GetExplosion() const { return m_explosion; }
  const VehicleEffectActor& GetDustTrail(int tread) const { return m_dustTrails[tread == 0 ? 0 : 1]; }
  bool IsDustStarted() const { return m_dustStarted; }
  // The track marks of track 0 (left) or 1 (right); null without the record's strip.
  const CStripSet* GetTrackStrips(int track) const { return m_trackStrips[track == 0 ? 0 : 1]; }
  // Corner `corner` of the front or rear pair of a track, in the vehicle's frame.
  const CVector3& GetTrackMarkCorner(int track, TreadedVehicleMotion::TrackPair pair, int corner) const {
    return m_trackCorners[track == 0 ? 0 : 1][pair][corner == 0 ? 0 : 1];
  }
  // The treads' texture offsets (0 left, 1 right), within [0, 1].
  float GetTreadScroll(int tread) const { return m_treadScroll[tread == 0 ? 0 : 1]; }

  // One frame's turning of the turret, gun and coaxial mount at the frame's rates,
  // then the limits (which hold for a wreck too); `step` in seconds.
  void TurnTurret(float step);
  // The skeleton's pose: turret, gun, coaxial mount and recoiling barrel, each joint
  // carrying the joints below it.
  void SetPose();

  // The joints SetPose moves and what moves them.
  enum TurretJoint : int { kTurretJoint, kGunJoint, kCoaxJoint, kBarrelJoint };
  struct TurretPose {
    float turretAzimuth = 0.0f;
    float turretElevation = 0.0f;
    float coaxAzimuth = 0.0f;
    float coaxElevation = 0.0f;
    float recoilTimer = 0.0f;  // ticks left of the barrel's recoil
    bool wreck = false;
  };
  // A joint's local matrix (in its parent's frame) posed from its still one, each turn
  // after the still rotation: the turret about Z by its azimuth (a wreck's then tipped
  // about X and Y), the gun about X by the elevation (a wreck's sunk), the coaxial
  // mount about Z then X, the barrel moved along its Y by the recoil.
  static CMatrix PoseTurretJoint(TurretJoint joint, const CMatrix& still, const TurretPose& pose);

 private:
  void ReleasePhysics();
  void UpdateWreck(float dt);
  // The main gun's flash at the muzzle, its dust on the ground below the muzzle, its
  // shock wave at the vehicle, each begun.
  void ShowMainGunEffects(const CMatrix& muzzle);
  // The wreck's explosion at its attach point, begun again.
  void ShowExplosion();
  // The treads' dust trails at their front outer corners while the vehicle runs faster
  // than the record's particle start speed; stopped once it is no longer.
  void UpdateTreadDust();
  void StopTreadDust();
  // The strips at the trailing corners, a new segment every metre; cut when the tank
  // stands or reverses.
  void UpdateTreadMarks();
  void CutTreadMarks();
  // The strip sets and each track's corners (joints of the mesh, or the box's).
  void SetUpTreadMarks();
  void ReleaseTreadMarks();
  // The treads' texture offsets written into the mesh's adjust vectors.
  void ShowTreadScroll();
  void StartTurretTurnSound();
  void StopTurretTurnSound(bool end);
  void StartGunTiltSound();
  void StopGunTiltSound(bool end);
  const STreadedVehicleRuntimeData* FindRuntimeData() const;

  STreadedVehicleBehaviour m_behaviour;
  Physics::Vehicle::TreadedChassis m_chassis;
  VehicleGun m_mainGun;
  CVector3 m_mainGunPivot{0.0f, 0.0f, 0.0f};
  uint32_t m_typeKey = 0;
  bool m_inputTaken = false;
  float m_throttle = 0.0f;
  float m_steeringTarget = 0.0f;
  float m_traverseInput = 0.0f;
  float m_tiltInput = 0.0f;
  float m_coaxAzimuthInput = 0.0f;
  float m_coaxElevationInput = 0.0f;
  float m_trackSpeed = 0.0f;
  float m_turn = 0.0f;
  float m_turretAzimuth = 0.0f;
  float m_turretElevation = 0.0f;
  float m_coaxAzimuth = 0.0f;
  float m_coaxElevation = 0.0f;
  bool m_elevationLimitReached = false;
  float m_recoilTimer = 0.0f;
  float m_leftTread = 0.0f;
  float m_rightTread = 0.0f;
  float m_leftTextureSpeed = 0.0f;
  float m_rightTextureSpeed = 0.0f;
  bool m_traverseSoundPlaying = false;
  bool m_tiltSoundPlaying = false;
  int m_traverseEndings = 0;
  int m_tiltEndings = 0;
  float m_timeSinceDeath = 0.0f;
  VehicleEffectActor m_muzzleFlash;
  VehicleEffectActor m_muzzleDust;
  VehicleEffectActor m_shockWave;
  VehicleEffectActor m_explosion;
  VehicleEffectActor m_dustTrails[2];
  float m_particleStartSpeed = 0.0f;
  bool m_dustStarted = false;
  uint32_t m_stripId = 0;
  CStripSet* m_trackStrips[2] = {};
  // [track][front, rear][left, right corner] in the vehicle's frame.
  CVector3 m_trackCorners[2][2][2];
  // The record's collision box bottom corners, [track][front, rear].
  CVector3 m_boxCorners[2][2];
  CVector3 m_trackDirection{0.0f, 1.0f, 0.0f};
  // Where a tread's dust rises: its track's outer front corner (left's first, right's
  // second), in the vehicle's frame.
  const CVector3& DustCorner(int tread) const {
    return m_trackCorners[tread][TreadedVehicleMotion::kFrontPair][tread == 0 ? 0 : 1];
  }
  CVector3 m_lastMarkPoints[2];
  float m_lastTravel = 0.0f;
  float m_treadScroll[2] = {0.0f, 0.0f};
  // Seconds since the wreck's explosion last showed; below 0 until its first frame.
  float m_sinceExplosion = -1.0f;
};
