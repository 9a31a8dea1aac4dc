/*
 * Decides which nodes the agent's search expands and which rigs it may use as bridges.
 */
#include "ai/rigs/CDefaultPathfinderStrategy.h"

#include "ai/nav/IRigInstance.h"
#include "ai/nav/SearchNode.h"
#include "ai/rigs/CoverPoint.h"

namespace AI::Pathfinding {

bool CDefaultPathfinderStrategy::ShouldContinueSearch(const SearchNode& node) const {
  // With a maximum of 500, a node of total 620 goes on at a cost so far of 125, but not at 130.
  return node.GetTotalCost() <= m_maxCost || node.GetCostSoFar() <= 0.25f * m_maxCost;
}

bool CDefaultPathfinderStrategy::ShouldAddBridge(const SearchNode& from, const RuntimeRig::IRigInstance& rig) const {
  if (!IPathfinderStrategy::ShouldAddBridge(from, rig)) return false;
  // The cover flag is tested first, so a rig that also has the path flag is judged as cover alone.
  if ((rig.GetFlags() & RuntimeRig::Protocols::kCoverPoint) != 0) {
    // Cover is a way only where it protects the soldier walking it.
    if (!m_hasAgent) return false;
    CoverPoint cover;
    cover.Init(const_cast<RuntimeRig::IRigInstance*>(&rig));
    return cover.IsUseful(m_threat);
  }
  return (rig.GetFlags() & RuntimeRig::Protocols::kPath) != 0;
}

}  // namespace AI::Pathfinding
