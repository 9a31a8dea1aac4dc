#pragma once
// A soldier takes cover at a placed cover rig near his squad place, shifts sideways
// along the chain of neighbouring cover rigs, and fights from cover: he reloads,
// throws grenades, peeks, fires or aims from one of the rig's peek positions, and drops
// back behind the cover when he comes under fire. Everything the tactic knows of a
// soldier between evaluations lives on the soldier: the rig he holds, his activity
// record (the request words: this tactic's key and the last activity) and the four
// timers of tactic id 3 (0 the time since entry, 1 the fire-cycle clock, 2 a spare
// clock reset when a low-cover soldier fires over the top, 3 the hiding clock). The
// tactic object itself only keeps scratch values of the evaluation in progress, so
// one instance serves every soldier. Main thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/CoverPoint.h"
#include "ai/rigs/RigQuery.h"
#include "core/CVector3.h"
#include "core/NameCrc.h"

class TargetableObject;

class CoverPointTactic : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:CoverPointTactic";
  // The registry's keys: the plain tactic and the one that throws no grenades.
  static constexpr uint32_t kRegistryKey = NameCrc("CoverPointTactic");
  static constexpr uint32_t kNoThrowKey = 0x5DD39DD8;
  static constexpr int kNoThrowBit = 1;

  // The five places a soldier may show himself from behind a cover (rig visibility
  // flags), in the order the tactic prefers them.
  static constexpr uint32_t VIS_CROUCH_LEFT = AI::RuntimeRig::Visability::kLowLeft;
  static constexpr uint32_t VIS_CROUCH_RIGHT = AI::RuntimeRig::Visability::kLowRight;
  static constexpr uint32_t VIS_STAND_LEFT = AI::RuntimeRig::Visability::kHighLeft;
  static constexpr uint32_t VIS_STAND_RIGHT = AI::RuntimeRig::Visability::kHighRight;
  static constexpr uint32_t VIS_CROUCH_OVER = AI::RuntimeRig::Visability::kHighCentre;
  static constexpr uint32_t kAllVisibilities =
      VIS_CROUCH_LEFT | VIS_CROUCH_RIGHT | VIS_STAND_LEFT | VIS_STAND_RIGHT | VIS_CROUCH_OVER;
  static constexpr int kNumVisibilities = 5;
  // Per visibility: the peek point's offset from the rig along its up and right axes,
  // the peek animation and the weapon use context (ai/agent/WeaponController.h).
  struct Visibility {
    uint32_t flag;
    float up;
    float right;
    uint32_t peekAnimation;
    int32_t useContext;
  };
  static constexpr Visibility kVisibilities[kNumVisibilities] = {
      {VIS_CROUCH_LEFT, 0.5f, -0.7f, NameCrc("CROUCH-PEEK-LEFT"), 2},
      {VIS_CROUCH_RIGHT, 0.5f, 0.7f, NameCrc("CROUCH-PEEK-RIGHT"), 3},
      {VIS_STAND_LEFT, 1.2f, -0.7f, NameCrc("STAND-PEEK-LEFT"), 5},
      {VIS_STAND_RIGHT, 1.2f, 0.7f, NameCrc("STAND-PEEK-RIGHT"), 6},
      {VIS_CROUCH_OVER, 1.2f, 0.0f, NameCrc("CROUCH-PEEK-OVER"), 4},
  };

  // What the two action builders are asked for.
  enum SAFE_ACTION : int32_t { SAFE_COVER_POSE = 0, SAFE_MOVE_LEFT = 1, SAFE_MOVE_RIGHT = 2, SAFE_RELOAD = 3 };
  enum CONTEXT_ACTION : int32_t { CONTEXT_PEEK = 0, CONTEXT_FIRE = 1, CONTEXT_THROW = 2, CONTEXT_AIM = 3 };

  // The activities the tactic writes into the soldier's activity record.
  static constexpr uint32_t kActivityHolding = 0x35186197;
  static constexpr uint32_t kActivityReloading = 0xACD91A75;
  static constexpr uint32_t kActivityPeeking = 0x4AA97CAD;
  static constexpr uint32_t kActivityFiring = 0xD4FA241B;
  static constexpr uint32_t kActivityThrowing = 0xF5CF531F;
  static constexpr uint32_t kActivityAiming = 0x4ECBD1E3;
  static constexpr uint32_t kActivityShifting = 0x315134A6;
  static constexpr uint32_t kActivityHiding = 0xE9D18E64;

  // Animations (state ids of the cover's animation graph): the cover poses, low and
  // high; leaving a cover's pose for a cover of the other height; the sideways moves.
  static constexpr uint32_t kCrouchPose = NameCrc("CROUCH");
  static constexpr uint32_t kStandPose = NameCrc("STAND");
  static constexpr uint32_t kLeavePose = 0x7DF26487;
  static constexpr uint32_t kCrouchMoveLeft = 0xC88FFCFC;
  static constexpr uint32_t kCrouchMoveRight = 0xB6BB3CF5;
  static constexpr uint32_t kStandMoveLeft = NameCrc("STAND-MOVE-LEFT");
  static constexpr uint32_t kStandMoveRight = NameCrc("STAND-MOVE-RIGHT");
  // The core poses the cover clips hold (set by their pose opcodes).
  static constexpr uint32_t kCoverCorePoses[] = {801, 802, 803, 810};

  // The timers of tactic id 3 and their values on entering a cover.
  static constexpr int32_t kTimerTacticId = 3;
  static constexpr unsigned kTimerCount = 4;
  static constexpr unsigned kEntryTimer = 0;
  static constexpr unsigned kFireCycleTimer = 1;
  static constexpr unsigned kOverTheTopTimer = 2;
  static constexpr unsigned kHidingTimer = 3;
  static constexpr float kEntryTimerStart = 16.0f;
  static constexpr float kHidingTimerStart = 2.25f;
  // Seconds: the longest fire cycle; a low cover is fired over for the first part of
  // one; a hiding soldier stays down this long; an enemy seen this long ago is still
  // fought; one unseen this long may be peeked for.
  static constexpr float kFireCycleSeconds = 5.0f;
  static constexpr float kOverTheTopSeconds = 2.0f;
  static constexpr float kHideSeconds = 1.25f;
  static constexpr float kTargetSeenWithin = 5.0f;
  static constexpr float kPeekWhenUnseenFor = 2.0f;
  // Chances of each branch taken after the last activity, and of the general peek.
  static constexpr float kShiftThenFireChance = 0.6f;
  static constexpr float kPeekThenThrowChance = 0.3f;
  static constexpr float kReloadThenPeekChance = 0.51f;
  static constexpr float kFireThenAimChance = 0.5f;
  static constexpr float kAimThenFireChance = 0.5f;
  static constexpr float kPeekChance = 0.65f;
  static constexpr float kShiftRightChance = 0.51f;
  // Seconds of aiming when there is no good shot, and of an aiming loop.
  static constexpr float kAimMin = 0.4f;
  static constexpr float kAimMax = 0.75f;
  static constexpr int kAimingSteps = 4;
  // Rigs a shift along the cover takes in one go (a real number drawn, truncated).
  static constexpr float kShiftStepsMin = 2.0f;
  static constexpr float kShiftStepsMax = 4.0f;
  // The longest chain of neighbours a search walks: a chain that loops back on itself
  // (bad rig data) ends there.
  static constexpr int kMaxChainWalk = 64;
  // The rig query's outer radius as a multiple of the inner.
  static constexpr float kOuterRadiusFactor = 1.5f;

  // The plain tactic and the variant (an odd argument sets its no-throw flag, which
  // is never cleared); each made on first use and never freed.
  static CoverPointTactic* GetInstance();
  static CoverPointTactic* GetVariantInstance(int variant);

  bool Eval(SoldierAI* soldier) override;
  bool IsInterruptible(SoldierAI*) override { return true; }

  // Sends the soldier to the best cover round his squad place; false when there is
  // none or no way there.
  bool InitiateEntry(SoldierAI* soldier);
  // The free (or his own) useful cover rig nearest the soldier among the cover rigs
  // within radius (to 1.5 x radius) of the centre; the first found wins a tie.
  bool FindBestCoverPoint(SoldierAI* soldier, AI::CoverPoint& out, const CVector3& centre, float radius,
                          AI::RuntimeRig::RigQuery::CACHE_USE cacheUse);
  // Shifts the soldier one rig toward the nearest rig of his chain he can see the
  // target from; false when neither side has one.
  bool SearchTarget(SoldierAI* soldier, const TargetableObject* target);
  // The first rig from `rig` on, walking to side 0 (else side 1), that is free, in the
  // path network, near the squad place, useful and offers a view; null when a rig
  // fails the first four tests or the chain ends.
  AI::RuntimeRig::IRigInstance* SearchTarget(SoldierAI* soldier, const TargetableObject* target,
                                             AI::RuntimeRig::IRigInstance* rig, bool towardSideZero);
  // Fights from the soldier's cover; true when it queued actions or spent the
  // evaluation.
  bool EvalUseCover(SoldierAI* soldier, AI::CoverPoint& cover);
  // Shifts two or three rigs along the chain; false when nothing was queued.
  bool MoveInCover(SoldierAI* soldier);
  bool HasThrowWeapon(SoldierAI* soldier, const TargetableObject* target);

  // The stationary steps of being in cover; nothing for another kind.
  bool SafeAction(SoldierAI* soldier, SAFE_ACTION kind, AI::RuntimeRig::IRigInstance* from,
                  AI::RuntimeRig::IRigInstance* to);
  // The steps of showing himself from the rig's chosen visibility; nothing for another
  // kind or a rig with no visibility.
  bool ContextSensitiveAction(SoldierAI* soldier, CONTEXT_ACTION kind, AI::RuntimeRig::IRigInstance* rig,
                              const TargetableObject* target);
  bool AddAimingActions(int32_t useContext, SoldierAI* soldier, const TargetableObject* target,
                        AI::RuntimeRig::IRigInstance* rig);

  // Whether the rig (null: no) has any of the five visibility flags.
  static bool CheckVisibilityRig(const AI::RuntimeRig::IRigInstance* rig);
  // The rig's visibility flags reduced to one height and, when both sides remain, to
  // the side nearer the target (without one, a coin toss).
  static uint32_t FilterVisibilityFlags(SoldierAI* soldier, const AI::RuntimeRig::IRigInstance* rig,
                                        const TargetableObject* target);
  // The filtered flags further reduced to the top of a low cover for the first 2 s of
  // a fire cycle (fire-cycle clock below 2).
  static uint32_t OverTheTopFirst(uint32_t flags, float fireCycleSeconds);
  // The first visibility present in preference order; 0 for none.
  static uint32_t FirstVisibility(uint32_t flags);
  // The row of a visibility flag; null for none.
  static const Visibility* VisibilityOf(uint32_t flag);
  // The peek point of the visibility at the rig (world space).
  static CVector3 PeekPoint(const AI::RuntimeRig::IRigInstance& rig, const Visibility& visibility);
  void PreDetermineNextVisability(SoldierAI* soldier, const TargetableObject* target,
                                  const AI::RuntimeRig::IRigInstance* rig);
  // Hands the fire controller the peek point of the visibility at the rig (a pending
  // throw leaves from there); nothing for no rig or no such visibility.
  static void SetFireControllerVisability(SoldierAI* soldier, const AI::RuntimeRig::IRigInstance* rig,
                                          uint32_t flag);

  bool IsNoThrowVariant() const { return m_noThrowVariant; }
  bool GetInCoverState() const { return m_inCoverState; }
  uint32_t GetChosenVisibility() const { return m_chosenVisibility; }

 private:
  CoverPointTactic() : ITactic(kName) {}
  // Writes the activity into the soldier's activity record, as this tactic's.
  static void SetActivity(SoldierAI* soldier, uint32_t activity);
  // The last activity when the record is this tactic's; 0 otherwise.
  static uint32_t OwnActivity(const SoldierAI* soldier);
  static bool IsInCoverPose(SoldierAI* soldier);
  // Whether the rig lies (ground plane) within the squad's micro-objective threshold
  // of the squad place; false in no squad.
  static bool NearMicroObjective(const SoldierAI* soldier, const AI::RuntimeRig::IRigInstance& rig);
  // The tests a rig of the chain must pass to be shifted to (without the view).
  static bool IsFreeUsefulRig(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig);
  bool TryFire(SoldierAI* soldier, const TargetableObject* target, AI::RuntimeRig::IRigInstance* rig);
  bool TryPeek(SoldierAI* soldier, const TargetableObject* target, AI::RuntimeRig::IRigInstance* rig);
  // The step after the last activity; false when it queued nothing.
  bool ContinueActivity(SoldierAI* soldier, const TargetableObject* target, AI::RuntimeRig::IRigInstance* rig);
  // Clears a pending throw and what belongs to it.
  static void EndPendingThrow(SoldierAI* soldier);

  uint32_t m_chosenVisibility = 0;
  bool m_throwTried = false;
  bool m_inCoverState = false;
  bool m_noThrowVariant = false;
};
