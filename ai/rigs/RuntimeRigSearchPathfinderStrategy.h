#pragma once
// The rigs of a type within a path distance of a point: a uniform-cost expansion from
// the query's position that collects, for every area it closes, the rigs registered
// there within the query's radius and cost. Answers the rig manager's queries
// (ai/rigs/RigManager.h). Main thread only.

#include "ai/nav/IPathfinderStrategy.h"

namespace AI::RuntimeRig {
class RigQuery;
}

namespace AI::Pathfinding {

class RuntimeRigSearchPathfinderStrategy : public IPathfinderStrategy {
 public:
  explicit RuntimeRigSearchPathfinderStrategy(RuntimeRig::RigQuery& query);

  void VisitArea(AreaSearchNode& node) override;
  void VisitBridge(BridgeSearchNode&) override {}
  bool ShouldFindSolution() const override { return false; }
  bool ShouldFindPartialSolution() const override { return false; }
  bool ShouldContinueSearch(const SearchNode& node) const override;
  bool ShouldConsiderBridges() const override { return false; }
  float GetEstimatedCostToEndPosition(const SearchNode&) const override { return 0.0f; }
  CVector3 GetStartPosition() const override;
  // The query keeps the start as the search snapped it onto the network.
  void SetStartPosition(const CVector3& position) override;
  CVector3 GetEndPosition() const override;
  bool HasEndPosition() const override { return false; }

 private:
  RuntimeRig::RigQuery& m_query;
  float m_radiusSquared;
};

}  // namespace AI::Pathfinding
