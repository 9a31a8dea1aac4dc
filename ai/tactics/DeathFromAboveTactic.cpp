/*
 * Moves a soldier to a firing position and plays out his turns there. A turn first refreshes his
 * target, then either acts at the position he already holds or picks a new one and queues the walk
 * to it. At the position the turn queues one outcome: a reload, a pop-up with a burst, a drop or a
 * hold. Timer 0 ties the turns together: reloads, drops and holds queue a reset behind themselves,
 * so the time for free firing counts from the end of the step and not from its choice.
 */
#include "ai/tactics/DeathFromAboveTactic.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <new>

#include "ai/agent/CStationaryAction.h"
#include "ai/agent/FireActions.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "ai/agent/TargetingSystem.h"
#include "ai/agent/TimerController.h"
#include "ai/agent/WeaponController.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/CreativeRigPoint.h"
#include "ai/tactics/CombatTactic.h"
#include "ai/tactics/ResetTimerAction.h"
#include "ai/tactics/TacticMovement.h"
#include "ai/tactics/TacticRigSearch.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "objects/CSoldierObject.h"

namespace AI::Creative {

using RuntimeRig::IRigInstance;
using RuntimeRig::RigQuery;

namespace {

// Pins the computed key: a change to the rig type name or to the hash fails the build instead of
// changing which rigs the search matches.
static_assert(DeathFromAboveTactic::kRigType == 0xDCAD68D1u);

// Positions are looked for this many squad thresholds around the squad place.
constexpr float kSearchThresholds = 1.5f;
// The nearest position starts as this far.
constexpr float kFarthest = 1000000.0f;

}  // namespace

DeathFromAboveTactic* DeathFromAboveTactic::GetInstance() {
  alignas(DeathFromAboveTactic) static unsigned char storage[sizeof(DeathFromAboveTactic)];
  static DeathFromAboveTactic* instance = nullptr;
  // Placement into static storage uses no heap and registers no destructor for program exit. The
  // plain null check relies on calls coming from one thread.
  if (instance == nullptr) instance = new (storage) DeathFromAboveTactic();
  return instance;
}

bool DeathFromAboveTactic::IsWithinFacingLimit(float headingToEnemy, float rigOrientation) {
  // The difference is wrapped before its size is taken: headings 3.1 and -3.1 differ by 6.2 as
  // plain numbers but by about 0.08 once wrapped, so they pass. Exactly the limit fails.
  return std::fabs(MathFunNormalizeAngleNegativePiToPi(headingToEnemy - rigOrientation)) < kFacingLimit;
}

bool DeathFromAboveTactic::FacesEnemy(SoldierAI* soldier, IRigInstance* rig) {
  if (soldier == nullptr || rig == nullptr) return false;
  float heading = 0.0f;
  // Reads the target of the last computation and computes none itself, which is why Eval refreshes
  // it first.
  if (const TargetableObject* target = soldier->Targeting().GetLastComputedTarget()) {
    CVector3 from;
    rig->GetPosition(from);
    const CVector3 aim = target->GetVisualAimLocation(soldier);
    // The heading is taken from the rig and not from the soldier, so a position can be judged
    // before he has walked to it.
    heading = CombatTactic::HeadingOf(aim.x - from.x, aim.y - from.y);
  } else {
    const GpsMemberController* member = soldier->GetSquadMemberController();
    // With neither target nor squad the heading is 0, so the answer then depends on the rig's
    // orientation alone.
    heading = member != nullptr ? member->GetThreatDirection() : 0.0f;
  }
  return IsWithinFacingLimit(heading, rig->GetOrientation());
}

bool DeathFromAboveTactic::SelectRigLocation(SoldierAI* soldier, IRigInstance** out) {
  const GpsMemberController* member = soldier != nullptr ? soldier->GetSquadMemberController() : nullptr;
  if (member == nullptr || out == nullptr) return false;
  CVector3 objective;
  member->GetMicroObjective(objective);
  // The search is centred on the squad place, while the candidates are ranked by distance from the
  // soldier. A threshold of 10 gives a radius of 15.
  const float radius = kSearchThresholds * member->GetProperty(GpsMemberController::kMicroObjectiveThreshold);
  RigQuery query;
  if (RuntimeRig::QueryRigsAround(query, objective, radius, radius, kRigType, RigQuery::kSearchAfresh) == 0) {
    return false;
  }
  const propertydata::FlexPropList groups = TargetableObject::GroupListOf(soldier->GetGameObject());
  const CVector3& here = soldier->GetPosition();
  IRigInstance* best = nullptr;
  float bestDistance = kFarthest;
  uint32_t cursor = 0;
  while (IRigInstance* rig = query.GetRigOfType(&cursor, kRigType, false, 0, false)) {
    const RuntimeRig::RigController* holder = rig->GetLockedBy();
    // A position locked by the soldier's own controller stays a candidate; one locked by another
    // is skipped.
    if (holder != nullptr && holder != &soldier->GetRigController()) continue;
    const RuntimeRig::CreativeRigPoint* point = RuntimeRig::AskCreativeRigPoint(rig);
    if (point == nullptr || !point->DoesGroupMatch(groups)) continue;
    if (!FacesEnemy(soldier, rig)) continue;
    CVector3 position;
    rig->GetPosition(position);
    const float distance = here.Distance(position);
    // The strict comparison keeps the first of two equally near positions, and a position at
    // kFarthest or beyond is not taken.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = rig;
    }
  }
  // On failure the caller's pointer is left as it was.
  if (best == nullptr) return false;
  *out = best;
  return true;
}

bool DeathFromAboveTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  // Must come first: both the facing tests and the choice of step below read the target computed
  // here.
  soldier->Targeting().ComputeBestTarget();
  RuntimeRig::RigControllerNPC& rigs = soldier->GetRigController();
  IRigInstance* held = rigs.GetRig();
  if (held != nullptr && held->GetType() == kRigType) {
    // While he holds a position of this type no other is searched for. If it no longer faces the
    // enemy, the turn is declined with nothing queued.
    return FacesEnemy(soldier, held) && UseDeathFromAbove(soldier, held);
  }
  IRigInstance* rig = nullptr;
  if (!SelectRigLocation(soldier, &rig)) return false;
  // A lock found here can only be his own, since SelectRigLocation skips positions locked by
  // others. His rig is cleared before the walk is requested.
  if (rig->GetLockedBy() != nullptr) rigs.ActionSetRig(nullptr, false);
  if (!TacticMovement::MoveToRig(soldier, rig, TacticMovement::GetMaxTravelSpeed(soldier), true, FLT_MAX, FLT_MAX,
                                 false, nullptr)) {
    return false;
  }
  soldier->GetTimerController()->TrackTimers(kTimerTacticId, kTimerCount);
  // Queued behind the walk, the hold and its timer reset let his first turn at the position start
  // inside the fire window.
  QueueStepThenResetTimer(soldier, rig, kHold);
  return true;
}

bool DeathFromAboveTactic::UseDeathFromAbove(SoldierAI* soldier, IRigInstance* rig) {
  TimerController* timers = soldier->GetTimerController();
  timers->TrackTimers(kTimerTacticId, kTimerCount);
  WeaponController& weapons = soldier->WeaponSystem();
  // Tested before the target, so an empty clip leads to a reload even with an enemy in view.
  if (weapons.WeaponQuery(WeaponController::kClipEmpty)) {
    TacticMovement::AddStationaryAction(soldier, rig, kReload, nullptr, WeaponController::kNoVoiceCall);
    soldier->Actions().AddAction(std::make_unique<CWeaponAction>(kReloadWeaponAction));
    // Protocol 0 adds no animation, just the timer reset behind the weapon action, so the fire
    // window reopens once he has reloaded.
    QueueStepThenResetTimer(soldier, nullptr, 0);
    return true;
  }
  const TargetingSystem& targeting = soldier->Targeting();
  const TargetableObject* target = targeting.GetLastComputedTarget();
  if (target != nullptr && targeting.IsCurrentTargetVisible()) {
    // At 2.9 seconds he fires without a draw; from 3.0 on the draw below decides.
    if (timers->GetTimer(0) < kFireWindowSeconds) {
      QueueFireSequence(soldier, rig, target);
      return true;
    }
    // A draw of 0.3 drops him, 0.5 holds and 0.7 fires again. The limits themselves, 0.4 and 0.6,
    // fall to the hold.
    const float draw = MathFunRandomReal(0.0f, 1.0f);
    if (draw < kDropChance) {
      QueueStepThenResetTimer(soldier, rig, kDropDown);
    } else if (draw > kFireAgainAbove) {
      // Reset at once and not through the queue, so the turns that follow fall in a new fire
      // window while this burst is still queued.
      timers->ResetTimer(0);
      QueueFireSequence(soldier, rig, target);
    } else {
      QueueStepThenResetTimer(soldier, rig, kHold);
    }
    return true;
  }
  const float draw = MathFunRandomReal(0.0f, 1.0f);
  // No burst is possible here, and either step restarts the timer, so an enemy who comes into view
  // soon after is fired at without a draw.
  QueueStepThenResetTimer(soldier, rig, draw < kDropWithoutEnemyChance ? kDropDown : kHold);
  return true;
}

void DeathFromAboveTactic::QueueStepThenResetTimer(SoldierAI* soldier, IRigInstance* rig, uint32_t protocol) {
  if (protocol != 0) {
    TacticMovement::AddStationaryAction(soldier, rig, protocol, nullptr, WeaponController::kNoVoiceCall);
  }
  auto reset = std::make_unique<ResetTimerAction>();
  if (reset == nullptr) return;
  reset->SetTimerIndex(0);
  soldier->Actions().AddAction(std::move(reset));
}

void DeathFromAboveTactic::QueueFireSequence(SoldierAI* soldier, IRigInstance* rig, const TargetableObject* target) {
  TacticMovement::AddStationaryAction(soldier, rig, kPopUp, target, WeaponController::kNoVoiceCall);
  const int bullets = soldier->WeaponSystem().GenerateNumBulletsForBurst();
  // The pose is linked to the action queued before it, so it must follow the burst directly. If
  // the burst is refused no pose is added, though the pop-up stays queued.
  if (!soldier->Actions().AddAction(std::make_unique<CFireAction>(bullets, CSoldierObject::kPrimaryWeapon))) return;
  // Without memory for the pose the burst is fired unshown.
  auto pose = std::make_unique<CStationaryAction>();
  if (pose == nullptr) return;
  pose->SetAction(soldier, rig, kFiringLoop, 0);
  pose->SetTarget(target);
  pose->SetHold(true);
  soldier->Actions().AddLinkedAction(std::move(pose));
}

}  // namespace AI::Creative
