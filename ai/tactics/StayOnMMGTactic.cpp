/*
 * Overrides two decisions of the mounted-gun tactic: which gun counts as useful, judged by its
 * distance from the squad place, and whether the inherited burst logic is consulted at all.
 */
#include "ai/tactics/StayOnMMGTactic.h"

#include <new>

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "ai/nav/IRigInstance.h"

namespace AI::Creative {

using RuntimeRig::IRigInstance;

namespace {

static_assert(StayOnMMGTactic::kRegistryKey == 0x6EA7C44Cu);

}  // namespace

StayOnMMGTactic* StayOnMMGTactic::GetInstance() {
  // Placement into static storage means no destructor runs at exit. The null test has no lock,
  // which is why calls must stay on one thread.
  alignas(StayOnMMGTactic) static unsigned char storage[sizeof(StayOnMMGTactic)];
  static StayOnMMGTactic* instance = nullptr;
  if (instance == nullptr) instance = new (storage) StayOnMMGTactic();
  return instance;
}

bool StayOnMMGTactic::IsMMGUseful(SoldierAI* soldier, IRigInstance* rig) {
  if (soldier == nullptr || rig == nullptr) return false;
  CVector3 at;
  rig->GetPosition(at);
  const float reach = SquadProperty(soldier, GpsMemberController::kMicroObjectiveThreshold);
  // Squared distances avoid a root: with a threshold of 5, a gun 3 and 4 away on the two axes
  // gives 25 and still counts.
  return at.DistanceSquaredXY(MicroObjectiveOf(soldier)) <= reach * reach;
}

bool StayOnMMGTactic::HasFiredWeapon(SoldierAI* soldier, const TargetableObject* target, IRigInstance* rig) {
  if (soldier == nullptr || target == nullptr) return false;
  if (!CanAttackPosition(soldier, rig, target->GetVisualAimLocation(soldier))) return false;
  return MMGTactic::HasFiredWeapon(soldier, target, rig);
}

}  // namespace AI::Creative
