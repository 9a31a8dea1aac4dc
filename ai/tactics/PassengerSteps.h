#pragma once
// The steps the passengers' scripted tactics share (ai/tactics/VehicleSOBTactic.h,
// ai/tactics/AirDropTactic.h): the soldier's weapon shown or hidden, his scripted-tactic request
// written, a free seat found in a row, a stationary step queued at a rig, and a step at
// a fixed-fire rig placed where he stands. Main thread only.

#include <cstdint>

#include "ai/nav/IRigInstance.h"
#include "core/NameCrc.h"

class SoldierAI;
namespace AI::RuntimeRig {
class IRigCollection;
}

namespace AI::Creative::PassengerSteps {

// Where a passenger stands once down.
inline constexpr uint32_t kStandStep = NameCrc("NONCOVER-STAND-IDLE");

// The rigs of the object the soldier is attached to; null for a soldier on the scene
// root (or free) and for an object without rigs.
const AI::RuntimeRig::IRigCollection* RigsHeRides(SoldierAI* soldier);
// The collection's first rig of the type (that nobody locks, when asked); null for none.
AI::RuntimeRig::IRigInstance* FirstRigOfType(const AI::RuntimeRig::IRigCollection* rigs, uint32_t type,
                                             bool freeOnly);
// A row of rigs longer than this is taken as broken (a loop of neighbour links).
inline constexpr int kMaxRowLength = 64;
// The row's first rig nobody locks, counted from one end: walked from the rig to the
// row's end on side `end`, then stepped towards side `back` past the locked ones. Null
// when every rig from that end on is locked, or the row's links loop.
AI::RuntimeRig::IRigInstance* FirstFreeFromEnd(AI::RuntimeRig::IRigInstance* row,
                                               AI::RuntimeRig::IRigInstance::Neighbor end,
                                               AI::RuntimeRig::IRigInstance::Neighbor back);

void HideWeapon(SoldierAI* soldier, bool hide);
// The request (tactic, state), its byte cleared.
void WriteRequest(SoldierAI* soldier, uint32_t tactic, uint32_t state);
// The step of the package at the rig; false when it could not be queued.
bool QueueStep(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig, uint32_t step, uint32_t package);
// A fixed-fire rig placed at the soldier's matrix (null when none could be placed),
// and the step of its own package queued there when a step is given.
AI::RuntimeRig::IRigInstance* RigWhereHeStands(SoldierAI* soldier, uint32_t step = 0);

}  // namespace AI::Creative::PassengerSteps
