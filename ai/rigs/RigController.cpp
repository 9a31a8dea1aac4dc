/*
 * Tracks the rig a character uses and the rigs locked along with it. The locks form a chain that
 * starts at the current rig and follows each rig's link: LockOverlappingRigs extends it, UnLockRig
 * releases it from a given rig onward, and RigDestroyed takes a dying rig out. Locking and
 * unlocking through these methods is told to the rigs' event receivers. Separately, GetBestAlias
 * chooses an entry or exit by pose and distance, with IsAliasUsable as its filter.
 */
#include "ai/rigs/RigController.h"

#include <cfloat>

#include "ai/nav/CAreaPathNode.h"
#include "ai/nav/PathfinderManager.h"
#include "ai/rigs/RigEvents.h"
#include "ai/rigs/RigInstancePrivate.h"
#include "ai/rigs/RigManager.h"
#include "ai/rigs/RigQuery.h"
#include "anim/LocomotionBank.h"
#include "game/EventReceivers.h"

namespace AI::RuntimeRig {

namespace {

// Overlapping cover is searched within this many rig radii of path cost.
constexpr float kOverlapCostRadii = 1.5f;

template <typename Event, typename T>
void TellRig(IRigInstance* rig, T* object) {
  IEventReceiver* receiver = rig->GetEventReceiver();
  if (receiver == nullptr) return;
  // The event lives on the stack, so a receiver must not keep its address.
  Event event(object);
  receiver->HandleEventOrMessage(event);
}

// How an alias's pose suits arriving on foot: 1 standing, 2 moving, 0 neither.
int PoseClass(uint32_t pose) {
  // Standing is tested first, so a pose valid for both counts as 1. GetBestAlias only tells zero
  // from non-zero.
  if (LocomotionBank::IsValidLocomotionCorePoseCRC(pose, LOCOMOTION::CP_STAND_HIGH) ||
      LocomotionBank::IsValidLocomotionCorePoseCRC(pose, LOCOMOTION::CP_STAND_LOW))
    return 1;
  if (LocomotionBank::IsValidLocomotionCorePoseCRC(pose, LOCOMOTION::CP_MOVING)) return 2;
  return 0;
}

}  // namespace

RigController::~RigController() { DestroyCurrentRig(); }

// The controller becomes the rig's owner; DestroySpecialRig is the counterpart that gives it up.
// Null means no manager or no rig made.
IRigInstance* RigController::MakeSpecialRig(uint32_t definition) {
  RigManager* manager = RigManager::GetSingleton();
  IRigInstance* rig = manager != nullptr ? manager->CreateRig(definition) : nullptr;
  if (rig == nullptr) return nullptr;
  rig->SetFlags(RigFlags::kSpecial);
  rig->SetOwner(this);
  return rig;
}

void RigController::DestroySpecialRig(IRigInstance*& rig) {
  if (rig == nullptr) return;
  // Cleared first so that the destruction does not report back to this controller.
  rig->SetOwner(nullptr);
  if (RigManager* manager = RigManager::GetSingleton()) manager->DestroyRig(rig);
  rig = nullptr;
}

// Neither locks nor unlocks: callers must release the old rig before they replace it.
void RigController::SetRig(IRigInstance* rig) {
  m_rig = rig;
  if (rig == nullptr) CurrentRigIsNull();
}

void RigController::LockRig(IRigInstance* rig) {
  // A rig already locked, even by this controller, is left as it is and no second event is sent.
  if (rig == nullptr || rig->GetLockedBy() != nullptr) return;
  rig->SetLockedBy(this);
  TellRig<RigLockEvent>(rig, this);
}

// Does not check who holds the lock, so the caller must know the chain is its own. For A linked to
// B linked to C, all three are unlocked and told, and each link is read before it is cleared.
void RigController::UnLockRig(IRigInstance* rig) {
  while (rig != nullptr) {
    rig->SetLockedBy(nullptr);
    TellRig<RigUnlockEvent>(rig, this);
    IRigInstance* next = rig->GetLinkLockedRig();
    rig->ClearLinkLockedRig();
    rig = next;
  }
}

void RigController::LockOverlappingRigs(IRigInstance* rig) {
  if (rig == nullptr) return;
  RigManager* manager = RigManager::GetSingleton();
  if (manager == nullptr) return;
  RigQuery query;
  rig->GetPosition(query.position);
  query.searchRadius = rig->GetRadius();
  // A rig of radius 2 searches within 2 but accepts path costs up to 3.
  query.maxPathCost = kOverlapCostRadii * rig->GetRadius();
  query.rigType = kCoverRigType;
  query.capacity = RigQuery::kDefaultCapacity;
  query.cacheUse = RigQuery::kSearchAfresh;
  manager->RunQuery(query);
  // New links go on at the chain's end, so those already there are not overwritten.
  IRigInstance* tail = rig;
  while (tail->GetLinkLockedRig() != nullptr) tail = tail->GetLinkLockedRig();
  for (uint32_t i = 0; i < query.resultCount; ++i) {
    IRigInstance* other = query.resultRigs[i];
    // Skipping locked rigs also skips those already in this chain, which keeps it from looping
    // back on itself.
    if (other == nullptr || other == rig || other->GetLockedBy() != nullptr) continue;
    other->SetLockedBy(this);
    TellRig<RigLockEvent>(other, this);
    tail->LinkLockedRig(other);
    tail = other;
  }
}

void RigController::ActionUnLockRig(IRigInstance* rig) {
  if (rig != m_rig) UnLockRig(rig);
}

// Unlocks the old rig with its whole chain and leaves the new one unlocked. With force, setting
// the same rig again therefore drops its lock.
void RigController::ActionSetRig(IRigInstance* rig, bool force) {
  if (!force && rig == m_rig) return;
  if (m_rig != nullptr) UnLockRig(m_rig);
  SetRig(rig);
}

// The instance itself lives on; it is only unlocked and let go.
void RigController::DestroyCurrentRig() {
  if (m_rig == nullptr) return;
  if (m_rig->GetLockedBy() != nullptr) UnLockRig(m_rig);
  SetRig(nullptr);
}

void RigController::RigDestroyed(IRigInstance* rig) {
  if (m_rig == nullptr) {
    if (rig->GetLockedBy() != nullptr) rig->SetLockedBy(nullptr);
    return;
  }
  IRigInstance* previous = nullptr;
  for (IRigInstance* link = m_rig; link != nullptr; previous = link, link = link->GetLinkLockedRig()) {
    if (link != rig) continue;
    // If B is lost from A, B, C, then A is linked to C and B's link is cleared. With no previous
    // rig the lost one is the current rig, and its links must stay for UnLockRig below to reach
    // the rest.
    if (previous != nullptr) {
      if (rig->GetLinkLockedRig() != nullptr) {
        previous->LinkLockedRig(rig->GetLinkLockedRig());
      } else {
        previous->ClearLinkLockedRig();
      }
      rig->ClearLinkLockedRig();
    }
    break;
  }
  if (rig == m_rig) {
    UnLockRig(m_rig);
    SetRig(nullptr);
  }
}

bool RigController::GetBestAlias(bool entries, const CVector3& position, int locomotionType, IRigInstance* rig,
                                 RigAlias& out) const {
  if (rig == nullptr) return false;
  RigAliasQuery query;
  if (entries) {
    rig->GetEntries(query);
  } else {
    rig->GetExits(query);
  }
  if (query.count == 0) return false;
  int chosen = -1;
  float nearest = FLT_MAX;
  for (uint32_t i = 0; i < query.count; ++i) {
    const RigAlias& alias = query.aliases[i];
    if (!IsAliasUsable(rig, alias)) continue;
    const int poseClass = PoseClass(alias.pose);
    // Squared distances are enough for comparing; on a tie the earlier alias stays chosen.
    const float distance = alias.position.DistanceSquaredXY(position);
    // With kNone, the first usable alias of class 0 wins even over a nearer one already found:
    // standing at 4, then class 0 at 9, gives the second. With kShort or kLong only classes 1 and
    // 2 compete, by distance.
    if (locomotionType == RigAlias::kNone) {
      // An alias needing no locomotion is taken at once.
      if (poseClass == 0) {
        chosen = static_cast<int>(i);
        break;
      }
    } else if (locomotionType != RigAlias::kShort && locomotionType != RigAlias::kLong) {
      continue;
    } else if (poseClass == 0) {
      continue;
    }
    if (distance < nearest) {
      nearest = distance;
      chosen = static_cast<int>(i);
    }
  }
  // When nothing qualifies the first alias is handed out, so true means the rig has aliases, not
  // that this one passed the checks.
  out = query.aliases[chosen >= 0 ? chosen : 0];
  return true;
}

bool RigController::IsAliasUsable(IRigInstance* rig, const RigAlias& alias) const {
  const uint32_t flags = rig->GetFlags();
  // The checks below concern cover points; other rigs accept every alias.
  if ((flags & Protocols::kCoverPoint) == 0) return true;
  auto sideFree = [&](IRigInstance::Neighbor side) {
    const IRigInstance* neighbour = rig->GetNeighbor(side);
    // A neighbour locked by this same controller does not block the side.
    return neighbour == nullptr || neighbour->GetLockedBy() == nullptr || neighbour->GetLockedBy() == this;
  };
  if ((alias.flags & Visability::kLeft) != 0 &&
      ((flags & Visability::kLeft) == 0 || !sideFree(IRigInstance::kLeftNeighbor)))
    return false;
  if ((alias.flags & Visability::kRight) != 0 &&
      ((flags & Visability::kRight) == 0 || !sideFree(IRigInstance::kRightNeighbor)))
    return false;
  if ((alias.flags & Visability::kBack) != 0 && (flags & Visability::kBack) == 0) return false;
  // The lookup works on a copy, so the test below is made with the alias's own position.
  CVector3 position = alias.position;
  const Pathfinding::CAreaPathNode* area = Pathfinding::PathfinderManager::Instance()->GetClosestPointAndPathNode(position);
  return area != nullptr && area->ContainsPoint(alias.position);
}

}  // namespace AI::RuntimeRig
