/*
 * Walks a soldier to a cover near his squad's micro objective and fights from there. Eval sends
 * one without a cover to InitiateEntry and one in a cover pose to EvalUseCover; one on a cover but
 * out of pose may use it, step along it or look for another. EvalUseCover chooses what to do, and
 * SafeAction and ContextSensitiveAction queue it. His last activity is kept in his request words
 * and his timers. m_inCoverState and m_throwTried are scratch shared by the soldiers of an
 * instance, set during an evaluation before they are read.
 */
#include "ai/tactics/CoverPointTactic.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <new>

#include "ai/agent/CStationaryAction.h"
#include "ai/agent/FireController.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "ai/agent/TargetingSystem.h"
#include "ai/agent/TimerController.h"
#include "ai/agent/WeaponController.h"
#include "ai/rigs/RigController.h"
#include "ai/tactics/CheckVisibilityTargetAction.h"
#include "ai/tactics/CombatTactic.h"
#include "ai/tactics/TacticMovement.h"
#include "ai/tactics/TacticRigSearch.h"
#include "anim/Choreographer.h"
#include "core/CMatrix.h"
#include "core/CQuaternion.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "objects/CSoldierObject.h"
#include "objects/EncounterManager.h"

using AI::RuntimeRig::IRigInstance;

namespace {

// SetActivity writes this key into the soldier's request words and OwnActivity compares against
// it, so a changed hash stops the build here.
static_assert(CoverPointTactic::kRegistryKey == 0x68CD9E10u);
// The cover search selects rigs by this type; a changed hash would no longer match rigs that carry
// the present value.
static_assert(AI::RuntimeRig::RigController::kCoverRigType == 0x4CC9A9C1u);

// The two instances live in static storage, built on first use and never destroyed:
// they outlive every level and every reset of the memory the levels use.
alignas(CoverPointTactic) unsigned char s_plainStorage[sizeof(CoverPointTactic)];
alignas(CoverPointTactic) unsigned char s_variantStorage[sizeof(CoverPointTactic)];
CoverPointTactic* s_plain = nullptr;
CoverPointTactic* s_variant = nullptr;

// Both heights of one side, so FilterVisibilityFlags can keep or drop a whole side at once.
constexpr uint32_t kLeftFlags = CoverPointTactic::VIS_CROUCH_LEFT | CoverPointTactic::VIS_STAND_LEFT;
constexpr uint32_t kRightFlags = CoverPointTactic::VIS_CROUCH_RIGHT | CoverPointTactic::VIS_STAND_RIGHT;
// What stays usable at a cover that can be fired over: the standing flags are left out.
constexpr uint32_t kLowFlags =
    CoverPointTactic::VIS_CROUCH_OVER | CoverPointTactic::VIS_CROUCH_LEFT | CoverPointTactic::VIS_CROUCH_RIGHT;

// The chance constants are compared with this draw: a chance of 0.25 passes about one time in
// four.
float Draw() { return MathFunRandomReal(0.0f, 1.0f); }

CVector3 RigPosition(const IRigInstance& rig) {
  CVector3 position;
  rig.GetPosition(position);
  return position;
}

// Seen within the last 5 s, or visible at the last targeting pass.
bool RecentlySeen(SoldierAI* soldier, const TargetableObject* target) {
  // The second test can hold even for a null target, so the callers test the target for null
  // themselves.
  return CombatTactic::SeenWithin(soldier, target, CoverPointTactic::kTargetSeenWithin) ||
         soldier->Targeting().WasCurrentTargetVisible();
}

AI::TimerController& Timers(SoldierAI* soldier) { return *soldier->GetTimerController(); }

// A stationary step playing the animation at the rig, said without a voice call.
bool QueueStep(SoldierAI* soldier, IRigInstance* rig, uint32_t animation) {
  return TacticMovement::AddStationaryAction(soldier, rig, animation, nullptr, WeaponController::kNoVoiceCall) !=
         nullptr;
}

}  // namespace

CoverPointTactic* CoverPointTactic::GetInstance() {
  if (s_plain == nullptr) s_plain = new (s_plainStorage) CoverPointTactic();
  return s_plain;
}

// Any variant number gets this one object, apart from the plain one, so the no-throw flag set here
// leaves soldiers using GetInstance free to throw.
CoverPointTactic* CoverPointTactic::GetVariantInstance(int variant) {
  if (s_variant == nullptr) s_variant = new (s_variantStorage) CoverPointTactic();
  if ((variant & kNoThrowBit) != 0) s_variant->m_noThrowVariant = true;
  return s_variant;
}

// --- The soldier's record ----------------------------------------------------------

void CoverPointTactic::SetActivity(SoldierAI* soldier, uint32_t activity) {
  // The key in word 0 marks whose activity word 1 holds.
  soldier->SetRequestWord(0, kRegistryKey);
  soldier->SetRequestWord(1, activity);
  soldier->SetRequestByte(0);
}

// Words written under another key read as 0, no activity, so EvalUseCover skips ContinueActivity
// and takes its general order.
uint32_t CoverPointTactic::OwnActivity(const SoldierAI* soldier) {
  return soldier->GetRequestWord(0) == kRegistryKey ? soldier->GetRequestWord(1) : 0;
}

// A missing body, or one of another type, counts as out of pose, so Eval then weighs whether the
// cover is worth keeping.
bool CoverPointTactic::IsInCoverPose(SoldierAI* soldier) {
  CSoldierObject* body = SceneNodeCast<CSoldierObject>(soldier->GetGameObject());
  if (body == nullptr) return false;
  const uint32_t pose = body->GetChoreographer().GetCorePose();
  for (uint32_t cover : kCoverCorePoses) {
    if (pose == cover) return true;
  }
  return false;
}

bool CoverPointTactic::NearMicroObjective(const SoldierAI* soldier, const IRigInstance& rig) {
  const GpsMemberController* member = soldier->GetSquadMemberController();
  // Without a squad place no rig counts as near. IsFreeUsefulRig asks this too, so such a soldier
  // does not shift along the cover either.
  if (member == nullptr) return false;
  CVector3 objective;
  member->GetMicroObjective(objective);
  return RigPosition(rig).DistanceSquaredXY(objective) <=
         member->GetPropertySquared(GpsMemberController::kMicroObjectiveThreshold);
}

// --- Evaluation ----------------------------------------------------------------------

bool CoverPointTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  IRigInstance* rig = soldier->GetRigController().GetRig();
  if (rig == nullptr || (rig->GetFlags() & AI::RuntimeRig::Protocols::kCoverPoint) == 0) {
    return InitiateEntry(soldier);
  }
  AI::CoverPoint cover;
  cover.Init(rig);
  // Kept in a member because MoveInCover, called from within EvalUseCover, refuses to shift while
  // the pose is on.
  m_inCoverState = IsInCoverPose(soldier);
  if (m_inCoverState) return EvalUseCover(soldier, cover);
  // Out of pose, the cover has to earn its place: it must protect against the present threat and,
  // besides, the clip must be low or the objective near. With enough rounds and the objective far
  // off, he moves on even from a useful cover.
  const bool stays =
      cover.IsUseful(soldier->Targeting().GetCoverThreat()) &&
      (soldier->WeaponSystem().WeaponQuery(WeaponController::kClipLow) || NearMicroObjective(soldier, *rig));
  if (stays) return EvalUseCover(soldier, cover);
  // A step along this cover is tried before a walk to a new one. It goes by the last computed
  // target, as none has been chosen in this evaluation yet.
  if (SearchTarget(soldier, soldier->Targeting().GetLastComputedTarget())) return true;
  return InitiateEntry(soldier);
}

bool CoverPointTactic::InitiateEntry(SoldierAI* soldier) {
  GpsMemberController* member = soldier->GetSquadMemberController();
  if (member == nullptr) return false;  // no squad place: nowhere to take cover near
  CVector3 objective;
  member->GetMicroObjective(objective);
  AI::CoverPoint found;
  // This search and the walk below can both fail, and each returns before the covering fire is
  // requested or a timer is touched.
  if (!FindBestCoverPoint(soldier, found, objective, member->GetProperty(GpsMemberController::kMicroObjectiveThreshold),
                          AI::RuntimeRig::RigQuery::kMayUseCache)) {
    return false;
  }
  IRigInstance* rig = found.GetRig();
  // A rig held already can only be this soldier's own: he lets it go to walk into it.
  if (rig->GetLockedBy() != nullptr) soldier->GetRigController().ActionSetRig(nullptr, false);
  if (!TacticMovement::MoveToRig(soldier, rig, TacticMovement::GetMaxTravelSpeed(soldier), false,
                                 member->GetProperty(GpsMemberController::kProperty2), FLT_MAX, false, nullptr)) {
    return false;
  }
  if (CSoldierObject* body = SceneNodeCast<CSoldierObject>(soldier->GetGameObject())) {
    AI::EncounterManager::RequestCoveringFire(body);
  }
  // Set once the walk has been granted, so he reaches the cover with a new fire cycle and the
  // timers at known values.
  AI::TimerController& timers = Timers(soldier);
  timers.TrackTimers(kTimerTacticId, kTimerCount);
  timers.SetTimer(kEntryTimer, kEntryTimerStart);
  timers.SetTimer(kFireCycleTimer, 0.0f);
  timers.SetTimer(kOverTheTopTimer, 0.0f);
  timers.SetTimer(kHidingTimer, kHidingTimerStart);
  return true;
}

// Takes the useful cover nearest to the soldier, not to the centre: one 4 from him beats one 6
// from him that lies right on the centre. At equal distances the first found stays. On false, out
// is left as it was.
bool CoverPointTactic::FindBestCoverPoint(SoldierAI* soldier, AI::CoverPoint& out, const CVector3& centre, float radius,
                                          AI::RuntimeRig::RigQuery::CACHE_USE cacheUse) {
  AI::RuntimeRig::RigQuery query;
  if (AI::RuntimeRig::QueryRigsAround(query, centre, radius, kOuterRadiusFactor * radius,
                                      AI::RuntimeRig::RigController::kCoverRigType, cacheUse) == 0) {
    return false;
  }
  const CVector3 here = soldier->GetPosition();
  IRigInstance* best = nullptr;
  float bestDistance = FLT_MAX;
  uint32_t cursor = 0;
  // A query that may use the cache asks for rigs of any type: the walk picks the covers.
  constexpr uint32_t kCover = AI::RuntimeRig::RigController::kCoverRigType;
  while (IRigInstance* rig = query.GetRigOfType(&cursor, kCover, false, 0, true)) {
    const AI::RuntimeRig::RigController* holder = rig->GetLockedBy();
    // A cover he holds himself stays in the running, so the search may return the one he is on.
    // IsFreeUsefulRig is stricter and refuses a rig with any holder.
    if (holder != nullptr && holder != &soldier->GetRigController()) continue;
    AI::CoverPoint candidate;
    candidate.Init(rig);
    if (!candidate.IsUseful(soldier->Targeting().GetCoverThreat())) continue;
    const float distance = RigPosition(*rig).DistanceSquaredXY(here);
    if (distance < bestDistance) {
      best = rig;
      bestDistance = distance;
    }
  }
  if (best == nullptr) return false;
  out.Init(best);
  return true;
}

// --- Shifting along the cover ----------------------------------------------------------

bool CoverPointTactic::IsFreeUsefulRig(SoldierAI* soldier, IRigInstance* rig) {
  if (rig == nullptr || rig->GetLockedBy() != nullptr) return false;
  if ((rig->GetFlags() & AI::RuntimeRig::RigFlags::kRegistered) == 0) return false;
  if (!NearMicroObjective(soldier, *rig)) return false;
  AI::CoverPoint cover;
  cover.Init(rig);
  return cover.IsUseful(soldier->Targeting().GetCoverThreat());
}

// Looks along one side for the first rig that offers a visibility. A useful rig without one is
// stepped over, but one that is held, too far from the objective or useless ends the walk. With A
// useful but blind and B behind it offering a visibility, the result is B; with A held, it is
// nullptr.
IRigInstance* CoverPointTactic::SearchTarget(SoldierAI* soldier, const TargetableObject*, IRigInstance* rig,
                                             bool towardSideZero) {
  const IRigInstance::Neighbor side = towardSideZero ? IRigInstance::kLeftNeighbor : IRigInstance::kRightNeighbor;
  // The limit ends the walk even if the neighbour links run in a circle.
  for (int walked = 0; walked < kMaxChainWalk && rig != nullptr; ++walked) {
    if (!IsFreeUsefulRig(soldier, rig)) return nullptr;
    if (CheckVisibilityRig(rig)) return rig;
    rig = rig->GetNeighbor(side);
  }
  return nullptr;
}

bool CoverPointTactic::SearchTarget(SoldierAI* soldier, const TargetableObject* target) {
  AI::TimerController& timers = Timers(soldier);
  timers.SetTimer(kEntryTimer, 0.0f);
  IRigInstance* current = soldier->GetRigController().GetRig();
  if (current == nullptr) return false;
  IRigInstance* left = SearchTarget(soldier, target, current->GetNeighbor(IRigInstance::kLeftNeighbor), true);
  IRigInstance* right = SearchTarget(soldier, target, current->GetNeighbor(IRigInstance::kRightNeighbor), false);
  if (left == nullptr && right == nullptr) return false;
  if (left != nullptr && right != nullptr) {
    CVector3 reference;
    if (target != nullptr) {
      reference = target->GetVisualAimLocation(soldier);
    } else {
      // Ten ahead along the squad's threat direction (0 facing +y).
      const GpsMemberController* member = soldier->GetSquadMemberController();
      const float heading = member != nullptr ? member->GetThreatDirection() : 0.0f;
      // Heading 0 gives (0, 10) and a quarter turn to the left gives (-10, 0), the same convention
      // as HeadingOf. Without a squad place the heading falls back to 0.
      reference = soldier->GetPosition() + CVector3(-10.0f * std::sin(heading), 10.0f * std::cos(heading), 0.0f);
    }
    // The side whose rig lies nearer the reference wins. On a tie the strict comparison leaves
    // both set, and the code below goes right.
    if (RigPosition(*left).DistanceSquaredXY(reference) < RigPosition(*right).DistanceSquaredXY(reference)) {
      right = nullptr;
    }
  }
  if (right != nullptr) {
    // The rig found gives just the direction. The step itself goes to the adjoining rig, which the
    // walk has already found free and useful, and a later evaluation decides about going further.
    SafeAction(soldier, SAFE_MOVE_RIGHT, current, current->GetNeighbor(IRigInstance::kRightNeighbor));
  } else {
    SafeAction(soldier, SAFE_MOVE_LEFT, current, current->GetNeighbor(IRigInstance::kLeftNeighbor));
  }
  timers.SetTimer(kFireCycleTimer, 0.0f);
  return true;
}

bool CoverPointTactic::MoveInCover(SoldierAI* soldier) {
  IRigInstance* current = soldier->GetRigController().GetRig();
  // In a cover pose he does not shift, so the reloading and hiding cases that end in this call
  // then fall back to the general order.
  if (m_inCoverState || current == nullptr) return false;
  IRigInstance* leftRig = current->GetNeighbor(IRigInstance::kLeftNeighbor);
  IRigInstance* rightRig = current->GetNeighbor(IRigInstance::kRightNeighbor);
  if (leftRig == nullptr && rightRig == nullptr) return false;
  bool toRight = rightRig != nullptr;
  // The draw is needed with neighbours on both sides; with one side he takes that one.
  if (leftRig != nullptr && rightRig != nullptr) toRight = Draw() < kShiftRightChance;
  const IRigInstance::Neighbor side = toRight ? IRigInstance::kRightNeighbor : IRigInstance::kLeftNeighbor;
  // The cast truncates: a draw of 2.9 makes 2 steps.
  const int steps = static_cast<int>(MathFunRandomReal(kShiftStepsMin, kShiftStepsMax));
  IRigInstance* previous = current;
  int queued = 0;
  for (int step = 0; step < steps; ++step) {
    // Each step starts at the rig where the one before it ends. The first unsuitable neighbour
    // stops the chain and the steps queued so far stand, so a wish for 3 may give 1.
    IRigInstance* next = previous->GetNeighbor(side);
    if (!IsFreeUsefulRig(soldier, next) || !CheckVisibilityRig(next)) break;
    SafeAction(soldier, toRight ? SAFE_MOVE_RIGHT : SAFE_MOVE_LEFT, previous, next);
    previous = next;
    ++queued;
  }
  if (queued == 0) return false;
  // The move kinds of SafeAction record no activity, so it is set here once for the whole shift.
  SetActivity(soldier, kActivityShifting);
  return true;
}

// --- Fighting from cover -------------------------------------------------------------

bool CoverPointTactic::EvalUseCover(SoldierAI* soldier, AI::CoverPoint& cover) {
  IRigInstance* rig = cover.GetRig();
  AI::TimerController& timers = Timers(soldier);
  WeaponController& weapons = soldier->WeaponSystem();
  // A low clip comes before everything else, even the choice of a target, and the reload starts a
  // new fire cycle.
  if (weapons.WeaponQuery(WeaponController::kClipLow)) {
    SafeAction(soldier, SAFE_RELOAD, rig, nullptr);
    timers.SetTimer(kFireCycleTimer, 0.0f);
    return true;
  }
  const TargetableObject* target = soldier->Targeting().ComputeBestTarget();
  // HasThrowWeapon can be reached three times below: for a pending throw, through ContinueActivity
  // and in the general order. The flag allows one real try in an evaluation.
  m_throwTried = false;
  // A throw started earlier is tried again (at the other distance) first.
  if (weapons.GetFireController().IsTossPending() && HasThrowWeapon(soldier, target)) return true;
  if (target != nullptr) {
    // Has to come before the new throws below, whose arc starts at the peek point stored here. A
    // pending throw, tried above, still uses the point stored earlier, so its direct arc does not
    // start from a newly chosen one.
    PreDetermineNextVisability(soldier, target, rig);
  }
  if (OwnActivity(soldier) != 0 && ContinueActivity(soldier, target, rig)) return true;
  // The general order.
  if (soldier->GetIsUnderFire()) {
    // The flag is used up even if he does not go into hiding: being shot at while he hides, or
    // before he has an activity, does not carry over.
    soldier->SetIsUnderFire(false);
    const uint32_t activity = OwnActivity(soldier);
    if (activity != 0 && activity != kActivityHiding) {
      timers.SetTimer(kHidingTimer, 0.0f);
      // SafeAction records the holding activity for this pose, so the hiding one has to be written
      // after it or it would be lost.
      SafeAction(soldier, SAFE_COVER_POSE, rig, nullptr);
      SetActivity(soldier, kActivityHiding);
      return true;
    }
  }
  if (HasThrowWeapon(soldier, target)) return true;
  if (TryFire(soldier, target, rig)) return true;
  // A soldier with no target has seen none for ever: he peeks for one.
  if (Draw() <= kPeekChance && soldier->Targeting().TimeSinceLastVisible(target) > kPeekWhenUnseenFor &&
      TryPeek(soldier, target, rig)) {
    return true;
  }
  // The fallback when nothing else was queued. No path through this method returns false, so a
  // soldier using his cover spends the evaluation here.
  SafeAction(soldier, SAFE_COVER_POSE, rig, nullptr);
  return true;
}

// Picks a follow-up to his last activity. False means that the draw was lost or the step refused;
// EvalUseCover then goes on with its general order, where the same kind of step may be tried
// again.
bool CoverPointTactic::ContinueActivity(SoldierAI* soldier, const TargetableObject* target, IRigInstance* rig) {
  switch (OwnActivity(soldier)) {
    case kActivityShifting:
      // One draw picks between firing and peeking, and if the one picked fails the other is not
      // tried here.
      return Draw() < kShiftThenFireChance ? TryFire(soldier, target, rig) : TryPeek(soldier, target, rig);
    case kActivityPeeking:
      // The draw stands first, so losing it leaves the state of the throw untouched.
      return Draw() < kPeekThenThrowChance && HasThrowWeapon(soldier, target);
    case kActivityReloading:
      return Draw() < kReloadThenPeekChance ? TryPeek(soldier, target, rig) : MoveInCover(soldier);
    case kActivityThrowing:
      return TryFire(soldier, target, rig);
    case kActivityHiding:
      // Until the time is up he renews the pose and then the hiding mark, which SafeAction has
      // just overwritten. The hiding timer is not reset here, so the stay is not prolonged.
      if (Timers(soldier).GetTimer(kHidingTimer) < kHideSeconds) {
        SafeAction(soldier, SAFE_COVER_POSE, rig, nullptr);
        SetActivity(soldier, kActivityHiding);
        return true;
      }
      return MoveInCover(soldier);
    case kActivityFiring:
      return Draw() < kFireThenAimChance && target != nullptr && CheckVisibilityRig(rig) &&
             RecentlySeen(soldier, target) && ContextSensitiveAction(soldier, CONTEXT_AIM, rig, target);
    case kActivityAiming:
      return Draw() < kAimThenFireChance && TryFire(soldier, target, rig);
    default:
      return false;
  }
}

// The action stands last in the chain, so nothing is queued unless the other tests pass. A failure
// of any kind, not just a cycle that has run out, zeroes the cycle timer, so a later attempt, even
// in the same evaluation, counts from zero.
bool CoverPointTactic::TryFire(SoldierAI* soldier, const TargetableObject* target, IRigInstance* rig) {
  TargetingSystem& targeting = soldier->Targeting();
  const bool fires = target != nullptr && soldier->WeaponSystem().WeaponQuery(WeaponController::kHasBullets) &&
                     RecentlySeen(soldier, target) &&
                     Timers(soldier).GetTimer(kFireCycleTimer) < kFireCycleSeconds && CheckVisibilityRig(rig) &&
                     (targeting.IsCurrentTargetVisible() || targeting.WasCurrentTargetVisible()) &&
                     ContextSensitiveAction(soldier, CONTEXT_FIRE, rig, target);
  // The cycle ends: the next attempt starts a new one.
  if (!fires) Timers(soldier).SetTimer(kFireCycleTimer, 0.0f);
  return fires;
}

bool CoverPointTactic::TryPeek(SoldierAI* soldier, const TargetableObject* target, IRigInstance* rig) {
  return CheckVisibilityRig(rig) && ContextSensitiveAction(soldier, CONTEXT_PEEK, rig, target);
}

// CombatTactic's throw does not touch the from-cover flag, so one left set here would carry over
// into a throw in the open.
void CoverPointTactic::EndPendingThrow(SoldierAI* soldier) {
  FireController& fire = soldier->WeaponSystem().GetFireController();
  fire.SetTossPending(false);
  fire.SetThrowFromCover(false);
  fire.SetThrowDistance(AI::Weapon::kBounceThrow);
}

bool CoverPointTactic::HasThrowWeapon(SoldierAI* soldier, const TargetableObject* target) {
  IRigInstance* rig = soldier->GetRigController().GetRig();
  WeaponController& weapons = soldier->WeaponSystem();
  if (m_throwTried || target == nullptr || m_noThrowVariant) return false;
  // Unlike the throw in the open, a grenade that would merely be ready within the reload time does
  // not count here.
  if (!weapons.WeaponQuery(WeaponController::kThrowDue)) return false;
  if (!CombatTactic::SeenWithin(soldier, target, kTargetSeenWithin) || !CheckVisibilityRig(rig)) return false;
  FireController& fire = weapons.GetFireController();
  if (!fire.IsTossPending()) {
    // The grenade before is still on its way out of the hand.
    if (fire.IsFiring() && fire.GetWeaponSlot() == CSoldierObject::kGrenade) return false;
    fire.SetTossPending(true);
    fire.SetThrowDistance(AI::Weapon::kBounceThrow);
    // From cover the arc starts at the chosen peek point.
    fire.SetThrowFromCover(true);
  }
  if (fire.AttemptGrenadeToss()) {
    ContextSensitiveAction(soldier, CONTEXT_THROW, rig, target);
    // Zeroed after the throw is built, because ContextSensitiveAction reads this timer to choose
    // the visibility he throws from.
    Timers(soldier).SetTimer(kFireCycleTimer, 0.0f);
    EndPendingThrow(soldier);
    m_throwTried = true;
    return true;
  }
  // Both outcomes below use up this evaluation's try. A blocked bounce returns true with nothing
  // queued; a blocked direct throw returns false, so firing or peeking can still follow.
  m_throwTried = true;
  if (fire.GetThrowDistance() == AI::Weapon::kBounceThrow) {
    // The evaluation is spent; the next one tries the direct arc.
    fire.SetThrowDistance(AI::Weapon::kDirectThrow);
    return true;
  }
  weapons.RestartThrowInterval();
  EndPendingThrow(soldier);
  return false;
}

// --- Visibility ----------------------------------------------------------------------

bool CoverPointTactic::CheckVisibilityRig(const IRigInstance* rig) {
  return rig != nullptr && (rig->GetFlags() & kAllVisibilities) != 0;
}

const CoverPointTactic::Visibility* CoverPointTactic::VisibilityOf(uint32_t flag) {
  for (const Visibility& row : kVisibilities) {
    if (row.flag == flag) return &row;
  }
  return nullptr;
}

// The row order of kVisibilities is the priority when several flags are set; when no row matches
// the result is 0.
uint32_t CoverPointTactic::FirstVisibility(uint32_t flags) {
  for (const Visibility& row : kVisibilities) {
    if ((flags & row.flag) != 0) return row.flag;
  }
  return 0;
}

// Settles the height first, then the side. CROUCH_OVER, CROUCH_LEFT and STAND_RIGHT lose the
// standing flag, and as no right flag remains the other two are returned. With both crouched sides
// present, the one nearer the target is kept, and CROUCH_OVER stays either way.
uint32_t CoverPointTactic::FilterVisibilityFlags(SoldierAI* soldier, const IRigInstance* rig,
                                                 const TargetableObject* target) {
  if (rig == nullptr) return 0;
  uint32_t flags = rig->GetFlags() & kAllVisibilities;
  if ((flags & VIS_CROUCH_OVER) != 0) {
    flags &= kLowFlags;
  } else if ((flags & (VIS_STAND_LEFT | VIS_STAND_RIGHT)) != 0) {
    flags &= VIS_STAND_LEFT | VIS_STAND_RIGHT;
  }
  if ((flags & kLeftFlags) == 0 || (flags & kRightFlags) == 0) return flags;
  bool left = false;
  if (target != nullptr) {
    // Points a unit to the rig's left and right (its heading turned a quarter either way).
    const float heading = rig->GetOrientation();
    const CVector3 position = RigPosition(*rig);
    // Heading 0 puts the left point at (-1, 0) and the right one at (1, 0) from the rig. What
    // counts is which of them is nearer to the aim, not the distance itself.
    const CVector3 leftPoint = position + CVector3(-std::cos(heading), -std::sin(heading), 0.0f);
    const CVector3 rightPoint = position + CVector3(std::cos(heading), std::sin(heading), 0.0f);
    const CVector3 aim = target->GetVisualAimLocation(soldier);
    left = leftPoint.DistanceSquaredXY(aim) < rightPoint.DistanceSquaredXY(aim);
  } else {
    // Without a target the low bit of a random number picks the side, so two calls for the same
    // rig can answer differently.
    left = (MathFunRandomUI32Raw() & 1u) != 0;
  }
  return flags & ((left ? kLeftFlags : kRightFlags) | VIS_CROUCH_OVER);
}

// Early in a fire cycle a cover that can be fired over loses its crouched sides, so he comes up
// over the top first; once kOverTheTopSeconds have passed the sides are left in. Standing flags
// need no mask, since FilterVisibilityFlags has already dropped them from such a cover.
uint32_t CoverPointTactic::OverTheTopFirst(uint32_t flags, float fireCycleSeconds) {
  if ((flags & VIS_CROUCH_OVER) != 0 && fireCycleSeconds < kOverTheTopSeconds) {
    flags &= ~(VIS_CROUCH_LEFT | VIS_CROUCH_RIGHT);
  }
  return flags;
}

CVector3 CoverPointTactic::PeekPoint(const IRigInstance& rig, const Visibility& visibility) {
  CQuaternion rotation;
  rig.GetRotation(rotation);
  CMatrix matrix(true);
  rotation.GetMatrix(matrix);
  // The offsets run along the rig's own up and right axes, so the point turns with the rig.
  return RigPosition(rig) + matrix.GetUp() * visibility.up + matrix.GetRight() * visibility.right;
}

void CoverPointTactic::PreDetermineNextVisability(SoldierAI* soldier, const TargetableObject* target,
                                                  const IRigInstance* rig) {
  const uint32_t flags =
      OverTheTopFirst(FilterVisibilityFlags(soldier, rig, target), Timers(soldier).GetTimer(kFireCycleTimer));
  // A side is preferred to the top. CROUCH_OVER with CROUCH_LEFT gives the left side late in the
  // cycle; early on OverTheTopFirst has removed the left flag, nothing but CROUCH_OVER remains,
  // and the fallback below picks it.
  const uint32_t first = FirstVisibility(flags & ~VIS_CROUCH_OVER);
  m_chosenVisibility = first != 0 ? first : VIS_CROUCH_OVER;
  SetFireControllerVisability(soldier, rig, m_chosenVisibility);
}

void CoverPointTactic::SetFireControllerVisability(SoldierAI* soldier, const IRigInstance* rig, uint32_t flag) {
  const Visibility* visibility = VisibilityOf(flag);
  // Without a rig or a matching row the point stored before stays in force.
  if (rig == nullptr || visibility == nullptr) return;
  soldier->WeaponSystem().GetFireController().SetCoverVisibilityPoint(PeekPoint(*rig, *visibility));
}

// --- Action builders -------------------------------------------------------------------

bool CoverPointTactic::SafeAction(SoldierAI* soldier, SAFE_ACTION kind, IRigInstance* from, IRigInstance* to) {
  if (from == nullptr) return false;
  // The height is judged where he ends up: at the destination for a move, at the rig itself when
  // none is given.
  const IRigInstance* toSide = to != nullptr ? to : from;
  const bool low = (toSide->GetFlags() & VIS_CROUCH_OVER) != 0;
  const bool sameHeight = low == ((from->GetFlags() & VIS_CROUCH_OVER) != 0);
  switch (kind) {
    case SAFE_COVER_POSE: {
      const bool queued = QueueStep(soldier, from, low ? kCrouchPose : kStandPose);
      // Written whatever the queue answered, and it replaces the earlier activity; a caller that
      // wants another one must set it after this call.
      SetActivity(soldier, kActivityHolding);
      return queued;
    }
    case SAFE_MOVE_LEFT:
    case SAFE_MOVE_RIGHT: {
      if (to == nullptr) return false;
      // Between a low and a high cover he leaves the pose at the old rig first, then plays the
      // move at the new one. If the first step is refused, the move is not queued.
      if (!sameHeight && !QueueStep(soldier, from, kLeavePose)) return false;
      const uint32_t move = kind == SAFE_MOVE_LEFT ? (low ? kCrouchMoveLeft : kStandMoveLeft)
                                                   : (low ? kCrouchMoveRight : kStandMoveRight);
      return QueueStep(soldier, to, move);
    }
    case SAFE_RELOAD: {
      const bool queued = soldier->WeaponSystem().AddStationaryReloadAction(low ? 2 : 5, from);
      SetActivity(soldier, kActivityReloading);
      return queued;
    }
    default:
      return false;
  }
}

bool CoverPointTactic::ContextSensitiveAction(SoldierAI* soldier, CONTEXT_ACTION kind, IRigInstance* rig,
                                              const TargetableObject* target) {
  if (rig == nullptr) return false;
  AI::TimerController& timers = Timers(soldier);
  uint32_t flags = FilterVisibilityFlags(soldier, rig, target);
  // In the over-the-top phase of the cycle the crouched sides are dropped, as in
  // PreDetermineNextVisability, and the over-the-top timer starts again.
  if ((flags & VIS_CROUCH_OVER) != 0 && timers.GetTimer(kFireCycleTimer) < kOverTheTopSeconds) {
    flags = OverTheTopFirst(flags, timers.GetTimer(kFireCycleTimer));
    timers.SetTimer(kOverTheTopTimer, 0.0f);
  }
  const Visibility* visibility = VisibilityOf(FirstVisibility(flags));
  // With no usable visibility nothing is queued and his activity stays as it was.
  if (visibility == nullptr) return false;
  WeaponController& weapons = soldier->WeaponSystem();
  switch (kind) {
    case CONTEXT_PEEK: {
      if (!QueueStep(soldier, rig, visibility->peekAnimation)) return false;
      // Queued behind the peek animation, so the check for the target comes after it. Its own
      // result is ignored, as the peek is already in the queue.
      soldier->Actions().AddAction(std::make_unique<CheckVisibilityTargetAction>(target, false));
      SetActivity(soldier, kActivityPeeking);
      return true;
    }
    case CONTEXT_FIRE: {
      // Without a good shot he aims for a random time instead of wasting the burst. Both are
      // recorded as firing, so ContinueActivity treats them alike next time.
      const bool queued = CombatTactic::HasGoodShot(soldier, target)
                              ? weapons.AddStationaryFireAction(visibility->useContext, target, rig) > 0
                              : weapons.AddStationaryAimingAction(visibility->useContext, target, rig,
                                                                  MathFunRandomReal(kAimMin, kAimMax));
      SetActivity(soldier, kActivityFiring);
      return queued;
    }
    case CONTEXT_THROW: {
      const bool queued = weapons.AddStationaryThrowAction(visibility->useContext, target, rig);
      SetActivity(soldier, kActivityThrowing);
      return queued;
    }
    case CONTEXT_AIM:
      // AddAimingActions records the aiming activity itself, so none is set here.
      return AddAimingActions(visibility->useContext, soldier, target, rig);
    default:
      return false;
  }
}

bool CoverPointTactic::AddAimingActions(int32_t useContext, SoldierAI* soldier, const TargetableObject* target,
                                        IRigInstance* rig) {
  // One random time is drawn for the whole aim and split evenly over the steps, with a check for
  // the enemy queued after each, so he need not aim for the full time.
  const float seconds = MathFunRandomReal(kAimMin, kAimMax);
  bool queued = false;
  for (int step = 0; step < kAimingSteps; ++step) {
    // A refused first step makes the result false; a refusal later on still gives true, because
    // some aiming is already queued.
    if (!soldier->WeaponSystem().AddStationaryAimingAction(useContext, target, rig, seconds / kAimingSteps)) break;
    queued = true;
    // The loop ends once the enemy is in sight.
    if (!soldier->Actions().AddAction(std::make_unique<CheckVisibilityTargetAction>(target, true))) break;
  }
  SetActivity(soldier, kActivityAiming);
  return queued;
}
