#pragma once
// A search node for crossing one navigation area (ai/nav/SearchNode.h).

#include <cstdint>

#include "ai/nav/SearchNode.h"

namespace AI::Pathfinding {

class AreaSearchNode : public SearchNode {
 public:
  constexpr AreaSearchNode() = default;

  // A node reached from `parent` (null for the start) into `area` through the area's
  // link edge `entryLink` (-1 for the start and for areas entered from a bridge),
  // `exitIndex` naming the bridge exit it was reached through. Returns the area's
  // node before this one, or null.
  SearchNode* Setup(SearchNode* parent, IPathfinderStrategy& strategy, CAreaPathNode* area, int16_t entryLink,
                    uint16_t exitIndex);

  void SuggestToBeOptimized() override { m_flags |= kMarkedForRemoval; }
  CVector3 GetEntryPoint() const override { return m_entryPoint; }
  CVector3 GetPivotPoint() const override { return m_entryPoint; }
  CAreaPathNode* GetEntryAreaNode() const override { return m_area; }
  CAreaPathNode* GetExitAreaNode() const override { return m_area; }
  void SetSearchNode() override;
  void ResetSearchNode() override;
  bool DirectPathToPositionOk(const CVector3& position, const SearchNode& other) const override;
  bool DirectPathToSearchNodeOk(const SearchNode& other) const override;
  bool IsTargetAreaReached(const CAreaPathNode* target) const override;
  float GetCostMultiplier() const override;
  float GetClosestPositionSquared(const CVector3& point, CVector3& out) const override;
  void ApplyStrategy(IPathfinderStrategy& strategy) override;
  void AddNeighborsAndBridgesToSearchQueue(const CAreaPathNode* target, SearchNodeQueue& queue,
                                           IPathfinderStrategy& strategy) override;
  void SmoothPathSegment(const SearchNode& previous, const SearchNode& next) override;
  ISolutionNode* CreateSolutionNode() const override;
  void DeleteNode() override;
  void ComputeEntryPointFor(AreaSearchNode& node) const override;
  void ComputeEntryPointFor(BridgeSearchNode& node) const override;

  CAreaPathNode* GetArea() const { return m_area; }
  int16_t GetEntryLink() const { return m_entryLink; }
  void SetEntryPoint(const CVector3& point) { m_entryPoint = point; }

 private:
  friend class SearchNodePools;
  // Clears the area's back pointer when it names this node, then the search fields.
  void Clear();

  CVector3 m_entryPoint{0.0f, 0.0f, 0.0f};
  CAreaPathNode* m_area = nullptr;
  int16_t m_entryLink = -1;
};

}  // namespace AI::Pathfinding
