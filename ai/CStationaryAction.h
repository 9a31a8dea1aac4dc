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

#include "ai/AnimationAction.h"
#include "anim/IReflexObserver.h"

class SoldierAI;
class SoldierAnimationController;
namespace AI::RuntimeRig {
class IRigInstance;
class RigController;
}  // namespace AI::RuntimeRig

class CStationaryAction : public AnimationAction, public ORVO::Reflex::IReflexObserver {
 public:
  static constexpr uint32_t kType = ActionTypeCode("STAT");
  static constexpr float kDefaultBlendTime = 0.5f;

  ~CStationaryAction() override;

  // The rig (its own package when the package is 0), the protocol and the package;
  // locks a rig nobody holds for the soldier's rig controller, with a lock event.
  void SetAction(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig, uint32_t protocol, uint32_t animPackage);

  uint32_t GetType() const override { return kType; }
  uint32_t GetProtocol() const override { return m_protocol; }
  uint32_t GetAnimPackage() const override { return m_animPackage; }
  bool Run(float dt, SoldierAI* agent) override;
  // True when both the package and the protocol are known.
  bool VerifyAction() const override { return m_animPackage != 0 && m_protocol != 0; }
  bool IsBusy() const override { return m_playing != 0 || m_hold != 0; }
  void OnPlaybackCycleEnd() override { m_playing = 0; }
  // The action is owned by its queue; nothing to do when the scene destroys it.
  void Destroy() override {}

  AI::RuntimeRig::IRigInstance* GetRig() const { return m_rig; }
  void SetReleaseRigOnEnd(bool release) { m_releaseRigOnEnd = release ? 1 : 0; }
  bool GetReleaseRigOnEnd() const { return m_releaseRigOnEnd != 0; }
  // Timed mode: the action ends after the frames whatever its animation does.
  void SetDuration(float frames) {
    m_timedMode = 1;
    m_duration = frames;
  }
  void SetHold(bool hold) { m_hold = hold ? 1 : 0; }
  void SetBlendTime(float seconds) { m_blendTime = seconds; }
  // Turned to its target, the rig moves each run halfway toward the point the
  // approach distance (metres) short of the target and faces it.
  void SetTurnToTarget(bool turn, float approachDistance) {
    m_turnToTarget = turn ? 1 : 0;
    m_approachDistance = approachDistance;
  }
  float GetBlendTime() const { return m_blendTime; }
  bool IsPlaying() const { return m_playing != 0; }

  // An ending rig action's rig goes back: unlocked unless it is its holder's current
  // rig; with releaseCurrent the holder's current rig is given up too.
  static void GiveBackRig(AI::RuntimeRig::IRigInstance* rig, bool releaseCurrent);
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

  uint32_t m_animPackage = 0;
  uint32_t m_protocol = 0;
  AI::RuntimeRig::IRigInstance* m_rig = nullptr;
  uint8_t m_playing = 1;
  uint8_t m_releaseRigOnEnd = 0;
  uint8_t m_turnToTarget = 0;
  float m_approachDistance = 0.0f;
  uint8_t m_timedMode = 0;
  float m_duration = 0.0f;
  uint8_t m_hold = 0;
  float m_blendTime = kDefaultBlendTime;
  uint8_t m_anchorOnce = 1;
  bool m_started = false;
};
