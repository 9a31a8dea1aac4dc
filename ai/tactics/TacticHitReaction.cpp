#include "ai/tactics/TacticHitReaction.h"

#include <memory>

#include "ai/agent/CStationaryAction.h"
#include "ai/agent/SoldierAI.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/RigController.h"
#include "anim/SoldierAnimationController.h"
#include "anim/TaskFactory.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/NameCrc.h"
#include "objects/IAgentBody.h"
#include "scene/DamageEvent.h"
#include "scene/SceneNode.h"

namespace AI {

namespace {

constexpr uint32_t kKeepPositionRigType = NameCrc("FixedFire");

IAgentBody* BodyOf(SoldierAI* agent) {
  SceneNode* node = agent != nullptr ? agent->GetGameObject() : nullptr;
  return node != nullptr ? SceneNodeCast<IAgentBody>(node) : nullptr;
}

// How the body is held on a rig of the type while the death plays.
AnchorController::ConstraintPolicy AnchorPolicy(uint32_t rigType) {
  static const uint32_t kCover = ZQ::CRC32::CalcString("Cover");
  static const uint32_t kHitReaction = ZQ::CRC32::CalcString("HitReaction");
  if (rigType == kCover) return AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION;
  if (rigType == kKeepPositionRigType) return AnchorController::CONSTRAIN_POSITION;
  if (rigType == kHitReaction) return AnchorController::CONSTRAIN_NONE;
  return AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION;
}

}  // namespace

// ---------------------------------------------------------------- death action

DeathAction::DeathAction(RuntimeRig::IRigInstance* deathRig, uint32_t animPackage, uint32_t animId,
                         const CVector3& impulsePoint, bool ragdollAllowed)
    : m_animPackage(animPackage),
      m_animId(animId),
      m_impulsePoint(impulsePoint),
      m_deathRig(deathRig),
      m_ragdollAllowed(ragdollAllowed) {}

bool DeathAction::IsRagdollActive(const IAgentBody& soldier) const {
  if (!m_ragdollAllowed) return false;
  return soldier.IsRagDollEnabled() || soldier.GetAnimationController().IsRagdollActive();
}

bool DeathAction::Run(float, SoldierAI* agent) {
  IAgentBody* soldier = BodyOf(agent);
  if (soldier == nullptr) return false;
  SoldierAnimationController& animation = soldier->GetAnimationController();
  if (!HasRun()) {
    m_playing = true;
    agent->GetRigController().ActionSetRig(m_deathRig, false);
    animation.AddTask(m_animPackage, m_animId, this, 0.0f);
    if (m_deathRig != nullptr) {
      CVector3 position;
      m_deathRig->GetPosition(position);
      animation.RequestAnchor(position, m_deathRig->GetOrientation(), AnchorPolicy(m_deathRig->GetType()), true);
    }
    // A death the soldier's animations do not hold has no cycle to end: the body
    // asks for its ragdoll at once (the request the death clip makes), and without
    // one the death is over.
    if (!ORVO::Anim::Pose::TaskFactory::ControlExists(m_animPackage, m_animId)) {
      if (m_ragdollAllowed) soldier->EnableRagDoll();
      if (!IsRagdollActive(*soldier)) m_playing = false;
    }
  }
  if (m_fallAtEnd && !m_ragdolled) soldier->EnableRagDoll();
  if (IsRagdollActive(*soldier) && !m_ragdolled) {
    m_ragdolled = true;
    soldier->EnableRagDoll();
    animation.SetRagdoll(m_impulsePoint, this, false, 0.0f, 0, 0.0f, nullptr);
  }
  return m_playing;
}

void DeathAction::OnPlaybackCycleEnd() {
  if (m_ragdollAllowed && !m_ragdolled) {
    m_fallAtEnd = true;
    return;
  }
  m_playing = false;
}

// ---------------------------------------------------------------- die action

bool DieAction::Run(float dt, SoldierAI* agent) {
  if (m_agent == nullptr) {
    m_agent = agent;
    m_agent->StartDeathFadeOut(m_fadeTime);
    m_agent->GetRigController().ActionSetRig(nullptr, false);
  }
  m_fadeTime -= dt * kSecondsPerTick;
  if (m_fadeTime > 0.0f) return true;
  m_agent->EndDeathFadeOut();
  m_agent = nullptr;
  return false;
}

// ---------------------------------------------------------------- tactic

bool TacticHitReaction::Eval(SoldierAI& agent) {
  if (agent.GetHealthController().GetHealth() <= 0.0f) return EvalDeath(agent);
  // A hit the action under way plays itself stays marked until an action that does not.
  if (!agent.GetHasBeenHit() || agent.Actions().CurrentActionCanHandleHitReactions()) return false;
  agent.SetHasBeenHit(false);
  RuntimeRig::IRigInstance* rig = agent.GetRigController().GetRigOfProtocol(RuntimeRig::Protocols::kHitReaction);
  // A rig without an animation package plays the soldier's own hit reaction, the one
  // his walk plays.
  const uint32_t rigPackage = rig != nullptr ? rig->GetAnimPackage(0) : 0;
  auto reaction = std::make_unique<CStationaryAction>();
  if (reaction == nullptr) return false;
  reaction->SetAction(&agent, rig, SoldierAnimationController::kHitReactionSubstate,
                      rigPackage != 0 ? rigPackage : SoldierAnimationController::kHitReactionState);
  // The flinch starts at once, unblended.
  reaction->SetBlendTime(0.0f);
  return agent.Actions().AddAction(std::move(reaction));
}

uint32_t TacticHitReaction::DeathAnimationId(const DamageEvent& killing) {
  // An explosion carries the blast's position: its death throws the body whatever
  // kind of damage the event names.
  if (killing.GetDamageType() == DamageEvent::kExplosion) return kExplosionDeathAnimation;
  return kDeathAnimation;
}

bool TacticHitReaction::EvalDeath(SoldierAI& agent) {
  if (!agent.GetIsDying()) agent.SetIsDying(true);
  RuntimeRig::IRigInstance* deathRig = agent.GetRigController().GetRigOfProtocol(RuntimeRig::Protocols::kDeathReaction);
  const bool ragdollAllowed = agent.GetAILOD() == 0;
  const DamageEvent& killing = agent.GetHealthController().GetLastHit();
  // Rigs carry no animation packages: the death plays from the soldier's own graph,
  // unless an interrupt stopped an action whose last pose may fall as it was: the
  // death then plays that action's animation on.
  uint32_t package = SoldierAnimationController::kSoldierGraph;
  uint32_t animation = DeathAnimationId(killing);
  if (killing.GetDamageType() != DamageEvent::kExplosion && agent.GetLastPoseCanBeRagdolled() &&
      agent.GetInterruptedActionAnimPackage() != 0 && agent.GetInterruptedActionProtocol() != 0) {
    package = agent.GetInterruptedActionAnimPackage();
    animation = agent.GetInterruptedActionProtocol();
  }
  agent.Actions().AddAction(
      std::make_unique<DeathAction>(deathRig, package, animation, killing.GetHitPosition(), ragdollAllowed));
  agent.Actions().AddAction(std::make_unique<DieAction>(kFadeOutDurationInSeconds));
  return true;
}

}  // namespace AI
