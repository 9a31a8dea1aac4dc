#pragma once
// Which aim-direction variant of the locomotion clips a walking soldier plays: the
// target's bearing relative to his heading, in sectors of a quarter turn with 5 degrees
// of hysteresis at their borders, becomes the desired direction; the requested
// direction moves one step at a time towards it through forward, and the played
// (current) direction follows each step 0.25 seconds later. Backward is never
// requested: no clip aims backwards. While the locomotion is ready to fire, an aim pose
// modifier bends the spine towards the target. The high-resolution planner owns one.
// Times are seconds. Main thread only.

#include "anim/LocomotionTypes.h"
#include "anim/PoseModifiers.h"
#include "core/CVector3.h"

namespace ORVO::Character {
class Skeleton;
}
class SoldierAnimationController;

class AimAnimController {
 public:
  static constexpr float kTransitionTime = 0.25f;
  // How far past a sector's border the bearing must go to change sector (5 degrees).
  static constexpr float kHysteresis = 0.0872665f;

  AimAnimController() = default;
  AimAnimController(const AimAnimController&) = delete;
  AimAnimController& operator=(const AimAnimController&) = delete;
  ~AimAnimController();

  // Sets the aim modifier up on the skeleton's lumbar, chest and aim joints; once.
  void Init(const ORVO::Character::Skeleton* skeleton);
  void SetHaveATarget(bool haveTarget) { m_haveTarget = haveTarget; }
  void SetTargetLocation(const CVector3& target) { m_target = target; }

  // One frame for the soldier the controller animates: desired, requested and current
  // directions, his aiming control told whether the locomotion is ready to fire, the
  // aim modifier switched and pointed.
  void ProcessAimState(float seconds, SoldierAnimationController& soldier);

  LOCOMOTION::AIM_DIRECTION GetDesiredAimDirection() const { return m_desired; }
  LOCOMOTION::AIM_DIRECTION GetRequestedAimDirection() const { return m_requested; }
  LOCOMOTION::AIM_DIRECTION GetCurrentAimDirection() const { return m_current; }
  void SetCurrentAimDirection(LOCOMOTION::AIM_DIRECTION aim) { m_current = aim; }
  // Applies to the next ProcessAimState only. Immediately: AD_FORWARD_OR_NONE turns a
  // current or requested left aim forward; any other direction becomes current and
  // requested at once.
  void ForceDesiredState(LOCOMOTION::AIM_DIRECTION aim, bool immediately);
  // 1 when no change is running, falling towards 0 through one.
  float GetTransitionRatio() const { return m_timer / kTransitionTime; }
  bool IsReadyToFire() const { return m_readyToFire; }
  void SetAimModifierActive(bool active);
  bool IsAimModifierActive() const { return m_modifierActive; }
  const CVector3& GetLocalTarget() const { return m_localTarget; }
  // Bends the pose towards the target while the modifier is on or blending out.
  void ApplyModifier(float seconds, float* pose);

  // The sector of a bearing relative to the heading (radians, in (-pi, pi]).
  static LOCOMOTION::AIM_DIRECTION Sector(float relative);
  // The desired direction for a relative bearing, given the previous desired one.
  static LOCOMOTION::AIM_DIRECTION WithHysteresis(LOCOMOTION::AIM_DIRECTION previous, float relative);

 private:
  void UpdateDesired(const CVector3& position, float heading);
  void ApplyForced();
  void StepTowardsDesired(float seconds);
  void UpdateReadiness(SoldierAnimationController& soldier, const CVector3& position, float heading);

  bool m_initialised = false;
  bool m_haveTarget = false;
  CVector3 m_target{0.0f, 0.0f, 0.0f};
  CVector3 m_localTarget{0.0f, 0.0f, 0.0f};
  LOCOMOTION::AIM_DIRECTION m_desired = LOCOMOTION::AD_NONE;
  LOCOMOTION::AIM_DIRECTION m_requested = LOCOMOTION::AD_NONE;
  LOCOMOTION::AIM_DIRECTION m_current = LOCOMOTION::AD_NONE;
  float m_timer = kTransitionTime;
  bool m_readyToFire = false;
  bool m_modifierActive = false;
  ORVO::Anim::Pose::AimModifier m_modifier;
  LOCOMOTION::AIM_DIRECTION m_forcedDirection = LOCOMOTION::AD_NONE;
  bool m_forced = false;
};
