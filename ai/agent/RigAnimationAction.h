#pragma once
// The base of the actions that play one animation of the agent's soldier at a rig:
// the protocol (an animation state's name CRC) of the rig's animation package, played
// on the soldier's animation controller. Setting it up locks the rig for the agent's
// rig controller when nobody holds it; the action's end gives the rig back (and the
// agent's current rig too when the action releases it on its end). The rig is held
// weakly: a rig deleted before the action ends (its owner went first) reads as none,
// so the action's end never touches freed memory. Main thread only.

#include <cstdint>

#include "ai/agent/AnimationAction.h"
#include "ai/nav/IRigInstance.h"
#include "anim/IReflexObserver.h"
#include "scene/ISubject.h"

class SoldierAI;
class SoldierAnimationController;

class RigAnimationAction : public AnimationAction, public ORVO::Reflex::IReflexObserver {
 public:
  static constexpr float kDefaultBlendTime = 0.5f;

  ~RigAnimationAction() override;

  // The soldier, the rig (its own package when the package is 0), the protocol and
  // the package; a rig nobody holds is locked for the soldier's rig controller.
  void SetAction(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig, uint32_t protocol, uint32_t animPackage);

  uint32_t GetProtocol() const override { return m_protocol; }
  uint32_t GetAnimPackage() const override { return m_animPackage; }
  // True when both the package and the protocol are known.
  bool VerifyAction() const override { return m_animPackage != 0 && m_protocol != 0; }
  void OnPlaybackCycleEnd() override { m_playing = 0; }
  // The action is owned by its queue; nothing to do when the scene destroys it.
  void Destroy() override {}

  AI::RuntimeRig::IRigInstance* GetRig() const { return m_rig.Get(); }
  void SetReleaseRigOnEnd(bool release) { m_releaseRigOnEnd = release ? 1 : 0; }
  bool GetReleaseRigOnEnd() const { return m_releaseRigOnEnd != 0; }
  void SetBlendTime(float seconds) { m_blendTime = seconds; }
  float GetBlendTime() const { return m_blendTime; }
  bool IsPlaying() const { return m_playing != 0; }

  // An ending rig action's rig goes back: unlocked unless it is its holder's current
  // rig; with releaseCurrent the holder's current rig is given up too.
  static void GiveBackRig(AI::RuntimeRig::IRigInstance* rig, bool releaseCurrent);

 protected:
  // Plays the animation from its start: the rig becomes the agent's and the soldier's
  // animation controller plays the protocol. The controller, for anchoring the
  // soldier on the rig; null when the agent has no soldier.
  SoldierAnimationController* StartOnRig(SoldierAI& agent);
  // Anchors the soldier on the rig's placement with the policy
  // (AnchorController::ConstraintPolicy).
  static void AnchorOnRig(SoldierAnimationController& controller, const AI::RuntimeRig::IRigInstance& rig,
                          int32_t policy, bool blend);
  // True when the agent's soldier rides on another object (a truck's bed, a cart): his
  // place is then kept relative to it, and a rig riding with it moves under him, so an
  // anchor on that rig is asked again every frame; a world target held from an earlier
  // frame would leave him behind as the carrier moves on.
  static bool IsCarried(const SoldierAI& agent);

  uint32_t m_animPackage = 0;
  uint32_t m_protocol = 0;
  WeakPtr<AI::RuntimeRig::IRigInstance, SUBJECT_EVENT_DESTROYED> m_rig;
  uint8_t m_playing = 1;
  uint8_t m_releaseRigOnEnd = 0;
  float m_blendTime = kDefaultBlendTime;
  bool m_started = false;
};
