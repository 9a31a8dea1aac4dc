#include "ai/tactics/TacticPathFinder.h"

#include <cfloat>
#include <new>

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TimerController.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/RigControllerNPC.h"
#include "ai/rigs/RigPlacement.h"
#include "ai/tactics/TacticMovement.h"
#include "core/CMatrix.h"
#include "objects/IAgentBody.h"
#include "scene/SceneNode.h"

using AI::RuntimeRig::IRigInstance;

namespace {

static_assert(TacticPathFinder::kRegistryKey == 0xE0E055C9u);

// The instance lives in static storage, built on first use and never destroyed: it
// outlives every level and every reset of the memory the levels use.

}  // namespace

TacticPathFinder* TacticPathFinder::GetInstance() {
  alignas(TacticPathFinder) static unsigned char storage[sizeof(TacticPathFinder)];
  static TacticPathFinder* instance = nullptr;
  if (instance == nullptr) instance = new (storage) TacticPathFinder();
  return instance;
}

bool TacticPathFinder::HasArrived(SoldierAI* soldier) {
  const GpsMemberController* member = soldier != nullptr ? soldier->GetSquadMemberController() : nullptr;
  // Outside a squad there is nowhere to go.
  if (member == nullptr) return true;
  CVector3 objective;
  member->GetMicroObjective(objective);
  if (soldier->GetPosition().DistanceSquared(objective) <= kArrivedSquared) {
    // A next place posted elsewhere sends him on.
    return !member->IsNextMicroObjectiveSet() ||
           member->GetNextMicroObjective().DistanceSquared(objective) <= kSamePlaceSquared;
  }
  const IRigInstance* rig = soldier->GetRigController().GetRigOfProtocol(AI::RuntimeRig::Protocols::kFixedFire);
  if (rig == nullptr) return false;
  CVector3 rigPosition;
  rig->GetPosition(rigPosition);
  return rigPosition.DistanceSquared(objective) <= kArrivedSquared;
}

bool TacticPathFinder::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  soldier->GetTimerController()->TrackTimers(kTimerTacticId, kTimerCount);
  // Outside a squad there is no place to walk to.
  if (soldier->GetSquadMemberController() == nullptr || soldier->GetGameObject() == nullptr) return false;
  // A soldier on his parachute drifts toward his place; he walks once he has landed.
  const IAgentBody* body = SceneNodeCast<IAgentBody>(soldier->GetGameObject());
  if (body != nullptr && body->IsParachuting()) return false;
  if (HasArrived(soldier)) return false;
  return MoveToMicroObjective(soldier);
}

bool TacticPathFinder::MoveToMicroObjective(SoldierAI* soldier) {
  const GpsMemberController* member = soldier != nullptr ? soldier->GetSquadMemberController() : nullptr;
  if (member == nullptr) return false;
  CVector3 objective;
  member->GetMicroObjective(objective);
  // Facing the squad's threat.
  const CMatrix placement = AI::RuntimeRig::RigPlacementFacing(member->GetThreatDirection(), objective);
  IRigInstance* rig = soldier->GetRigController().GetFixedFireRigAtDestination(placement);
  if (rig == nullptr) return false;
  TacticMovement::PositionRigOnTerrain(rig);
  return TacticMovement::MoveToRig(soldier, rig, TacticMovement::GetDesiredTravelSpeed(soldier), false,
                                   member->GetProperty(GpsMemberController::kProperty2), FLT_MAX, false, nullptr);
}
