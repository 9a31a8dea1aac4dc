#pragma once
// A search node for traversing one rig (ai/nav/SearchNode.h): entered through one of its
// entry aliases, left through one of its exit aliases, which may lie in another area.
// The aliases are read from the rig afresh each time.

#include <cstdint>

#include "ai/nav/SearchNode.h"
#include "core/NameCrc.h"

namespace AI::RuntimeRig {
class IRigInstance;
struct RigAlias;
}  // namespace AI::RuntimeRig

namespace AI::Pathfinding {

class BridgeSearchNode : public SearchNode {
 public:
  // The animation of the entry aliases a cover rig is entered through from another rig.
  static constexpr uint32_t kCrouchAnimation = NameCrc("CROUCH");
  // Steps away from a cover rig cost this share of their length.
  static constexpr float kCoverCostMultiplier = 0.55f;

  constexpr BridgeSearchNode() = default;

  // A fresh node from the pool, or null (with the pool's message).
  static BridgeSearchNode* GetFreeNode();

  // A node reached from `parent` onto the rig. Returns the rig's node before this one,
  // or null.
  SearchNode* Setup(SearchNode* parent, IPathfinderStrategy& strategy, RuntimeRig::IRigInstance* rig,
                    uint16_t exitIndex);

  // Bridges stay on a path whatever the optimiser suggests.
  void SuggestToBeOptimized() override {}
  // The entry alias; the rig's position when there is none.
  CVector3 GetEntryPoint() const override;
  // The exit alias; the rig's position when there is none.
  CVector3 GetPivotPoint() const override;
  CAreaPathNode* GetEntryAreaNode() const override;
  CAreaPathNode* GetExitAreaNode() const override;
  void SetSearchNode() override;
  void ResetSearchNode() override;
  bool DirectPathToPositionOk(const CVector3& position, const SearchNode& other) const override;
  bool DirectPathToSearchNodeOk(const SearchNode& other) const override;
  bool IsTargetAreaReached(const CAreaPathNode*) const override { return false; }
  float GetCostMultiplier() const override;
  float GetClosestPositionSquared(const CVector3& point, CVector3& out) const override;
  void ApplyStrategy(IPathfinderStrategy& strategy) override;
  void AddNeighborsAndBridgesToSearchQueue(const CAreaPathNode* target, SearchNodeQueue& queue,
                                           IPathfinderStrategy& strategy) override;
  void SmoothPathSegment(const SearchNode&, const SearchNode&) override {}
  ISolutionNode* CreateSolutionNode() const override;
  void DeleteNode() override;
  void ComputeEntryPointFor(AreaSearchNode& node) const override;
  void ComputeEntryPointFor(BridgeSearchNode& node) const override;
  BridgeSearchNode* AsBridge() override { return this; }

  // The entry alias nearest the point becomes the entry (context 1: only "CROUCH"
  // entries of a cover rig qualify); without one the entry stays as it was.
  void UseEntryPointClosestTo(const CVector3& point, int context);
  RuntimeRig::IRigInstance* GetRig() const { return m_rig; }
  uint16_t GetEntryAliasIndex() const { return m_entryAliasIndex; }
  uint16_t GetExitAliasIndex() const { return m_exitAliasIndex; }
  void SetExitAliasIndex(uint16_t index) { m_exitAliasIndex = index; }
  // The rig is going: the node forgets it.
  void ForgetRig() { m_rig = nullptr; }

 private:
  friend class SearchNodePools;
  void Clear();
  // The alias of the index, as the rig gives it now; false when there is none.
  bool EntryAlias(RuntimeRig::RigAlias& alias) const;
  bool ExitAlias(RuntimeRig::RigAlias& alias) const;
  CVector3 RigPosition() const;
  bool IsCoverRig() const;

  RuntimeRig::IRigInstance* m_rig = nullptr;
  uint16_t m_entryAliasIndex = kNoIndex;
  uint16_t m_exitAliasIndex = kNoIndex;
};

}  // namespace AI::Pathfinding
