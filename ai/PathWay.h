#pragma once
// The way points an agent walks from one place to another: the inner nodes of the path
// the area network gives for the stretch (a rig the path crosses is entered and left),
// then the end; straight to the end when the network gives no path. Tactics hand the
// way to a locomotion action. Main thread only.

#include <vector>

#include "core/CVector3.h"

class SoldierAI;

namespace AI::PathWay {

// Appends the way from `from` to `to` to `way`, asking the agent's path controller
// (whose solution is cleared afterwards).
void AppendStretch(SoldierAI& agent, const CVector3& from, const CVector3& to, std::vector<CVector3>& way);

}  // namespace AI::PathWay
