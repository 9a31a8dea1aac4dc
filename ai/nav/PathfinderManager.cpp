/*
 * Connects the level's area network with the searches run over it. ExecuteStrategy puts the
 * strategy's start, and its end if it has one, on the network before handing both areas to the A*
 * search, whose resulting path stays in this object's list. That path refers to the network, so it
 * is dropped before a network is imported or cleared. Objects are filed in per-area lists found
 * through the same nearest-area lookup.
 */
#include "ai/nav/PathfinderManager.h"

#include <cfloat>

#include "ai/nav/AreaPathBSP.h"
#include "ai/nav/CAreaPathNode.h"
#include "ai/nav/IAreaPathNodeObject.h"
#include "ai/nav/IPathfinderStrategy.h"
#include "ai/nav/ObjectiveRefinementStrategy.h"
#include "ai/nav/SearchNode.h"
#include "world/MotionProbes.h"

namespace AI::Pathfinding {

namespace {

// Cost multipliers fall by this much a tick until they reach 1.0.
constexpr float kCostDecayPerTick = 0.01f;

}  // namespace

PathfinderManager* PathfinderManager::Instance() {
  // Constant initialisation means the object needs no construction at run time, whichever caller
  // comes first.
  static constinit PathfinderManager pathfinderManager;
  return &pathfinderManager;
}

void PathfinderManager::Init() {
  // The last path goes back to the pools before they are threaded again.
  CleanupAStarPath();
  SearchNodePools::Init();
  Reset();
}

void PathfinderManager::Update(float dt) {
  for (int32_t i = 0; i < g_iNumPathFindingAreas; ++i) {
    CAreaPathNode& area = g_pPathFindingAreas[i];
    float multiplier = area.costMultiplier;
    if (multiplier > 1.0f) multiplier -= kCostDecayPerTick * dt;
    // Catches the overshoot of the last step, such as 1.005 falling to 0.995 at a dt of 1, and
    // lifts values that were already below 1.0.
    if (multiplier <= 1.0f) multiplier = 1.0f;
    area.costMultiplier = multiplier;
  }
}

void PathfinderManager::Reset() {
  ResetAreaPathNodes();
  CleanupAStarPath();
}

void PathfinderManager::Shutdown() {
  // Must come before the network is cleared, because it walks the area table.
  ResetAreaPathNodes();
  CleanupAStarPath();
  ClearAreaPathNodeNetwork();
}

void PathfinderManager::ImportLevelAreaNetwork(void* block, uint32_t size,
                                                const kestrel::scriptobjects::AreaNetworkTables* tables,
                                                const char* name) {
  PathfinderManager& manager = *Instance();
  if (tables != nullptr) manager.ImportAreaPathNodeNetwork(block, size, *tables, name);
  else manager.ImportAreaPathNodeNetwork(static_cast<BPDHeader*>(block), size, name);
}

bool PathfinderManager::ImportAreaPathNodeNetwork(BPDHeader* header, uint32_t size, const char* name) {
  CleanupAStarPath();
  return CAreaPathNode::ImportAreaPathNodeNetwork(header, size, name);
}

bool PathfinderManager::ImportAreaPathNodeNetwork(void* block, uint32_t size,
                                                  const kestrel::scriptobjects::AreaNetworkTables& tables,
                                                  const char* name) {
  CleanupAStarPath();
  return CAreaPathNode::ImportAreaPathNodeNetwork(block, size, tables, name);
}

CAreaPathNode* PathfinderManager::GetClosestPointAndPathNode(CVector3& point) const {
  const BPDPathFindingBSPBranch* branches = GetPathFindingBranches();
  if (branches == nullptr || g_pPathFindingAreas == nullptr) return nullptr;
  CAreaPathNode* area = nullptr;
  // The lookup writes to a copy, so the caller's point stays as it was when no area is found.
  CVector3 found = point;
  CAreaPathNode::GetClosestPointAndPathNodeBSPBranchTest(branches, 0, point, area, found, FLT_MAX);
  if (area != nullptr) point = found;
  return area;
}

void PathfinderManager::DisableOverlappingNodes(Physics::ObjectId phantom) {
  if (phantom == 0) return;
  CVector3 minimum, maximum;
  Physics::GetObjectAabb(phantom, minimum, maximum);
  // The axis-aligned box stands in for the phantom's shape, so a rotated phantom can cover more
  // ground than it fills.
  AreaPathBSP::DisableOverlappingBox(minimum, maximum, phantom);
}

void PathfinderManager::ResetAreaPathNodes() {
  for (int32_t i = 0; i < g_iNumPathFindingAreas; ++i) g_pPathFindingAreas[i].enabled = 1;
}

bool PathfinderManager::AddAreaPathNodeObject(IAreaPathNodeObject* object) {
  if (g_areaPathNodeObjects == nullptr) return false;
  // A local copy, which the lookup moves onto the network; the object's own position is not
  // changed.
  CVector3 position = object->PNO_GetPosition();
  const CAreaPathNode* area = GetClosestPointAndPathNode(position);
  if (area == nullptr) return false;
  AreaPathNodeObjectHead& head = g_areaPathNodeObjects[CAreaPathNode::GetIndexByPathNode(area)];
  IAreaPathNodeObject* first = head.PNO_GetNext();
  object->PNO_SetNext(first);
  // The head serves as the first object's predecessor, so removal can unlink any object without
  // knowing its area or treating the first one specially.
  object->PNO_SetPrev(&head);
  if (first != nullptr) first->PNO_SetPrev(object);
  head.PNO_SetNext(object);
  return true;
}

bool PathfinderManager::RemovedAreaPathNodeObject(IAreaPathNodeObject* object) {
  IAreaPathNodeObject* previous = object->PNO_GetPrev();
  IAreaPathNodeObject* next = object->PNO_GetNext();
  if (previous != nullptr) previous->PNO_SetNext(next);
  if (next != nullptr) next->PNO_SetPrev(previous);
  // Cleared links make a second removal harmless: with both null nothing is relinked, and the
  // answer is still true.
  object->PNO_SetNext(nullptr);
  object->PNO_SetPrev(nullptr);
  return true;
}

int PathfinderManager::FindDestinationOnNetwork(const CVector3& position, CVector3& out, CAreaPathNode*& area) const {
  CVector3 found = position;
  area = GetClosestPointAndPathNode(found);
  if (area == nullptr) return kNoNetwork;
  // Tested against the position as asked, because the lookup may have changed the height of its
  // copy. A contained position is returned with its own height.
  if (area->ContainsPoint(position)) {
    out = position;
    return kOnNetwork;
  }
  out = found;
  const float distance = area->GetClosestPositionSquared(position, out);
  // A position exactly on the perimeter has distance zero and counts as on the network, even if
  // the containment test refused it.
  return distance == 0.0f ? kOnNetwork : kMovedOntoNetwork;
}

int PathfinderManager::ExecuteStrategy(SoldierAI*, IPathfinderStrategy& strategy,
                                       AStarDestinationInfo destinationInfo) {
  CVector3 start = strategy.GetStartPosition();
  CAreaPathNode* startArea = GetClosestPointAndPathNode(start);
  // A point moved onto an area's edge passes: containment allows 0.05 round each edge.
  if (startArea == nullptr || !startArea->ContainsPoint(start)) return -1;
  // The strategy measures from the moved start from here on, so this must precede the search.
  strategy.SetStartPosition(start);
  CAreaPathNode* target = nullptr;
  if (strategy.HasEndPosition()) {
    CVector3 end;
    const int code = FindDestinationOnNetwork(strategy.GetEndPosition(), end, target);
    // A moved end is accepted only with a nonzero destination info; without any area the search
    // fails whatever the info says.
    if (code == kNoNetwork || (code == kMovedOntoNetwork && destinationInfo == 0)) return -1;
    strategy.SetEndPosition(end);
  }
  // The target is still null for a strategy without an end position, leaving the strategy or an
  // empty queue to end the search.
  return ComputeAStarPath(startArea, target, strategy) ? 1 : -1;
}

CVector3 PathfinderManager::GetRefinedPosition(const CVector3& start, const CVector3& wanted, float radius) {
  ObjectiveRefinementStrategy strategy(start, wanted, radius);
  // The result is ignored: this strategy asks for no solution path, so the call answers -1 even
  // after visiting areas. The answer is gathered in the strategy during the visits, and is the
  // original start if there were none.
  ExecuteStrategy(nullptr, strategy, 1);
  return strategy.GetBestPosition();
}

}  // namespace AI::Pathfinding
