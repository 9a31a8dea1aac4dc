#pragma once
// The seats of a smart object that carries soldiers (a truck's bench, a transport's
// hold) as the app tests follow its riders: its rigs of the seat type, front to back.

#include <cstdint>
#include <vector>

#include "ai/rigs/IRigCollection.h"
#include "ai/nav/IRigInstance.h"
#include "vehicles/SmartObjectInstance.h"

namespace testsupport {

// The row starts at the seat with no left neighbour and follows the right neighbours
// (eight seats at the most); empty without rigs of the type.
inline std::vector<const AI::RuntimeRig::IRigInstance*> SeatRow(const SmartObject::Instance& carrier,
                                                                 uint32_t seatType) {
  using AI::RuntimeRig::IRigInstance;
  std::vector<const IRigInstance*> row;
  const AI::RuntimeRig::IRigCollection* rigs = carrier.GetRigCollection();
  if (rigs == nullptr) return row;
  const IRigInstance* front = nullptr;
  for (const IRigInstance* rig = rigs->GetFirstRig(); rig != nullptr; rig = rigs->GetNextRig(rig)) {
    if (rig->GetType() == seatType && rig->GetNeighbor(IRigInstance::kLeftNeighbor) == nullptr) front = rig;
  }
  for (const IRigInstance* rig = front; rig != nullptr && row.size() < 8;
       rig = rig->GetNeighbor(IRigInstance::kRightNeighbor)) {
    row.push_back(rig);
  }
  return row;
}

}  // namespace testsupport
