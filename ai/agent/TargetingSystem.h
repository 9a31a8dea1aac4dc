#pragma once
// An agent's targeting system: it decides which enemy the agent fights. A full
// selection walks the level's target list (ai/agent/TargetableObject.h), keeps the candidates
// that pass its tests, scores them and keeps the best one it can see along a sight
// ray; the winner is held as the current target with its visibility, timing and range
// class, which the agent's decisions read. Outside events put threats to it
// as interrupts; an accepted interrupt holds its target against re-selection for
// 3.25 s plus up to 3.75 s more with its threat. Times are seconds. Main thread only.

#include <cstdint>

#include "ai/agent/TargetableFakeObject.h"
#include "ai/agent/TargetableObject.h"
#include "ai/rigs/CoverPoint.h"
#include "core/GameTicks.h"

class SoldierAI;

class TargetingSystem {
 public:
  // Range classes of a target by ground distance: close (up to 2 m), near (up to
  // 3.5 m) and far.
  enum ERange : int32_t { kRangeClose = 0, kRangeNear = 1, kRangeFar = 2 };
  static constexpr float kNearRangeSquared = 12.25f;
  static constexpr float kCloseRangeSquared = 4.0f;
  // Times the bookkeeping starts from and answers for a target that is not current.
  static constexpr float kNeverSeconds = 9999.0f;
  // A full computation at most once a frame.
  static constexpr float kComputeInterval = kSecondsPerTick;
  // How long an interrupt holds its target: this base plus the span scaled by its
  // threat / 100.
  static constexpr float kInterruptHoldBase = 3.25f;
  static constexpr float kInterruptHoldSpan = 3.75f;
  // A newer interrupt displaces an active one only with a threat beyond the active
  // one's plus this margin.
  static constexpr float kInterruptMargin = 1.0f;
  // Score bonuses of the current target, and again while an interrupt holds it.
  static constexpr float kCurrentTargetBonus = 2.0f;
  static constexpr float kInterruptBonus = 2.0f;
  // An unseen current target is forgotten after this long when nothing else is seen.
  static constexpr float kForgetUnseenSeconds = 12.0f;
  // Low-resolution selection: after this long unseen, a fake enemy is imagined this
  // far ahead in the squad's threat direction (within the jitter either way) and this
  // high.
  static constexpr float kFakeTargetAfterSeconds = 5.0f;
  static constexpr float kFakeTargetDistance = 5.5f;
  static constexpr float kFakeTargetJitter = 0.0872665f;
  static constexpr float kFakeTargetHeight = 1.2f;

  TargetingSystem() = default;
  virtual ~TargetingSystem() = default;
  TargetingSystem(const TargetingSystem&) = delete;
  TargetingSystem& operator=(const TargetingSystem&) = delete;

  // Reset, then the agent's team, its targeting range (metres), its own target (where
  // ranges are measured from and the observer of scores) and the agent; an agent with
  // an archetype takes its lead and memory times from it.
  void Init(TargetableObject::ETeam team, float range, TargetableObject* owner, SoldierAI* agent);
  // No target, no interrupt, lead and memory times of 1 s.
  void Reset();
  // Advances the clocks by the seconds; the time on target restarts once the target
  // has been unseen longer than the memory time.
  void Update(float seconds);
  // The current target after a full selection, unless one ran this frame or an
  // interrupt holds the target.
  TargetableObject* ComputeBestTarget();
  // For agents thought about at low resolution: an imagined enemy ahead of the squad
  // once no real one has been seen for a while.
  TargetableObject* ComputeBestTargetLowRes();

  TargetableObject* GetLastComputedTarget() const { return m_currentTarget.Get(); }
  bool IsCurrentTarget(const TargetableObject* target) const {
    return target != nullptr && m_currentTarget.Get() == target;
  }
  bool IsCurrentTargetVisible() const { return m_currentTarget.Get() != nullptr && m_bTargetVisible; }
  bool WasCurrentTargetVisible() const { return m_currentTarget.Get() != nullptr && m_bTargetWasVisible; }
  // kNeverSeconds for any target but the current one.
  float TimeSinceLastVisible(const TargetableObject* target) const {
    return IsCurrentTarget(target) ? m_fTimeSinceVisible : kNeverSeconds;
  }
  float GetTimeOnTarget() const { return m_fTimeOnTarget; }
  float GetLeadTime() const { return m_fLeadTime; }
  float GetMemoryTime() const { return m_fMemoryTime; }
  float GetTargetScore() const { return m_fTargetScore; }
  int32_t GetTargetRange() const { return m_targetRange; }
  float GetInterruptThreat() const { return m_fInterruptThreat; }
  float GetMaxRange() const { return m_fMaxRange; }
  TargetableObject::ETeam GetTeam() const { return m_team; }
  // The agent changed sides.
  void SetTeam(TargetableObject::ETeam team) { m_team = team; }
  // The agent's own target; null before Init.
  TargetableObject* GetOwnerTarget() const { return m_pOwnerTarget; }
  bool IsUsingFakeTarget() const { return m_bUseFakeTarget; }

  // Holds the target (null: none) with its score and visibility; the time on target
  // restarts for a new one.
  void SetCurrentTarget(TargetableObject* target, float score, bool visible);
  // Lets the target go when it is the current one.
  void RemoveTarget(const TargetableObject* target);
  // Whether the agent sees the target; for the current target the visibility, and
  // when seen its score and time since seen, are brought up to date.
  bool CheckLineOfSight(const TargetableObject* target);
  // The range class of the target from the agent's own position.
  int32_t ComputeTargetRange(const TargetableObject* target) const;
  // Whether an interrupt was accepted after the last full computation.
  bool TargetIsInterrupt() const { return m_fTimeSinceInterrupt <= m_fTimeSinceCompute; }

  // Where the threat a cover rig must protect the agent from comes from: where he sees
  // his current target, else his squad's threat heading; none in no squad
  // (ai/rigs/CoverPoint.h).
  AI::CoverThreat GetCoverThreat() const;
  // Whether the target's groups are ones the agent's squad may fight.
  virtual bool DoesTargetGroupMatch(const TargetableObject* target) const;
  // Puts the threat of the kind to the system; true when it took the threat as its
  // target or the agent was interrupted. Damage interrupts the agent unless he lives
  // and his action under way is a hit reaction or a reload; a soldier playing an
  // ambient scene heeds only the damage that kills him.
  virtual bool EvaluatePotentialInterrupt(TargetableObject* threat, AI::ThreatType kind);
  // Whether the candidate may be targeted at all (an enemy, alive, of a matching group,
  // in range and, when asked, in the agent's field of view).
  virtual bool TestTarget(const TargetableObject* candidate, bool useViewCone) const;

 protected:
  virtual void ComputeBestTargetPrivate();
  // The start of a full selection: a fake target is let go, the clock restarts;
  // whether an interrupt was active before.
  bool StartSelection();
  // The best-scoring visible candidate that passes the tests (by the tank crews' score
  // when asked), the current target first with its bonus; null for none, with best
  // left as it was.
  TargetableObject* FindBestVisible(bool versusTanks, float currentBonus, uint32_t rayId, float& best);
  // Holds the winner, or marks the current target unseen when there is none.
  void HoldWinner(TargetableObject* winner, float score);
  // The sight ray's filter for the agent's side.
  uint32_t SelectionRayId() const;
  // Whether the sight line from the agent's eye to the target is clear.
  bool CanSee(const TargetableObject* target, uint32_t rayId) const;
  // The agent's eye (the owner's seen location for an agent without a body) and, for a
  // soldier with an archetype, his facing on the ground and the cosine of half his
  // field of view.
  struct AgentView {
    CVector3 eye{0.0f, 0.0f, 0.0f};
    CVector3 front{0.0f, 0.0f, 0.0f};
    bool hasCone = false;
    float coneCosine = 0.0f;
  };
  // Read from the agent's body; a full selection reads it once for all candidates.
  AgentView LookOfAgent() const;
  AgentView CurrentView() const { return m_selectionView != nullptr ? *m_selectionView : LookOfAgent(); }
  // The scene node sight rays pass through: the agent's own body.
  virtual const SceneNode* GetAgentGameObject() const;
  // Lets the current target go.
  void DropCurrentTarget();
  // Takes an accepted threat as an interrupt unless an active one outweighs it.
  bool TakeInterrupt(TargetableObject* threat, AI::ThreatType kind);
  bool AcceptsThreat(const TargetableObject* threat, AI::ThreatType kind) const;
  bool InViewCone(const TargetableObject* candidate) const;
  // The mounted gun's rig the agent holds; null when he holds none.
  const AI::RuntimeRig::IRigInstance* HeldMountedGunRig() const;

  TargetableObject* m_pOwnerTarget = nullptr;
  SoldierAI* m_pAgent = nullptr;
  WeakPtr<TargetableObject, SUBJECT_EVENT_DESTROYED> m_currentTarget;
  bool m_bTargetVisible = false;
  bool m_bTargetWasVisible = false;
  float m_fTimeSinceVisible = 0.0f;
  float m_fTimeOnTarget = 0.0f;
  float m_fTargetScore = 0.0f;
  int32_t m_targetRange = kRangeFar;
  TargetableFakeObject m_fakeTarget;
  TargetableObject::ETeam m_team = static_cast<TargetableObject::ETeam>(-1);
  float m_fMaxRange = 0.0f;
  float m_fTimeSinceInterrupt = kNeverSeconds;
  float m_fTimeSinceCompute = kComputeInterval;
  float m_fLeadTime = 1.0f;
  float m_fMemoryTime = 1.0f;
  float m_fInterruptThreat = 0.0f;
  bool m_bUseFakeTarget = false;
  // The agent's view while a full selection runs; null otherwise.
  const AgentView* m_selectionView = nullptr;
};
