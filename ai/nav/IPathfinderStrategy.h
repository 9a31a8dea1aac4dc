#pragma once
// What a path search asks of the question it answers: costs, the heuristic, when to
// stop, which neighbours and rigs to admit, where it starts and ends, and a visitor of
// every node the search closes. One search engine (ai/nav/PathfinderManager.h) serves an
// agent's path (ai/rigs/CDefaultPathfinderStrategy.h), the rigs near a point
// (ai/rigs/RuntimeRigSearchPathfinderStrategy.h) and the reachable point nearest a wanted
// one (ai/nav/ObjectiveRefinementStrategy.h). Main thread only.

#include "core/CVector3.h"

namespace AI::RuntimeRig {
class IRigInstance;
}

namespace AI::Pathfinding {

class AreaSearchNode;
class BridgeSearchNode;
class CAreaPathNode;
class SearchNode;

class IPathfinderStrategy {
 public:
  virtual ~IPathfinderStrategy() = default;

  virtual void VisitArea(AreaSearchNode& node) = 0;
  virtual void VisitBridge(BridgeSearchNode& node) = 0;
  virtual bool ShouldFindSolution() const = 0;
  virtual bool ShouldFindPartialSolution() const = 0;
  virtual bool ShouldContinueSearch(const SearchNode& node) const = 0;
  // The area's enabled flag.
  virtual bool ShouldAddNeighbor(const SearchNode& from, const CAreaPathNode& area) const;
  // A rig registered with the path finder that nobody holds.
  virtual bool ShouldAddBridge(const SearchNode& from, const RuntimeRig::IRigInstance& rig) const;
  virtual bool ShouldConsiderBridges() const = 0;
  // Ground-plane distance between the two entry points times from's cost multiplier.
  virtual float GetCost(const SearchNode& from, const SearchNode& to) const;
  virtual float GetCumulativeCost(const SearchNode& from, const SearchNode& to) const;
  // Ground-plane distance from the node's entry point to the end position.
  virtual float GetEstimatedCostToEndPosition(const SearchNode& node) const;
  virtual float GetTotalCost(const SearchNode& node) const;
  virtual CVector3 GetStartPosition() const = 0;
  virtual void SetStartPosition(const CVector3& position) = 0;
  virtual CVector3 GetEndPosition() const = 0;
  virtual void SetEndPosition(const CVector3&) {}
  virtual bool HasEndPosition() const = 0;
};

}  // namespace AI::Pathfinding
