#pragma once
// The nodes of a path search: an area node stands for crossing one navigation area, a
// bridge node for traversing one rig (entered through one of its entry aliases, left
// through one of its exit aliases). Nodes come from two fixed pools of 1535 each, never
// from the heap; each area and rig points back at its current node, so a second path
// to it finds the node made already. The nodes carry the path's geometry: each knows
// its entry point, computes its successors' entry points, smooths its own and tests
// straight walks. Main thread only.

#include <cstdint>

#include "ai/nav/CLinkedList.h"
#include "core/CVector3.h"

namespace AI::Pathfinding {

class AreaSearchNode;
class BridgeSearchNode;
class CAreaPathNode;
class ISolutionNode;
class IPathfinderStrategy;
class SearchNodeQueue;

class SearchNode : public CLinkedListElement {
 public:
  static constexpr uint8_t kClosed = 0x80;
  static constexpr uint8_t kMarkedForRemoval = 0x40;
  static constexpr uint16_t kNoIndex = 0xFFFF;

  virtual ~SearchNode() = default;
  // Closes the node; a node left through a bridge exit tells the bridge which exit.
  virtual void MarkAsSolutionNode();
  virtual void SuggestToBeOptimized() = 0;
  virtual CVector3 GetEntryPoint() const = 0;
  // Where the path turns at the node: an area's entry point, a bridge's exit alias.
  virtual CVector3 GetPivotPoint() const = 0;
  virtual CAreaPathNode* GetEntryAreaNode() const = 0;
  virtual CAreaPathNode* GetExitAreaNode() const = 0;
  // Point the area (rig) at this node / at nothing.
  virtual void SetSearchNode() = 0;
  virtual void ResetSearchNode() = 0;
  // A straight walk from this node to the position in the other node's entry area.
  virtual bool DirectPathToPositionOk(const CVector3& position, const SearchNode& other) const = 0;
  virtual bool DirectPathToSearchNodeOk(const SearchNode& other) const = 0;
  virtual bool IsTargetAreaReached(const CAreaPathNode* target) const = 0;
  virtual float GetCostMultiplier() const = 0;
  virtual float GetClosestPositionSquared(const CVector3& point, CVector3& out) const = 0;
  virtual void ApplyStrategy(IPathfinderStrategy& strategy) = 0;
  virtual void AddNeighborsAndBridgesToSearchQueue(const CAreaPathNode* target, SearchNodeQueue& queue,
                                                   IPathfinderStrategy& strategy) = 0;
  virtual void SmoothPathSegment(const SearchNode& previous, const SearchNode& next) = 0;
  // A copy of the node for the path's user; null when memory is short.
  virtual ISolutionNode* CreateSolutionNode() const = 0;
  // Clears the node and gives it back to its pool.
  virtual void DeleteNode() = 0;
  virtual void ComputeEntryPointFor(AreaSearchNode& node) const = 0;
  virtual void ComputeEntryPointFor(BridgeSearchNode& node) const = 0;
  virtual BridgeSearchNode* AsBridge() { return nullptr; }

  SearchNode* GetParent() const { return m_parent; }
  float GetCostSoFar() const { return m_costSoFar; }
  float GetEstimatedCost() const { return m_estimatedCost; }
  float GetTotalCost() const { return m_totalCost; }
  uint8_t GetFlags() const { return m_flags; }
  bool IsClosed() const { return (m_flags & kClosed) != 0; }
  void ToggleClosed() { m_flags ^= kClosed; }
  void ClearClosed() { m_flags &= static_cast<uint8_t>(~kClosed); }
  bool IsMarkedForRemoval() const { return (m_flags & kMarkedForRemoval) != 0; }
  uint16_t GetExitIndexFromParent() const { return m_exitIndexFromParent; }
  // The node's heap slot while it waits in a queue; 0 otherwise.
  uint32_t GetQueueSlot() const { return m_queueSlot; }
  void SetQueueSlot(uint32_t slot) { m_queueSlot = slot; }
  // After nodes of a finished path were removed: the node before it on the path.
  void ReparentForPath(SearchNode* previous) { m_parent = previous; }

 protected:
  // A new node for an area or rig that may have one already: the cheaper open node
  // stays (a tie keeps the older one), a closed one is never reopened.
  static void AdmitToQueue(SearchNode* node, SearchNode* previous, SearchNodeQueue& queue);
  // g from the parent (0 for the start), then h and the total.
  void ComputeCosts(IPathfinderStrategy& strategy);
  // Back to a fresh node of the pool.
  void ClearSearchFields();

  SearchNode* m_parent = nullptr;  // in a free pool: the next free node
  float m_costSoFar = 0.0f;
  float m_estimatedCost = 0.0f;
  float m_totalCost = 0.0f;
  uint8_t m_flags = 0;
  uint16_t m_exitIndexFromParent = kNoIndex;
  uint32_t m_queueSlot = 0;

  friend class SearchNodePools;
};

// Use of the two pools, for the search's statistics.
struct SearchNodePoolStatistics {
  int areaNodesInUse = 0;
  int bridgeNodesInUse = 0;
  int areaHighWater = 0;
  int bridgeHighWater = 0;
  // Nodes asked for while the pool was empty (each a neighbour the search skipped).
  int areaRefusals = 0;
  int bridgeRefusals = 0;
};

class SearchNodePools {
 public:
  static constexpr int kAreaNodes = 1535;
  static constexpr int kBridgeNodes = 1535;

  // Threads both pools into their free lists (the last node is handed out first).
  static void Init();
  // A fresh node, or null (with the pool's message) when the pool is empty.
  static AreaSearchNode* TakeAreaNode();
  static BridgeSearchNode* TakeBridgeNode();
  static void GiveBack(AreaSearchNode* node);
  static void GiveBack(BridgeSearchNode* node);
  static const SearchNodePoolStatistics& GetStatistics();
  // Starts the high-water marks again from the nodes in use, and the refusals from 0.
  static void ResetHighWater();
};

}  // namespace AI::Pathfinding
