/*
 * Turns the hull machine gun onto its target by writing turn rates into the vehicle's crew input,
 * and fires whenever both aim errors are small. Run returns true while the burst goes on and false
 * once it is over. The crew's burst timer must be zeroed before the action starts, and both that
 * timer and the shot timer are shared with the coaxial gun.
 */
#include "ai/crews/CVehicleMachineGunFireAction.h"

#include <cmath>

#include "ai/crews/CVehicleAI.h"
#include "ai/crews/VehicleAim.h"
#include "vehicles/CVehicle.h"

CVehicleMachineGunFireAction::CVehicleMachineGunFireAction(CVehicleAI& crew, const TargetableObject* target)
    : m_crew(crew) {
  // Observing changes nothing of the target; the reference is read-only.
  m_target.Set(const_cast<TargetableObject*>(target));
}

bool CVehicleMachineGunFireAction::Run(float, SoldierAI*) {
  CVehicle& vehicle = m_crew.GetVehicle();
  VehicleCrewInput& input = vehicle.CrewInput();
  AI::TimerController& timers = *m_crew.GetTimerController();
  if (!m_crew.HasSwitch(CVehicleAI::kMachineGunOn) || !m_crew.HasOrder(CVehicleAI::kAutomaticFire)) {
    input.HoldMachineGun();
    return false;
  }
  const TargetableObject* target = m_target.Get();
  // Restarting the machine-gun clock here begins the pause the tactic waits out before the next
  // burst; the switched-off exit above leaves that clock running.
  if (target == nullptr || timers.GetTimer(CVehicleAI::kBurstTimer) > CVehicleAI::kMachineGunBurst) {
    input.HoldMachineGun();
    timers.ResetTimer(CVehicleAI::kMachineGunTimer);
    return false;
  }
  const VehicleAim::Sight sight = VehicleAim::SightFrom(m_crew, *target, vehicle.GetMachineGunPivot());
  // The gun turns less than a half turn either way, so the plain difference serves.
  const float azimuthError = VehicleAim::HeadingOf(sight.direction) - vehicle.GetCoaxAzimuth();
  const float elevationError = VehicleAim::ElevationOf(sight.direction) - vehicle.GetCoaxElevation();
  const float coefficient = vehicle.GetCoaxCoef();
  // With more than 0.2 s between shots, a 3 s burst holds at most 15.
  if (std::fabs(azimuthError) < kFireError && std::fabs(elevationError) < kFireError &&
      timers.GetTimer(CVehicleAI::kShotTimer) > CVehicleAI::kMachineGunShotInterval) {
    timers.ResetTimer(CVehicleAI::kShotTimer);
    vehicle.ShootMachineGunFromAi(kHullShotAttach);
  }
  input.machineGunAzimuthRate = -VehicleAim::RateFor(azimuthError, coefficient);
  input.machineGunElevationRate = -VehicleAim::RateFor(elevationError, coefficient);
  return true;
}
