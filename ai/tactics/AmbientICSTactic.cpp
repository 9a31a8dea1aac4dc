/*
 * Keeps an idle soldier busy with in-context scenes. Eval plays the scene he already holds;
 * otherwise SelectRig picks a free one near his squad place and he is sent walking to it, so
 * playing starts in a later evaluation, once he holds the rig. EvalLowResolution does only the
 * playing half. The scene's point, asked afresh each time, decides between idling, action and
 * exit, and no progress is stored in the tactic.
 */
#include "ai/tactics/AmbientICSTactic.h"

#include <cfloat>
#include <memory>
#include <new>

#include "ai/agent/CStationaryAction.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "ai/agent/TimerController.h"
#include "ai/agent/WeaponController.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/ICSPoint.h"
#include "ai/tactics/TacticMovement.h"
#include "ai/tactics/TacticRigSearch.h"
#include "core/MathRandom.h"

namespace AI {

using RuntimeRig::IRigInstance;
using RuntimeRig::RigQuery;

namespace {

static_assert(AmbientICSTactic::kRegistryKey == 0x9505EC2Eu);
static_assert(AmbientICSTactic::kIdleStep == 0xEAB158A1u && AmbientICSTactic::kActionStep == 0xB7344B14u &&
              AmbientICSTactic::kExitStep == 0xA29C69BAu);

// Scenes are looked for within the squad threshold of the squad place, and this many
// thresholds of path cost.
constexpr float kPathCostThresholds = 1.5f;

// Placement new needs the alignment spelled out, since a plain byte array guarantees none for the
// class. No destructor is registered for objects built this way.
alignas(AmbientICSTactic) unsigned char s_plainStorage[sizeof(AmbientICSTactic)];
alignas(AmbientICSTactic) unsigned char s_variantStorage[sizeof(AmbientICSTactic)];
AmbientICSTactic* s_plain = nullptr;
AmbientICSTactic* s_variant = nullptr;

}  // namespace

AmbientICSTactic* AmbientICSTactic::GetInstance() {
  if (s_plain == nullptr) s_plain = new (s_plainStorage) AmbientICSTactic(kName);
  return s_plain;
}

AmbientICSTactic* AmbientICSTactic::GetVariantInstance() {
  if (s_variant == nullptr) {
    // Both instances carry the same name; only the interruptible flag tells them apart.
    s_variant = new (s_variantStorage) AmbientICSTactic(kName);
    s_variant->SetInterruptible(false);
  }
  return s_variant;
}

IRigInstance* AmbientICSTactic::HeldScene(SoldierAI* soldier) {
  IRigInstance* rig = soldier != nullptr ? soldier->GetRigController().GetRig() : nullptr;
  // The flag separates a scene's rig from any other rig he may hold. With another kind Eval goes
  // on to search for a scene.
  if (rig == nullptr || (rig->GetFlags() & RuntimeRig::Protocols::kInContextScene) == 0) return nullptr;
  return rig;
}

void AmbientICSTactic::TakeTimers(SoldierAI* soldier) {
  TimerController* timers = soldier->GetTimerController();
  if (timers->GetTacticId() != kTimerTacticId) timers->TrackTimers(kTimerTacticId, 0);
}

bool AmbientICSTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  if (IRigInstance* held = HeldScene(soldier)) {
    PlayICS(soldier, held, true);
  } else {
    IRigInstance* rig = nullptr;
    if (!SelectRig(soldier, &rig)) return false;
    // Not null here, because SelectRig has already failed for a soldier without a squad
    // controller.
    const GpsMemberController* member = soldier->GetSquadMemberController();
    if (!TacticMovement::MoveToRig(soldier, rig, TacticMovement::GetDesiredTravelSpeed(soldier), false,
                                   member->GetProperty(GpsMemberController::kProperty2), FLT_MAX, false, nullptr)) {
      return false;
    }
  }
  TakeTimers(soldier);
  return true;
}

bool AmbientICSTactic::EvalLowResolution(SoldierAI* soldier) {
  IRigInstance* held = HeldScene(soldier);
  if (held == nullptr) return false;
  // Head tracking is off at low resolution, whatever the point allows.
  PlayICS(soldier, held, false);
  TakeTimers(soldier);
  return true;
}

bool AmbientICSTactic::SelectRig(SoldierAI* soldier, IRigInstance** out) {
  const GpsMemberController* member = soldier != nullptr ? soldier->GetSquadMemberController() : nullptr;
  if (member == nullptr || out == nullptr) return false;
  CVector3 objective;
  member->GetMicroObjective(objective);
  const float threshold = member->GetProperty(GpsMemberController::kMicroObjectiveThreshold);
  RigQuery query;
  const uint32_t count = RuntimeRig::QueryRigsAround(query, objective, threshold, kPathCostThresholds * threshold,
                                                     kRigType, RigQuery::kMayUseCache);
  // This exit also protects the index below: count - 1 is unsigned and would wrap to a huge value
  // at zero.
  if (count == 0) return false;
  // Scaling by count - 1 keeps the index in range even for a draw of 1.0. With 5 scenes a draw of
  // 0.6 gives 2.4, cut to 2.
  const uint32_t start = static_cast<uint32_t>(MathFunRandomReal(0.0f, 1.0f) * static_cast<float>(count - 1));
  const propertydata::FlexPropList groups = TargetableObject::GroupListOf(soldier->GetGameObject());
  uint32_t cursor = start;
  bool firstStep = true;
  while (IRigInstance* rig = query.GetRigOfType(&cursor, kRigType, true, start, firstStep)) {
    // Cleared before the checks, so a scene that is skipped still counts as the first step.
    firstStep = false;
    if (rig->GetLockedBy() != nullptr) continue;
    const RuntimeRig::ICSPoint* point = RuntimeRig::AskICSPoint(rig);
    if (point == nullptr || !point->DoesGroupMatch(groups)) continue;
    *out = rig;
    return true;
  }
  return false;
}

// A rig without a point counts as neither waiting nor looping: it gets the action without head
// tracking, then the exit.
bool AmbientICSTactic::PlayICS(SoldierAI* soldier, IRigInstance* rig, bool headTracking) {
  const RuntimeRig::ICSPoint* point = RuntimeRig::AskICSPoint(rig);
  // While the point waits, only the idle is queued. The action comes from a later evaluation that
  // finds the wait over.
  if (point != nullptr && point->IsWaitingForPlay()) {
    auto idle = std::make_unique<CStationaryAction>();
    if (idle != nullptr) {
      idle->SetAction(soldier, rig, kIdleStep, 0);
      soldier->Actions().AddAction(std::move(idle));
    }
    return true;
  }
  if (CStationaryAction* action =
          TacticMovement::AddStationaryAction(soldier, rig, kActionStep, nullptr, WeaponController::kNoVoiceCall)) {
    action->RequestHeadTracking(headTracking && point != nullptr && point->GetHeadTracking() != 0);
  }
  // A point that keeps the soldier leaves him in the rig after the action.
  if (point != nullptr && point->IsLoop()) return true;
  if (CStationaryAction* exit =
          TacticMovement::AddStationaryAction(soldier, rig, kExitStep, nullptr, WeaponController::kNoVoiceCall)) {
    // Giving the rig back is what ends the scene for him: as long as he holds it, HeldScene finds
    // it and Eval plays it again instead of choosing another.
    exit->SetReleaseRigOnEnd(true);
    exit->RequestHeadTracking(false);
  }
  return true;
}

}  // namespace AI
