/*
 * Chooses between playing a scene the soldier already holds and walking him to a new one. Eval
 * asks for the held scene first; failing that, SelectRigAhead filters the rigs around him and
 * WalkToRig queues the walk. The scene itself plays on a later evaluation, once he holds the rig.
 * IsDistanceBased is the only switch between the two ways of ranking candidates.
 */
#include "ai/tactics/LocomotionICSTactic.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "ai/agent/CStationaryAction.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "ai/agent/WeaponController.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/ICSPoint.h"
#include "ai/tactics/AmbientICSTactic.h"
#include "ai/tactics/TacticMovement.h"
#include "ai/tactics/TacticRigSearch.h"

namespace AI::Creative {

using RuntimeRig::IRigInstance;
using RuntimeRig::RigQuery;

namespace {

// The nearest scene starts as this far.
constexpr float kFarthest = 1000000.0f;
// Directions shorter than this (squared) count as none.
constexpr float kNoDirectionSquared = 1.0e-12f;

// Raw storage for the plain tactic: it is built in place on first use, so no destructor runs at
// exit.
alignas(LocomotionICSTactic) unsigned char s_plainStorage[sizeof(LocomotionICSTactic)];
LocomotionICSTactic* s_plain = nullptr;

// The unit vector from one point to another; zero when they coincide.
CVector3 UnitToward(const CVector3& from, const CVector3& to) {
  // The length is tested before the division, so coincident points give a zero vector instead of a
  // division by zero.
  const CVector3 d = to - from;
  const float squared = d.Dot(d);
  return squared > kNoDirectionSquared ? d * (1.0f / std::sqrt(squared)) : CVector3(0.0f, 0.0f, 0.0f);
}

}  // namespace

LocomotionICSTactic* LocomotionICSTactic::GetInstance() {
  if (s_plain == nullptr) s_plain = new (s_plainStorage) LocomotionICSTactic(kName);
  return s_plain;
}

bool LocomotionICSTactic::SelectRigAhead(SoldierAI* soldier, uint32_t rigType, float threshold, bool nearest,
                                         IRigInstance** out) {
  const GpsMemberController* member = soldier != nullptr ? soldier->GetSquadMemberController() : nullptr;
  if (member == nullptr || out == nullptr) return false;
  const CVector3 here = soldier->GetPosition();
  RigQuery query;
  // The search is centred on the soldier himself, not on his squad place, and is made afresh each
  // time.
  if (RuntimeRig::QueryRigsAround(query, here, kSearchRadius, kSearchRadius, rigType, RigQuery::kSearchAfresh) == 0) {
    return false;
  }
  CVector3 objective;
  member->GetMicroObjective(objective);
  // When he already stands on his squad place this is zero and so is every dot product below: the
  // nearest search then accepts scenes on any side, while a positive threshold rejects them all.
  const CVector3 way = UnitToward(here, objective);
  const propertydata::FlexPropList groups = TargetableObject::GroupListOf(soldier->GetGameObject());
  IRigInstance* best = nullptr;
  float bestDistance = kFarthest;
  float bestDot = 0.0f;
  uint32_t cursor = 0;
  while (IRigInstance* rig = query.GetRigOfType(&cursor, rigType, false, 0, false)) {
    // Locked rigs are skipped whoever holds them; Eval has dealt with a scene of his own before it
    // searches.
    if (rig->GetLockedBy() != nullptr) continue;
    const RuntimeRig::ICSPoint* point = RuntimeRig::AskICSPoint(rig);
    if (point == nullptr || !point->DoesGroupMatch(groups)) continue;
    CVector3 position;
    rig->GetPosition(position);
    const float dot = UnitToward(here, position).Dot(way);
    if (dot < 0.0f) continue;
    if (nearest) {
      const float distance = here.Distance(position);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = rig;
      }
    } else if (dot > threshold && dot > bestDot) {
      bestDot = dot;
      best = rig;
    }
  }
  if (best == nullptr) return false;
  *out = best;
  return true;
}

bool LocomotionICSTactic::WalkToRig(SoldierAI* soldier, IRigInstance* rig) {
  const GpsMemberController* member = soldier->GetSquadMemberController();
  if (member == nullptr) return false;
  return TacticMovement::MoveToRig(soldier, rig, TacticMovement::GetDesiredTravelSpeed(soldier), true,
                                   member->GetProperty(GpsMemberController::kProperty2), FLT_MAX, false, nullptr);
}

bool LocomotionICSTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  if (IRigInstance* held = AI::AmbientICSTactic::HeldScene(soldier)) {
    // The action is queued ahead of the exit; if it is refused, the exit is not queued either.
    if (TacticMovement::AddStationaryAction(soldier, held, AI::AmbientICSTactic::kActionStep, nullptr,
                                            WeaponController::kNoVoiceCall) == nullptr) {
      return false;
    }
    if (CStationaryAction* exit = TacticMovement::AddStationaryAction(soldier, held, AI::AmbientICSTactic::kExitStep,
                                                                      nullptr, WeaponController::kNoVoiceCall)) {
      // The release hangs on the end of the exit, so the rig stays his while both steps play.
      exit->SetReleaseRigOnEnd(true);
    }
    return true;
  }
  IRigInstance* rig = nullptr;
  if (!SelectRigAhead(soldier, AI::AmbientICSTactic::kRigType, kAheadThreshold, IsDistanceBased(), &rig)) return false;
  return WalkToRig(soldier, rig);
}

}  // namespace AI::Creative
