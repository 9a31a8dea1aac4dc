#pragma once
// The path of an agent from a start to a destination, allowed to use rigs as bridges:
// cover rigs only where the cover protects the soldier from his threat
// (ai/rigs/CoverPoint.h). A search without an agent settles for a partial path. Main thread
// only.

#include <cstdint>

#include "ai/nav/IPathfinderStrategy.h"
#include "ai/rigs/CoverPoint.h"

namespace AI::Pathfinding {

class CDefaultPathfinderStrategy : public IPathfinderStrategy {
 public:
  // The cost the path controller allows a path.
  static constexpr float kDefaultMaxCost = 500.0f;

  // The agent's threat (null: no agent) is copied.
  CDefaultPathfinderStrategy(const CVector3& start, const CVector3& end, float maxCost, const CoverThreat* agentThreat)
      : m_start(start), m_end(end), m_maxCost(maxCost), m_hasAgent(agentThreat != nullptr) {
    if (agentThreat != nullptr) m_threat = *agentThreat;
  }

  void VisitArea(AreaSearchNode&) override {}
  void VisitBridge(BridgeSearchNode&) override {}
  bool ShouldFindSolution() const override { return true; }
  bool ShouldFindPartialSolution() const override { return !m_hasAgent; }
  // Nodes within the maximum cost go on, and so do nodes near the start whose
  // estimate alone is large (cost so far within a quarter of the maximum).
  bool ShouldContinueSearch(const SearchNode& node) const override;
  bool ShouldAddBridge(const SearchNode& from, const RuntimeRig::IRigInstance& rig) const override;
  bool ShouldConsiderBridges() const override { return true; }
  CVector3 GetStartPosition() const override { return m_start; }
  void SetStartPosition(const CVector3& position) override { m_start = position; }
  CVector3 GetEndPosition() const override { return m_end; }
  void SetEndPosition(const CVector3& position) override { m_end = position; }
  bool HasEndPosition() const override { return true; }

 private:
  CVector3 m_start;
  CVector3 m_end;
  float m_maxCost;
  bool m_hasAgent;
  CoverThreat m_threat;
};

}  // namespace AI::Pathfinding
