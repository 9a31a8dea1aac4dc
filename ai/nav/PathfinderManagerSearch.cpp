// The A* search of the path finder and the post-processing of its path.

#include <cfloat>

#include "ai/nav/AreaSearchNode.h"
#include "ai/nav/BridgeSearchNode.h"
#include "ai/nav/IPathfinderStrategy.h"
#include "ai/nav/PathfinderManager.h"
#include "ai/nav/SearchNodeQueue.h"

namespace AI::Pathfinding {

namespace {

SearchNode* Next(const SearchNode* node) { return static_cast<SearchNode*>(node->GetNextElement()); }

bool SameGroundPoint(const CVector3& a, const CVector3& b) { return a.x == b.x && a.y == b.y; }

// The end of a path: only an area node's entry point can be moved.
void MoveEntryPoint(SearchNode* node, const CVector3& point) {
  if (node->AsBridge() == nullptr) static_cast<AreaSearchNode*>(node)->SetEntryPoint(point);
}

}  // namespace

SearchNode* PathfinderManager::GetFirstPathNode() const { return static_cast<SearchNode*>(GetHead()); }

void PathfinderManager::CleanupAStarPath() {
  while (SearchNode* node = GetFirstPathNode()) {
    RemoveFirstElement(node);
    node->DeleteNode();
  }
}

void PathfinderManager::ForgetRig(const RuntimeRig::IRigInstance* rig) {
  for (SearchNode* node = GetFirstPathNode(); node != nullptr; node = Next(node)) {
    BridgeSearchNode* bridge = node->AsBridge();
    if (bridge != nullptr && bridge->GetRig() == rig) bridge->ForgetRig();
  }
}

bool PathfinderManager::ComputeAStarPath(CAreaPathNode* start, CAreaPathNode* target, IPathfinderStrategy& strategy) {
  CleanupAStarPath();
  m_lastNodesExpanded = 0;
  SearchNodeQueue queue;
  AreaSearchNode* first = SearchNodePools::TakeAreaNode();
  if (first == nullptr) return false;
  first->Setup(nullptr, strategy, start, -1, SearchNode::kNoIndex);
  queue.Insert(first);
  SearchNode* best = nullptr;
  while (SearchNode* node = queue.TakeCheapest()) {
    if (!strategy.ShouldContinueSearch(*node)) {
      node->DeleteNode();
      break;
    }
    node->ApplyStrategy(strategy);
    node->MarkAsSolutionNode();
    AddElementAtEnd(node);
    ++m_lastNodesExpanded;
    if (node->IsTargetAreaReached(target)) {
      best = node;
      break;
    }
    node->AddNeighborsAndBridgesToSearchQueue(target, queue, strategy);
  }
  while (SearchNode* node = queue.TakeCheapest()) node->DeleteNode();
  if (!strategy.ShouldFindSolution()) return false;
  if (best == nullptr && strategy.ShouldFindPartialSolution()) {
    best = BestPartialNode();
    if (best != nullptr) {
      CVector3 nearest;
      if (best->GetClosestPositionSquared(strategy.GetEndPosition(), nearest) < FLT_MAX)
        strategy.SetEndPosition(nearest);
    }
  }
  if (best == nullptr) return false;
  TrimSolution(best);
  SmoothPath();
  OptimizePath(strategy.GetEndPosition());
  return true;
}

SearchNode* PathfinderManager::BestPartialNode() const {
  SearchNode* best = nullptr;
  for (SearchNode* node = GetFirstPathNode(); node != nullptr; node = Next(node)) {
    // A partial path never ends on a rig: its end is handled as an area's (the end
    // point replaces the last entry point, the end is tested against its area), which
    // a bridge has not got.
    if (node->AsBridge() != nullptr) continue;
    if (best == nullptr || node->GetEstimatedCost() < best->GetEstimatedCost()) best = node;
  }
  return best;
}

void PathfinderManager::TrimSolution(SearchNode* best) {
  for (SearchNode* node = best; node != nullptr; node = node->GetParent()) {
    node->ResetSearchNode();
    node->ToggleClosed();
  }
  // Nodes still closed were closed off the path.
  while (SearchNode* node = GetFirstPathNode()) {
    RemoveFirstElement(node);
    if (node->IsClosed()) {
      node->ClearClosed();
      node->DeleteNode();
    }
  }
  for (SearchNode* node = best; node != nullptr; node = node->GetParent()) AddElementAtBeginning(node);
  // A bridge is left through the exit that leads to the next node of the path.
  for (SearchNode* node = GetFirstPathNode(); node != nullptr; node = Next(node)) {
    SearchNode* next = Next(node);
    BridgeSearchNode* bridge = node->AsBridge();
    if (bridge != nullptr && next != nullptr && next->GetExitIndexFromParent() != SearchNode::kNoIndex)
      bridge->SetExitAliasIndex(next->GetExitIndexFromParent());
  }
}

void PathfinderManager::SmoothPath() {
  SearchNode* last = static_cast<SearchNode*>(GetTail());
  if (last == nullptr) return;
  // From the second-to-last node back to the second: each node's predecessor on the
  // path is its parent.
  SearchNode* successor = last;
  for (SearchNode* node = last->GetParent(); node != nullptr && node->GetParent() != nullptr;
       node = node->GetParent()) {
    node->SmoothPathSegment(*node->GetParent(), *successor);
    successor = node;
  }
}

void PathfinderManager::SuggestBetween(SearchNode* from, SearchNode* to) {
  for (SearchNode* node = Next(from); node != nullptr && node != to; node = Next(node)) {
    if (!node->IsMarkedForRemoval()) node->SuggestToBeOptimized();
  }
}

void PathfinderManager::OptimizePath(const CVector3& end) {
  SearchNode* head = GetFirstPathNode();
  if (head == nullptr || GetCount() == 1) return;
  if (GetCount() == 2) {
    SearchNode* last = Next(head);
    if (SameGroundPoint(head->GetEntryPoint(), last->GetEntryPoint()) || head->DirectPathToPositionOk(end, *last))
      MoveEntryPoint(last, end);
    RemoveMarkedNodes();
    return;
  }
  SearchNode* z = static_cast<SearchNode*>(GetTail());
  SearchNode* y = z->GetParent();
  SearchNode* x = y->GetParent();
  if (y->DirectPathToPositionOk(end, *z)) MoveEntryPoint(z, end);
  while (x != nullptr && y != nullptr && z != nullptr) {
    if (head->DirectPathToPositionOk(z->GetEntryPoint(), *z)) {
      SuggestBetween(head, z);
      break;
    }
    if (x->DirectPathToSearchNodeOk(*z) || SameGroundPoint(y->GetEntryPoint(), x->GetEntryPoint())) {
      y->SuggestToBeOptimized();
      y = x;
      x = x->GetParent();
    } else if (x != head && head->DirectPathToPositionOk(y->GetEntryPoint(), *y)) {
      SuggestBetween(head, y);
      break;
    } else {
      z = y;
      y = x;
      x = x->GetParent();
    }
  }
  RemoveMarkedNodes();
}

void PathfinderManager::RemoveMarkedNodes() {
  SearchNode* previous = nullptr;
  SearchNode* node = GetFirstPathNode();
  while (node != nullptr) {
    SearchNode* next = Next(node);
    if (node->IsMarkedForRemoval()) {
      if (previous == nullptr) {
        RemoveFirstElement(node);
      } else {
        RemoveElementGivenPrevious(node, previous);
      }
      node->DeleteNode();
    } else {
      // The path's nodes keep their predecessor on the path as their parent.
      node->ReparentForPath(previous);
      previous = node;
    }
    node = next;
  }
}

}  // namespace AI::Pathfinding
