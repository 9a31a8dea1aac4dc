/*
 * Works the turret in two stages, told apart by m_onTarget. Run first writes turn rates until the
 * aim is close or the aim limit passes; DecideShot then picks the gun, and later calls fire it
 * without turning the turret or choosing again. The crew's timers carry the pacing between calls:
 * the aim timer must be zeroed before the action starts, and the main-gun clock restarts when a
 * shot, a burst or a lost target ends it, which delays the next attempt.
 */
#include "ai/crews/CVehicleTankGunFireAction.h"

#include <cmath>

#include "ai/crews/CVehicleAI.h"
#include "ai/crews/VehicleAim.h"
#include "core/CMatrix.h"
#include "core/MathFun.h"
#include "scene/CollisionGroups.h"
#include "vehicles/CVehicle.h"
#include "world/HavokBase.h"

CVehicleTankGunFireAction::CVehicleTankGunFireAction(CVehicleAI& crew, const TargetableObject* target)
    : m_crew(crew) {
  // Observing changes nothing of the target; the reference is read-only.
  m_target.Set(const_cast<TargetableObject*>(target));
}

void CVehicleTankGunFireAction::DecideShot(float range) {
  CVehicle& vehicle = m_crew.GetVehicle();
  // The barrel's line: the vehicle's forward axis tipped up by the turret's elevation
  // and turned by its azimuth, in the vehicle's frame, then in the world's.
  const float elevation = vehicle.GetTurretElevation();
  const float azimuth = vehicle.GetTurretAzimuth();
  const float flat = std::cos(elevation);
  // Forward is +y in this frame: both angles at 0 give (0, 1, 0), and an azimuth of plus a quarter
  // turn gives (-1, 0, 0).
  const CVector3 local(-std::sin(azimuth) * flat, std::cos(azimuth) * flat, std::sin(elevation));
  const CVector3 from = m_crew.GetVisionPoint();
  const CVector3 to = from + vehicle.GetTMLocalToWorld().TransformVector(local) * kBarrelLineLength;
  m_onTarget = 1;
  const bool blocked =
      Physics::CheckVisionLineToEnvironment(from, to, &vehicle, nullptr, nullptr, CLSN_RAY_SIGHT);
  if (blocked || range < CVehicleAI::kMinMainGunRange) {
    m_coax = 1;
    // The burst is counted from this choice, so time spent aiming does not shorten it.
    m_crew.GetTimerController()->ResetTimer(CVehicleAI::kBurstTimer);
  }
}

bool CVehicleTankGunFireAction::Run(float, SoldierAI*) {
  CVehicle& vehicle = m_crew.GetVehicle();
  VehicleCrewInput& input = vehicle.CrewInput();
  AI::TimerController& timers = *m_crew.GetTimerController();
  if (!m_crew.HasSwitch(CVehicleAI::kMainGunOn)) {
    input.HoldTurret();
    return false;
  }
  // Comes before the target check because an ordered shot is queued with a null target, which
  // would otherwise end the action unfired. Clearing the order keeps it to one shot.
  if (!m_crew.HasOrder(CVehicleAI::kAutomaticFire) && m_crew.HasOrder(CVehicleAI::kFireOrder)) {
    timers.ResetTimer(CVehicleAI::kMainGunTimer);
    vehicle.ShootMainGunFromAi();
    m_crew.SetOrder(CVehicleAI::kFireOrder, false);
    return false;
  }
  const TargetableObject* target = m_target.Get();
  if (target == nullptr) {
    input.HoldTurret();
    timers.ResetTimer(CVehicleAI::kMainGunTimer);
    return false;
  }
  const CVector3* pivot = vehicle.GetMainGunPivot();
  const VehicleAim::Sight sight =
      VehicleAim::SightFrom(m_crew, *target, pivot != nullptr ? *pivot : CVector3(0.0f, 0.0f, 0.0f));
  if (m_onTarget != 0) {
    // A target in a rig skips this branch even when the coaxial gun was chosen, and gets the main
    // gun after the settle delay.
    if (m_coax != 0 && !target->IsInRig()) {
      if (timers.GetTimer(CVehicleAI::kBurstTimer) > CVehicleAI::kMachineGunBurst) {
        timers.ResetTimer(CVehicleAI::kMainGunTimer);
        return false;
      }
      if (timers.GetTimer(CVehicleAI::kShotTimer) > CVehicleAI::kMachineGunShotInterval) {
        timers.ResetTimer(CVehicleAI::kShotTimer);
        vehicle.ShootMachineGunFromAi(kCoaxShotAttach);
      }
      return true;
    }
    if (timers.GetTimer(CVehicleAI::kSettleTimer) > CVehicleAI::kMainGunSettleDelay) {
      timers.ResetTimer(CVehicleAI::kMainGunTimer);
      vehicle.ShootMainGunFromAi();
      return false;
    }
    return true;
  }
  if (timers.GetTimer(CVehicleAI::kMainGunAimTimer) > CVehicleAI::kMainGunAimLimit) {
    // The turret did not come on target in time: the shot is decided where it points.
    input.HoldTurret();
    // The settle delay still applies after a timeout, so the main gun fires about 4 s after aiming
    // began: 3 s of aiming and 1 s of settling.
    timers.ResetTimer(CVehicleAI::kSettleTimer);
    timers.ResetTimer(CVehicleAI::kBurstTimer);
    DecideShot(sight.range);
    return true;
  }
  // Wrapping matters near the half turn: a heading of 3.1 and an azimuth of -3.1 differ by 6.2,
  // which wraps to about -0.08, a short turn instead of nearly a full one.
  const float azimuthError =
      MathFunNormalizeAngleNegativePiToPi(VehicleAim::HeadingOf(sight.direction) - vehicle.GetTurretAzimuth());
  const float elevationError = VehicleAim::ElevationOf(sight.direction) - vehicle.GetTurretElevation();
  const float coefficient = vehicle.GetTurretCoef();
  // The vehicle stands while it aims.
  input.Stand();
  if (std::fabs(azimuthError) < kOnTargetError && std::fabs(elevationError) < kOnTargetError) {
    input.HoldTurret();
    timers.ResetTimer(CVehicleAI::kSettleTimer);
    DecideShot(sight.range);
    return true;
  }
  input.turretAzimuthRate = -VehicleAim::RateFor(azimuthError, coefficient);
  input.turretElevationRate = -VehicleAim::RateFor(elevationError, coefficient);
  return true;
}
