#pragma once
// One animation of the agent's soldier at a rig: the protocol (an animation state's
// name CRC) of the rig's animation package, played on the soldier's animation
// controller with the soldier anchored on the rig. Setting it up locks the rig for the
// agent's rig controller when nobody holds it. It plays until the animation's cycle
// ends, or for a duration in timed mode, or, held, restarts after each cycle and never
// ends by itself. With a target, the soldier aims at it while his animation allows
// aiming; asked to, it turns the rig to face the target. Ending the action gives the rig back (and the agent's current rig too when
// the action releases it on its end). Frame times are in frames of 1/59.94 s. Main
// thread only.

#include <cstdint>

#include "ai/agent/RigAnimationAction.h"

class SoldierAI;
class SoldierAnimationController;
namespace AI::RuntimeRig {
class IRigInstance;
}

class CStationaryAction : public RigAnimationAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("STAT");

  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;
  bool IsBusy() const override { return m_playing != 0 || m_hold != 0; }

  // Timed mode: the action ends after the frames whatever its animation does.
  void SetDuration(float frames) {
    m_timedMode = 1;
    m_duration = frames;
  }
  void SetHold(bool hold) { m_hold = hold ? 1 : 0; }
  // The timed mode's frames; 0 when the action is not timed.
  float GetDuration() const { return m_timedMode != 0 ? m_duration : 0.0f; }
  // Turned to its target, the rig moves each run halfway toward the point the
  // approach distance (metres) short of the target and faces it.
  void SetTurnToTarget(bool turn, float approachDistance) {
    m_turnToTarget = turn ? 1 : 0;
    m_approachDistance = approachDistance;
  }

  // The anchor policy of a rig type (AnchorController::ConstraintPolicy).
  static int32_t AnchorPolicyOf(uint32_t rigType);
  // Rig types on which the soldier is anchored again every frame.
  static bool IsReanchoredEveryFrame(uint32_t rigType);

 private:
  // The rig turned to the target (when asked and there is one), the soldier anchored
  // on it again.
  void TurnRigToTarget(SoldierAnimationController* controller);
  // Plays the animation from its start: the rig becomes the agent's and the soldier
  // is anchored on it.
  void Start(SoldierAI& agent);

  uint8_t m_turnToTarget = 0;
  float m_approachDistance = 0.0f;
  uint8_t m_timedMode = 0;
  float m_duration = 0.0f;
  uint8_t m_hold = 0;
  uint8_t m_anchorOnce = 1;
};
