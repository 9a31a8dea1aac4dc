#pragma once
// The tactic an agent consults for being hit and for dying. A hit agent whose action
// under way does not play hits itself flinches at its hit-reaction rig. Once its health
// has run out it queues the death animation, at the agent's death rig when it holds
// one (a ragdoll takes over when the body may fall freely), and then the timed
// fade-out that removes the body. The death is one-way and the tactic keeps no
// per-agent state; nothing of it is kept in checkpoints. Main thread only.

#include <cstdint>

#include "ai/agent/AIActionList.h"
#include "anim/IReflexObserver.h"
#include "core/CVector3.h"

class IAgentBody;
class DamageEvent;
class SoldierAI;
namespace AI::RuntimeRig {
class IRigInstance;
}

namespace AI {

// The death animation, played at the death rig when there is one; when the soldier's
// ragdoll is requested (and the agent was at full AI detail when it died) the body
// becomes a ragdoll, whose end ends the action as the animation's cycle end would.
class DeathAction : public AIAction, public ORVO::Reflex::IReflexObserver {
 public:
  static constexpr uint32_t kType = ActionTypeCode("VDAT");
  // The rig is not owned and may be null (the agent has no death rig).
  DeathAction(RuntimeRig::IRigInstance* deathRig, uint32_t animPackage, uint32_t animId, const CVector3& impulsePoint,
              bool ragdollAllowed);

  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;
  // The end of the death animation, or of the ragdoll it became. An animation that
  // ends without having asked for the ragdoll (a clip played without an animation
  // graph carries no ragdoll opcode) asks for it at its end when the death allows
  // one; the next run starts it.
  void OnPlaybackCycleEnd() override;
  void Destroy() override {}

  // Whether the body runs or asks for its ragdoll, for an action that allows one.
  bool IsRagdollActive(const IAgentBody& soldier) const;
  bool IsPlaying() const { return m_playing; }
  bool IsRagdolled() const { return m_ragdolled; }
  uint32_t GetAnimPackage() const { return m_animPackage; }
  uint32_t GetAnimId() const { return m_animId; }
  const CVector3& GetImpulsePoint() const { return m_impulsePoint; }
  bool IsRagdollAllowed() const { return m_ragdollAllowed; }

 private:
  bool m_playing = false;
  bool m_ragdolled = false;
  bool m_fallAtEnd = false;  // the animation ended: the ragdoll is asked for
  uint32_t m_animPackage;
  uint32_t m_animId;
  CVector3 m_impulsePoint;
  RuntimeRig::IRigInstance* m_deathRig;
  bool m_ragdollAllowed;
};

// The fade-out of the dead body: starts the agent's death fade on its first run and
// ends it (the body is removed) once the fade time has run out.
class DieAction : public AIAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("NDIE");
  explicit DieAction(float fadeTime) : m_fadeTime(fadeTime) {}

  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;
  // Seconds of the fade left.
  float GetFadeTime() const { return m_fadeTime; }

 private:
  float m_fadeTime;
  SoldierAI* m_agent = nullptr;  // not owned; set by the first run, cleared at the end
};

class TacticHitReaction {
 public:
  // Seconds the dead body takes to fade out.
  static constexpr float kFadeOutDurationInSeconds = 2.0f;
  // Death animation ids: the CRC-32 of the substates "death" and "death-explosion" of
  // the soldier's animation graph.
  static constexpr uint32_t kDeathAnimation = 0xE747D52E;
  static constexpr uint32_t kExplosionDeathAnimation = 0x24ECF1DC;

  // True when the agent's health has run out (0 included): its death is queued. True
  // too when it was hit and the action under way does not play hit reactions itself:
  // the hit mark is cleared and the hit reaction (the rig protocol key of hit
  // reactions) queued at the agent's hit-reaction rig.
  static bool Eval(SoldierAI& agent);
  // Queues the death; always true.
  static bool EvalDeath(SoldierAI& agent);
  // The death animation a killing hit calls for: an explosion's whatever its kind,
  // else the plain one.
  static uint32_t DeathAnimationId(const DamageEvent& killing);
};

}  // namespace AI
