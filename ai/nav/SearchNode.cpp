/*
 * Lends search nodes from two static pools and applies the rules that area and bridge nodes share:
 * how costs are filled in, which of two nodes for one place survives, and what closing a node
 * does. Free nodes are chained through m_parent, the field that holds the previous step of the
 * path while a node is in use. SearchNodePools::Init must run first, as both free lists are empty
 * until then and requests are refused.
 */
#include "ai/nav/SearchNode.h"

#include "ai/nav/AreaSearchNode.h"
#include "ai/nav/BridgeSearchNode.h"
#include "ai/nav/IPathfinderStrategy.h"
#include "ai/nav/SearchNodeQueue.h"
#include "core/Print.h"

namespace AI::Pathfinding {

namespace {

constinit AreaSearchNode s_areaSearchNodePool[SearchNodePools::kAreaNodes];
constinit BridgeSearchNode s_bridgeSearchNodePool[SearchNodePools::kBridgeNodes];
constinit SearchNode* s_areaSearchNodeFreeList = nullptr;
constinit SearchNode* s_bridgeSearchNodeFreeList = nullptr;
constinit SearchNodePoolStatistics s_statistics;

void Raise(int& inUse, int& highWater) {
  ++inUse;
  if (inUse > highWater) highWater = inUse;
}

}  // namespace

void SearchNode::MarkAsSolutionNode() {
  m_flags |= kClosed;
  if (m_parent != nullptr && m_exitIndexFromParent != kNoIndex) {
    if (BridgeSearchNode* bridge = m_parent->AsBridge()) bridge->SetExitAliasIndex(m_exitIndexFromParent);
  }
}

// The call may delete the new node, so the caller must not use its pointer afterwards. Against a
// queued node of total 12, a new one of 10 takes its place, while one of 12 or 15 is deleted.
void SearchNode::AdmitToQueue(SearchNode* node, SearchNode* previous, SearchNodeQueue& queue) {
  if (previous == nullptr) {
    queue.Insert(node);
  } else if (previous->IsClosed()) {
    node->DeleteNode();
  } else if (node->GetTotalCost() < previous->GetTotalCost()) {
    node->SetSearchNode();
    // Must come before DeleteNode: the old node is found by its queue slot, and a cleared node has
    // slot 0, which RemoveElement ignores, so a stale pointer would stay in the heap.
    queue.ReplaceElement(previous, node);
    previous->DeleteNode();
  } else {
    node->DeleteNode();
  }
}

void SearchNode::ComputeCosts(IPathfinderStrategy& strategy) {
  m_costSoFar = m_parent != nullptr ? strategy.GetCumulativeCost(*m_parent, *this) : 0.0f;
  m_estimatedCost = strategy.GetEstimatedCostToEndPosition(*this);
  m_totalCost = strategy.GetTotalCost(*this);
  m_flags &= static_cast<uint8_t>(~kMarkedForRemoval);
}

void SearchNode::ClearSearchFields() {
  ClearLink();
  m_parent = nullptr;
  m_costSoFar = 0.0f;
  m_estimatedCost = 0.0f;
  m_totalCost = 0.0f;
  m_flags = 0;
  m_exitIndexFromParent = kNoIndex;
  m_queueSlot = 0;
}

// Puts all nodes on the lists, even those in use, so no search may hold one.
void SearchNodePools::Init() {
  // Each node links to the one before it: the last node is handed out first.
  for (int i = 0; i < kAreaNodes; ++i) {
    s_areaSearchNodePool[i].Clear();
    s_areaSearchNodePool[i].m_parent = i > 0 ? &s_areaSearchNodePool[i - 1] : nullptr;
  }
  for (int i = 0; i < kBridgeNodes; ++i) {
    s_bridgeSearchNodePool[i].Clear();
    s_bridgeSearchNodePool[i].m_parent = i > 0 ? &s_bridgeSearchNodePool[i - 1] : nullptr;
  }
  s_areaSearchNodeFreeList = &s_areaSearchNodePool[kAreaNodes - 1];
  s_bridgeSearchNodeFreeList = &s_bridgeSearchNodePool[kBridgeNodes - 1];
  s_statistics = SearchNodePoolStatistics{};
}

AreaSearchNode* SearchNodePools::TakeAreaNode() {
  SearchNode* node = s_areaSearchNodeFreeList;
  if (node == nullptr) {
    ++s_statistics.areaRefusals;
    PRINT_string(PRINT_CHANNEL_ALERT, "A* Pathfinding: Out of area search nodes.\n");
    return nullptr;
  }
  s_areaSearchNodeFreeList = node->m_parent;
  // Left in place, the link would make ComputeCosts take the next free node for the parent.
  node->m_parent = nullptr;
  Raise(s_statistics.areaNodesInUse, s_statistics.areaHighWater);
  return static_cast<AreaSearchNode*>(node);
}

BridgeSearchNode* SearchNodePools::TakeBridgeNode() {
  SearchNode* node = s_bridgeSearchNodeFreeList;
  if (node == nullptr) {
    ++s_statistics.bridgeRefusals;
    PRINT_string(PRINT_CHANNEL_ALERT, "A* Pathfinding: Out of bridge search nodes.\n");
    return nullptr;
  }
  s_bridgeSearchNodeFreeList = node->m_parent;
  node->m_parent = nullptr;
  Raise(s_statistics.bridgeNodesInUse, s_statistics.bridgeHighWater);
  return static_cast<BridgeSearchNode*>(node);
}

// Sets only the link: the other fields must be cleared before, since TakeAreaNode resets m_parent
// alone.
void SearchNodePools::GiveBack(AreaSearchNode* node) {
  node->m_parent = s_areaSearchNodeFreeList;
  s_areaSearchNodeFreeList = node;
  --s_statistics.areaNodesInUse;
}

void SearchNodePools::GiveBack(BridgeSearchNode* node) {
  node->m_parent = s_bridgeSearchNodeFreeList;
  s_bridgeSearchNodeFreeList = node;
  --s_statistics.bridgeNodesInUse;
}

const SearchNodePoolStatistics& SearchNodePools::GetStatistics() { return s_statistics; }

// With 40 nodes in use, a mark of 900 becomes 40, so it does not fall below the current use.
void SearchNodePools::ResetHighWater() {
  s_statistics.areaHighWater = s_statistics.areaNodesInUse;
  s_statistics.bridgeHighWater = s_statistics.bridgeNodesInUse;
  s_statistics.areaRefusals = 0;
  s_statistics.bridgeRefusals = 0;
}

}  // namespace AI::Pathfinding
