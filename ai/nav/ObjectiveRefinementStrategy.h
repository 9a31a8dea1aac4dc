#pragma once
// The reachable network point nearest a wanted position, within a path-cost radius of
// a start: the wanted position itself when a reached area holds it, else the nearest
// perimeter point of a reached area. The total cost of a node is its path cost plus
// its straight distance back to the start, so the radius bounds both. Main thread only.

#include <cfloat>

#include "ai/nav/IPathfinderStrategy.h"

namespace AI::Pathfinding {

class ObjectiveRefinementStrategy : public IPathfinderStrategy {
 public:
  ObjectiveRefinementStrategy(const CVector3& start, const CVector3& wanted, float radius)
      : m_start(start), m_wanted(wanted), m_best(start), m_maxCost(radius) {}

  void VisitArea(AreaSearchNode& node) override;
  void VisitBridge(BridgeSearchNode&) override {}
  bool ShouldFindSolution() const override { return false; }
  bool ShouldFindPartialSolution() const override { return false; }
  // Stops at the cost radius, or as soon as an area holding the wanted position closed.
  bool ShouldContinueSearch(const SearchNode& node) const override;
  bool ShouldConsiderBridges() const override { return false; }
  CVector3 GetStartPosition() const override { return m_start; }
  void SetStartPosition(const CVector3& position) override { m_start = position; }
  CVector3 GetEndPosition() const override { return m_start; }
  bool HasEndPosition() const override { return false; }

  // The answer: the start until an area is reached.
  const CVector3& GetBestPosition() const { return m_best; }
  float GetBestDistanceSquared() const { return m_bestDistanceSquared; }

 private:
  CVector3 m_start;
  CVector3 m_wanted;
  CVector3 m_best;
  float m_bestDistanceSquared = FLT_MAX;
  float m_maxCost;
};

}  // namespace AI::Pathfinding
