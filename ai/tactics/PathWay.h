#pragma once
// The way points an agent walks from one place to another: the inner nodes of the path
// the area network gives for the stretch (a rig the path crosses is entered and left),
// then the end; straight to the end when the network gives no path. Tactics hand the
// way to a locomotion action, which holds a bounded number of points: a way that
// does not fit is cut where the list is full, keeping the stretch's end when there is
// room for it, with a message. Main thread only.

#include "ai/agent/CLocomotionAction.h"
#include "core/CVector3.h"

class SoldierAI;

namespace AI::PathWay {

// Appends the way from `from` to `to` to `way`, asking the agent's path controller
// (whose solution is cleared afterwards). False when the way was full and points of
// the stretch were left out.
bool AppendStretch(SoldierAI& agent, const CVector3& from, const CVector3& to, CLocomotionAction::WayPoints& way);

}  // namespace AI::PathWay
