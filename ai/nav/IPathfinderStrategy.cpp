/*
 * Default costs and admission tests for a search, which a strategy may override one by one. Cost
 * accumulates from entry point to entry point, and the total adds the estimate for the rest.
 */
#include "ai/nav/IPathfinderStrategy.h"

#include "ai/nav/CAreaPathNode.h"
#include "ai/nav/IRigInstance.h"
#include "ai/nav/SearchNode.h"

namespace AI::Pathfinding {

bool IPathfinderStrategy::ShouldAddNeighbor(const SearchNode&, const CAreaPathNode& area) const {
  return area.IsEnabled();
}

bool IPathfinderStrategy::ShouldAddBridge(const SearchNode&, const RuntimeRig::IRigInstance& rig) const {
  return (rig.GetFlags() & RuntimeRig::RigFlags::kRegistered) != 0 && rig.GetLockedBy() == nullptr;
}

// The multiplier is that of the node being left: from (0, 0) to (3, 4) at 2.0 the step costs 10,
// so 7 so far becomes 17.
float IPathfinderStrategy::GetCost(const SearchNode& from, const SearchNode& to) const {
  return from.GetEntryPoint().DistanceXY(to.GetEntryPoint()) * from.GetCostMultiplier();
}

float IPathfinderStrategy::GetCumulativeCost(const SearchNode& from, const SearchNode& to) const {
  return from.GetCostSoFar() + GetCost(from, to);
}

float IPathfinderStrategy::GetEstimatedCostToEndPosition(const SearchNode& node) const {
  return node.GetEntryPoint().DistanceXY(GetEndPosition());
}

float IPathfinderStrategy::GetTotalCost(const SearchNode& node) const {
  return node.GetCostSoFar() + node.GetEstimatedCost();
}

}  // namespace AI::Pathfinding
