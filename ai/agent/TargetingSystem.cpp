/*
 * Chooses the enemy an agent fights and holds it between decisions. Targets come in by three ways
 * that end in SetCurrentTarget: the full selection behind ComputeBestTarget, the imagined enemy of
 * ComputeBestTargetLowRes, and threats put to EvaluatePotentialInterrupt. They share clocks that
 * Update advances; the interrupt clock against the compute clock tells whether an interrupt is
 * active. Init has to come first, since the candidate tests reject everything while there is no
 * owner target. A selection ends by telling the winner's own targeting system, so a choice here
 * can give another agent its target.
 */
#include "ai/agent/TargetingSystem.h"

#include <cmath>

#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/ITactic.h"
#include "ai/agent/SoldierAI.h"
#include "ai/rigs/MMGPoint.h"
#include "ai/rigs/RigAnimationSteps.h"
#include "anim/SoldierAnimationController.h"
#include "core/CMatrix.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "objects/CSoldierObject.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/SceneNode.h"
#include "world/HavokBase.h"

namespace {

// Teams compare as 8-bit values.
bool SameTeam(TargetableObject::ETeam a, TargetableObject::ETeam b) {
  return static_cast<uint8_t>(a) == static_cast<uint8_t>(b);
}

CVector3 GroundOf(const TargetableObject& target) {
  CVector3 ground;
  target.GetGroundLocation(ground);
  return ground;
}

// A tuning value from the level's archetype: one that is no number, infinite or
// negative is replaced by the fallback, with a message.
float Mended(float value, float fallback, const char* what) {
  if (std::isfinite(value) && value >= 0.0f) return value;
  PRINT_string(PRINT_CHANNEL_ALERT, "TargetingSystem: the archetype's %s %f is no distance or time; %g is used\n", what,
               static_cast<double>(value), static_cast<double>(fallback));
  return fallback;
}

// The unit vector along v; a zero-length vector stays zero.
CVector3 UnitOrZero(const CVector3& v) {
  const float length = std::sqrt(v.LengthSquared());
  return length > 0.0f ? v * (1.0f / length) : CVector3(0.0f, 0.0f, 0.0f);
}

}  // namespace

void TargetingSystem::Init(TargetableObject::ETeam team, float range, TargetableObject* owner, SoldierAI* agent) {
  // Reset goes first because it puts the lead and memory times back to 1 s, and those values are
  // the fallbacks handed to Mended below; run later, it would wipe the archetype's times.
  Reset();
  m_pAgent = agent;
  m_team = team;
  m_fMaxRange = Mended(range, 0.0f, "targeting range");
  m_pOwnerTarget = owner;
  const AI::Archetype::Record* archetype = agent != nullptr ? agent->GetArchetype() : nullptr;
  if (archetype == nullptr) return;
  m_fLeadTime = Mended(archetype->leadTime, m_fLeadTime, "lead time");
  m_fMemoryTime = Mended(archetype->memoryTime, m_fMemoryTime, "memory time");
}

void TargetingSystem::Reset() {
  m_fTimeSinceInterrupt = kNeverSeconds;
  DropCurrentTarget();
  m_fLeadTime = 1.0f;
  m_fMemoryTime = 1.0f;
}

// The time on target is left alone: with no target held, SetCurrentTarget sees the next one as new
// and restarts it. Zeroing the unseen clock makes ComputeBestTargetLowRes wait its full 5 s again.
void TargetingSystem::DropCurrentTarget() {
  m_currentTarget = nullptr;
  m_bTargetVisible = false;
  m_bTargetWasVisible = false;
  m_fTimeSinceVisible = 0.0f;
  m_fTargetScore = 0.0f;
  m_targetRange = kRangeFar;
}

void TargetingSystem::Update(float seconds) {
  // The clocks move by the same step with or without a target, which keeps the order of the
  // compute and interrupt clocks that TargetIsInterrupt rests on.
  m_fTimeSinceVisible += seconds;
  m_fTimeOnTarget += seconds;
  m_fTimeSinceCompute += seconds;
  m_fTimeSinceInterrupt += seconds;
  if (m_fTimeSinceVisible > m_fMemoryTime) m_fTimeOnTarget = 0.0f;
}

TargetableObject* TargetingSystem::ComputeBestTarget() {
  if (m_fTimeSinceCompute < kComputeInterval) return m_currentTarget.Get();
  // A threat of 20 holds the target for 3.25 + 3.75 x 20 / 100 = 4 s, one of 100 for 7 s.
  // Returning here leaves the compute clock running, so the interrupt still counts as newer than
  // the last selection and the hold lasts its whole time.
  if (m_currentTarget.Get() != nullptr && TargetIsInterrupt() &&
      m_fTimeSinceInterrupt < kInterruptHoldBase + kInterruptHoldSpan * m_fInterruptThreat / 100.0f) {
    return m_currentTarget.Get();
  }
  ComputeBestTargetPrivate();
  return m_currentTarget.Get();
}

void TargetingSystem::ComputeBestTargetPrivate() {
  const bool interrupted = StartSelection();
  const float bonus = kCurrentTargetBonus + (interrupted ? kInterruptBonus : 0.0f);
  float best = 0.0f;
  TargetableObject* winner = FindBestVisible(false, bonus, SelectionRayId(), best);
  HoldWinner(winner, best);
  // With no winner, the current target survives until it has been unseen for more than 12 s. A
  // winner has a score above 0, so it is not dropped here.
  if (best == 0.0f && m_currentTarget.Get() != nullptr && m_fTimeSinceVisible > kForgetUnseenSeconds) {
    DropCurrentTarget();
  }
  m_fInterruptThreat = 0.0f;
}

bool TargetingSystem::StartSelection() {
  if (m_bUseFakeTarget) DropCurrentTarget();
  // Read before the compute clock is cleared. An interrupt 1 s old with a selection 3 s ago gives
  // 1 <= 3, active; against a cleared clock it would be 1 <= 0 and its bonus would be lost.
  const bool interrupted = TargetIsInterrupt();
  m_fTimeSinceCompute = 0.0f;
  m_bUseFakeTarget = false;
  return interrupted;
}

// The current target is judged first, once, with its bonus; ties keep the earlier
// candidate, and only a candidate that beats the best is looked at. A soldier at a
// mounted gun takes only what the gun can swing onto.
TargetableObject* TargetingSystem::FindBestVisible(bool versusTanks, float currentBonus, uint32_t rayId, float& best) {
  TargetableObject* winner = nullptr;
  TargetableObject* current = m_currentTarget.Get();
  const int currentIndex = TargetableObject::GetTargetIndex(current);
  const AgentView view = LookOfAgent();
  const AI::RuntimeRig::IRigInstance* gunRig = versusTanks ? nullptr : HeldMountedGunRig();
  // While this is set, CurrentView answers with the look taken above, so the candidates are judged
  // from one eye position. It points at a local variable and has to be cleared before the function
  // returns.
  m_selectionView = &view;
  const auto judge = [&](TargetableObject* candidate, bool isCurrent) {
    if (!TestTarget(candidate, true)) return;
    if (gunRig != nullptr &&
        !AI::RuntimeRig::MMGPoint::RigCanAttackPosition(gunRig, candidate->GetVisualAimLocation(m_pAgent))) {
      return;
    }
    float score =
        versusTanks ? candidate->EvaluateScoreVersusTanks(m_pOwnerTarget) : candidate->EvaluateScore(m_pOwnerTarget);
    // With a bonus of 2, a current target scoring 5 counts as 7: a rival at 7 does not displace
    // it, one at 7.5 does if it can be seen. This keeps the agent from flipping between near
    // equals.
    if (isCurrent) score += currentBonus;
    if (score > best && CanSee(candidate, rayId)) {
      best = score;
      winner = candidate;
    }
  };
  if (current != nullptr) judge(current, true);
  for (int i = 0; i < TargetableObject::GetTargetCount(); ++i) {
    if (i != currentIndex) judge(TargetableObject::GetTarget(i), false);
  }
  m_selectionView = nullptr;
  return winner;
}

// The winner learns that it has been singled out; without one the current target
// stays, unseen.
void TargetingSystem::HoldWinner(TargetableObject* winner, float score) {
  if (winner != nullptr) {
    SetCurrentTarget(winner, score, true);
    if (TargetingSystem* theirs = winner->GetTargetingSystem()) {
      // In this class kSingledOut is heeded just by a system without a target, and taking an
      // interrupt does not tell the threat in return, so two agents cannot keep alerting each
      // other.
      theirs->EvaluatePotentialInterrupt(m_pOwnerTarget, AI::kSingledOut);
    }
  } else if (m_currentTarget.Get() != nullptr) {
    m_bTargetVisible = false;
    m_targetRange = ComputeTargetRange(m_currentTarget.Get());
  }
}

TargetableObject* TargetingSystem::ComputeBestTargetLowRes() {
  if (m_fTimeSinceCompute < kComputeInterval) return m_currentTarget.Get();
  m_bUseFakeTarget = true;
  m_fTimeSinceCompute = 0.0f;
  // SetCurrentTarget zeroes the unseen clock, so the next fake enemy comes no sooner than another
  // 5 s later, placed from where the owner stands by then.
  if (m_fTimeSinceVisible > kFakeTargetAfterSeconds) {
    const TargetableObject::ETeam enemy =
        SameTeam(m_team, TargetableObject::kAllied) ? TargetableObject::kAxis : TargetableObject::kAllied;
    const GpsMemberController* member = m_pAgent != nullptr ? m_pAgent->GetSquadMemberController() : nullptr;
    // The jitter is about 5 degrees either way, some 0.48 m sideways at 5.5 m. Without a squad
    // member controller the heading is around 0, which is along +y.
    const float heading = (member != nullptr ? member->GetThreatDirection() : 0.0f) +
                          MathFunRandomReal(-kFakeTargetJitter, kFakeTargetJitter);
    // (0, d, 0) turned counter-clockwise about z by the heading.
    const CVector3 ahead(-std::sin(heading) * kFakeTargetDistance, std::cos(heading) * kFakeTargetDistance, 0.0f);
    const CVector3 point = (m_pOwnerTarget != nullptr ? GroundOf(*m_pOwnerTarget) : CVector3(0.0f, 0.0f, 0.0f)) +
                           ahead + CVector3(0.0f, 0.0f, kFakeTargetHeight);
    m_fakeTarget.Init(point, point, enemy);
    SetCurrentTarget(&m_fakeTarget, 0.0f, true);
  }
  return m_currentTarget.Get();
}

const AI::RuntimeRig::IRigInstance* TargetingSystem::HeldMountedGunRig() const {
  if (m_pAgent == nullptr) return nullptr;
  const AI::RuntimeRig::IRigInstance* rig = m_pAgent->GetRigController().GetRig();
  return rig != nullptr && rig->GetType() == AI::RuntimeRig::MMGPoint::kRigType ? rig : nullptr;
}

// A soldier's fire controller aims at the target from now on.
void TargetingSystem::SetCurrentTarget(TargetableObject* target, float score, bool visible) {
  if (m_currentTarget.Get() != target) m_fTimeOnTarget = 0.0f;
  m_currentTarget = target;
  m_fTargetScore = score;
  m_fTimeSinceVisible = 0.0f;
  m_bTargetVisible = visible;
  m_bTargetWasVisible = visible;
  m_targetRange = ComputeTargetRange(target);
  if (m_pAgent != nullptr) m_pAgent->WeaponSystem().GetFireController().ReCalcTarget();
}

void TargetingSystem::RemoveTarget(const TargetableObject* target) {
  if (IsCurrentTarget(target)) DropCurrentTarget();
}

bool TargetingSystem::CheckLineOfSight(const TargetableObject* target) {
  if (target == nullptr) return false;
  const bool visible = CanSee(target, CLSN_RAY_SIGHT);
  if (IsCurrentTarget(target)) {
    // The old visibility is moved over before it is overwritten, so a reader of both flags can
    // tell a target just lost from one still hidden.
    m_bTargetWasVisible = m_bTargetVisible;
    m_bTargetVisible = visible;
    if (visible) {
      m_fTargetScore = target->EvaluateScore(m_pOwnerTarget);
      m_fTimeSinceVisible = 0.0f;
    }
  }
  return visible;
}

int32_t TargetingSystem::ComputeTargetRange(const TargetableObject* target) const {
  if (target == nullptr || m_pOwnerTarget == nullptr) return kRangeFar;
  // At 3 m the square is 9, above 4 but within 12.25: near. At exactly 2 m it is 4, still close.
  const float squared = (GroundOf(*target) - GroundOf(*m_pOwnerTarget)).LengthSquared();
  if (squared > kNearRangeSquared) return kRangeFar;
  return squared > kCloseRangeSquared ? kRangeNear : kRangeClose;
}

uint32_t TargetingSystem::SelectionRayId() const {
  return SameTeam(m_team, TargetableObject::kAllied) ? CLSN_RAY_ALLIED_SIGHT : CLSN_RAY_SIGHT;
}

bool TargetingSystem::CanSee(const TargetableObject* target, uint32_t rayId) const {
  return !Physics::CheckVisionLineToEnvironment(CurrentView().eye, target->GetVisualAimLocation(m_pAgent),
                                                GetAgentGameObject(), nullptr, nullptr, rayId);
}

const SceneNode* TargetingSystem::GetAgentGameObject() const {
  return m_pAgent != nullptr ? m_pAgent->GetGameObject() : nullptr;
}

// A soldier sees from between his eyes and looks where they look; without eyes, from
// his owner's seen location along his body's front.
TargetingSystem::AgentView TargetingSystem::LookOfAgent() const {
  AgentView view;
  const SceneNode* node = GetAgentGameObject();
  const CSoldierObject* soldier = node != nullptr ? SceneNodeCast<CSoldierObject>(node) : nullptr;
  CMatrix look;
  const bool hasEyes = soldier != nullptr && soldier->GetLookMatrix(look);
  if (hasEyes) {
    view.eye = look.GetPos();
  } else if (m_pOwnerTarget != nullptr) {
    view.eye = m_pOwnerTarget->GetVisualAimLocation(m_pAgent);
  }
  const AI::Archetype::Record* archetype = m_pAgent != nullptr ? m_pAgent->GetArchetype() : nullptr;
  if (soldier == nullptr || archetype == nullptr) return view;
  view.hasCone = true;
  view.coneCosine = archetype->fieldOfViewCosine;
  view.front = UnitOrZero(hasEyes ? look.GetFront() : soldier->GetTMLocalToWorld().GetFront());
  return view;
}

bool TargetingSystem::TestTarget(const TargetableObject* candidate, bool useViewCone) const {
  if (candidate == nullptr || m_pOwnerTarget == nullptr) return false;
  const TargetableObject::ETeam team = candidate->GetTargetTeam();
  if (SameTeam(team, TargetableObject::kNoTeam) || SameTeam(team, m_team)) return false;
  if (!(candidate->GetHealth() > 0.0f)) return false;
  if (!DoesTargetGroupMatch(candidate)) return false;
  if ((GroundOf(*candidate) - GroundOf(*m_pOwnerTarget)).LengthSquared() > m_fMaxRange * m_fMaxRange) return false;
  return !useViewCone || InViewCone(candidate);
}

// The cone is the archetype's; an agent that is no soldier, or has no archetype, sees
// all round.
bool TargetingSystem::InViewCone(const TargetableObject* candidate) const {
  const AgentView view = CurrentView();
  if (!view.hasCone) return true;
  const CVector3 toCandidate = UnitOrZero(GroundOf(*candidate) - GroundOf(*m_pOwnerTarget));
  // Both vectors have unit length, so this compares cosines: with a coneCosine of 0.5 a candidate
  // up to 60 degrees off the front passes. One on the owner's own spot gives a dot product of 0,
  // which passes just for a cone of 180 degrees or wider.
  return view.front.Dot(toCandidate) >= view.coneCosine;
}

AI::CoverThreat TargetingSystem::GetCoverThreat() const {
  AI::CoverThreat threat;
  const TargetableObject* target = m_currentTarget.Get();
  if (target != nullptr) {
    const SceneNode* player = CScene::g_scene.GetAvatar(0);
    threat.kind = AI::CoverThreat::kTarget;
    threat.aim = target->GetVisualAimLocation(m_pAgent);
    threat.test = player != nullptr && target == SceneNodeCast<TargetableObject>(player) ? 1 : 0;
    return threat;
  }
  const GpsMemberController* member = m_pAgent != nullptr ? m_pAgent->GetSquadMemberController() : nullptr;
  if (member == nullptr) return threat;
  threat.kind = AI::CoverThreat::kHeading;
  threat.heading = member->GetThreatDirection();
  return threat;
}

// Without a squad (or its objective controller) every target matches.
bool TargetingSystem::DoesTargetGroupMatch(const TargetableObject* target) const {
  const GpsMemberController* member = m_pAgent != nullptr ? m_pAgent->GetSquadMemberController() : nullptr;
  const ISquad* squad = member != nullptr ? member->GetSquad() : nullptr;
  return squad == nullptr || squad->DoesTargetGroupMatch(target->GetGroupList());
}

bool TargetingSystem::AcceptsThreat(const TargetableObject* threat, AI::ThreatType kind) const {
  // Other kinds go through the full candidate test, without the view cone because a shot or a
  // noise can come from behind. A close enemy is judged by range class instead of the targeting
  // range.
  if (kind != AI::kCloseEnemy) return TestTarget(threat, false);
  const TargetableObject::ETeam team = threat->GetTargetTeam();
  if (SameTeam(team, TargetableObject::kNoTeam) || SameTeam(team, m_team)) return false;
  if (!(threat->GetHealth() > 0.0f) || !DoesTargetGroupMatch(threat)) return false;
  const int32_t range = ComputeTargetRange(threat);
  if (range > kRangeNear) return false;
  // The current tactic may keep near threats from interrupting, and so does an action
  // that is taking the soldier out of a rig.
  const ITactic* tactic = m_pAgent != nullptr ? m_pAgent->GetCurrentTactic() : nullptr;
  if (tactic != nullptr && !tactic->LetsNearThreatsInterrupt()) return false;
  if (m_pAgent != nullptr &&
      m_pAgent->Actions().GetProtocolFromCurrentAction() == AI::RuntimeRig::AnimationStep::kExit) {
    return false;
  }
  // A current target at least as close blocks the interrupt.
  const TargetableObject* current = m_currentTarget.Get();
  // A close threat (0) displaces a near target (1), while a near threat does not displace another
  // near one.
  return current == nullptr || ComputeTargetRange(current) > range;
}

bool TargetingSystem::TakeInterrupt(TargetableObject* threat, AI::ThreatType kind) {
  const float threatValue = m_pOwnerTarget != nullptr ? m_pOwnerTarget->EvaluateThreat(kind) : 0.0f;
  // An active interrupt of threat 5 yields to one above 6, not to 6 itself. This is tested before
  // anything is stored, so a refused threat leaves the target and the clocks unchanged.
  if (TargetIsInterrupt() && threatValue <= kInterruptMargin + m_fInterruptThreat) return false;
  const float score = m_pOwnerTarget != nullptr ? m_pOwnerTarget->EvaluateScore(threat) : 0.0f;
  if (kind == AI::kCloseEnemy && m_pAgent != nullptr) m_pAgent->InterruptAI(0);
  // At 0 the interrupt clock is not above the compute clock, so TargetIsInterrupt holds until a
  // later selection clears the compute clock.
  m_fTimeSinceInterrupt = 0.0f;
  m_fInterruptThreat = threatValue;
  SetCurrentTarget(threat, score, true);
  // SetCurrentTarget has just stored the threat as visible, so the ray comes after it and corrects
  // the flag. A threat behind cover ends up as was visible, now unseen, as if it had just been
  // lost from sight.
  const bool visible = CanSee(threat, CLSN_RAY_SIGHT);
  m_bTargetWasVisible = true;
  m_bTargetVisible = visible;
  if (visible) {
    m_fTargetScore = threat->EvaluateScore(m_pOwnerTarget);
    m_fTimeSinceVisible = 0.0f;
  }
  return true;
}

bool TargetingSystem::EvaluatePotentialInterrupt(TargetableObject* threat, AI::ThreatType kind) {
  if (threat == nullptr) return false;
  const bool onlyWithoutTarget = kind == AI::kNoiseHeard || kind == AI::kNearMiss || kind == AI::kSingledOut;
  if (onlyWithoutTarget && m_currentTarget.Get() != nullptr) return false;
  const bool alive = m_pAgent != nullptr && m_pAgent->GetHealthController().GetHealth() > 0.0f;
  // A soldier playing an ambient scene heeds nothing but the damage that kills him.
  const ITactic* tactic = m_pAgent != nullptr ? m_pAgent->GetCurrentTactic() : nullptr;
  if (tactic != nullptr && tactic->PlaysAmbientScene() && (kind != AI::kDamageTaken || alive)) return false;
  bool taken = AcceptsThreat(threat, kind) && TakeInterrupt(threat, kind);
  if (kind != AI::kDamageTaken || m_pAgent == nullptr) return taken;
  // Damage interrupts the agent unless he lives and is flinching or reloading already.
  const uint32_t protocol = m_pAgent->Actions().GetProtocolFromCurrentAction();
  const bool keepsAction =
      alive && (protocol == SoldierAnimationController::kHitReactionSubstate || protocol == WeaponController::kMountedGunReload);
  // InterruptAI stands on the left of the or so that it runs even when the threat was already
  // taken.
  if (!keepsAction) taken = m_pAgent->InterruptAI(0) || taken;
  return taken;
}
