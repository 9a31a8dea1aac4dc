#include "ai/crews/CVehicleMotionAction.h"

#include <cmath>

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/TargetableObject.h"
#include "ai/crews/CVehicleAI.h"
#include "ai/crews/VehicleAim.h"
#include "core/MathFun.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "vehicles/CVehicle.h"

bool CVehicleMotionAction::StandsForPlayer() const {
  if (m_crew.GetTeam() != TargetableObject::kAllied) return false;
  const SceneNode* player = FirstPlayerAvatar();
  if (player == nullptr) return false;
  const CVehicle& vehicle = m_crew.GetVehicle();
  const CVector3 toPlayer = player->GetPosition() - vehicle.GetPosition();
  const float distance = toPlayer.Length();
  if (!(distance < kPlayerStopDistance)) return false;
  // A player on the vehicle's own spot has no direction from it: it stands all the same.
  if (distance == 0.0f) return true;
  return (toPlayer * (1.0f / distance)).Dot(vehicle.GetTMLocalToWorld().GetFront()) > kPlayerStopDot;
}

bool CVehicleMotionAction::Run(float, SoldierAI*) {
  CVehicle& vehicle = m_crew.GetVehicle();
  VehicleCrewInput& input = vehicle.CrewInput();
  if (!m_crew.HasSwitch(CVehicleAI::kMayDrive)) {
    input.Stand();
    input.HoldTurret();
    return false;
  }
  // One drive leg is over; the inputs keep their values.
  if (m_crew.GetTimerController()->GetTimer(CVehicleAI::kMainGunTimer) > CVehicleAI::kMainGunInterval) return false;
  const GpsMemberController* member = m_crew.GetSquadMemberController();
  if (member == nullptr) return false;
  CVector3 objective;
  member->GetMicroObjective(objective);
  if (objective != m_moveTo) return false;
  if (StandsForPlayer()) {
    input.Stand();
    input.HoldTurret();
    return false;
  }
  const CVector3 d = m_moveTo - vehicle.GetPosition();
  float distance = d.Length();
  if (!std::isfinite(distance)) distance = INFINITY;
  const CVector3 direction = distance > 0.0f && std::isfinite(distance) ? d * (1.0f / distance) : CVector3(0.0f, 0.0f, 0.0f);
  const float error = MathFunNormalizeAngleNegativePiToPi(VehicleAim::HeadingOf(direction) -
                                                          VehicleAim::HeadingOf(vehicle.GetTMLocalToWorld().GetFront()));
  float steer = MathFunClamp(vehicle.GetSteerValue(error), -1.0f, 1.0f);
  // The dead zone is on the heading error: a point dead ahead, in whatever direction
  // the world has it, needs no steering.
  if (std::fabs(error) < kSteeringDeadZone) steer = 0.0f;
  const float accel = vehicle.GetAcceleration(error, m_crew.HasOrder(CVehicleAI::kAlternateSpeed));
  if (m_hold != 0) {
    input.turretAzimuthRate = kTurretReturn * vehicle.GetTurretAzimuth();
    input.turretElevationRate = kTurretReturn * vehicle.GetTurretElevation();
  }
  if (distance < vehicle.GetTurningRadius() && (error >= kestrel::core::kHalfPi || error <= -kestrel::core::kHalfPi)) {
    // Close by and behind: back up.
    input.steering = -steer;
    input.throttle = kReverseGain * accel;
  } else {
    input.steering = MathFunClamp(kSteeringGain * steer, -kSteeringLimit, kSteeringLimit);
    input.throttle = -accel;
  }
  return true;
}
