#pragma once
// The path finder: the single owner of path searching over the level's area network
// (ai/nav/CAreaPathNode.h). One A* search runs at a time, to completion, inside the call,
// under a strategy (ai/nav/IPathfinderStrategy.h) that decides costs, the heuristic, when
// to stop and what to collect. After a search that found its target the closed nodes
// are trimmed to the path, the crossing points smoothed and the nodes a straight walk
// makes unnecessary removed; the manager's list then holds the path, start first,
// until the next search. It also fronts the network's services: the nearest point of
// the network, the per-area object lists, switching areas on and off and the decay of
// their cost multipliers. Started, stepped, reset and shut down by the global AI.
// Main thread only.

#include <cstdint>

#include "ai/nav/CLinkedList.h"
#include "core/CVector3.h"
#include "world/HavokBase.h"

class SoldierAI;

namespace AI::RuntimeRig {
class IRigInstance;
}

namespace kestrel::scriptobjects {
struct AreaNetworkTables;
}

namespace AI::Pathfinding {

class CAreaPathNode;
class IAreaPathNodeObject;
class IPathfinderStrategy;
class SearchNode;
struct BPDHeader;

// Whether a destination off the network may be replaced by the network's nearest
// point (any value but 0) or must lie on it where it is asked for (0).
using AStarDestinationInfo = int32_t;

class PathfinderManager : public CLinkedList {
 public:
  // FindDestinationOnNetwork's answers.
  enum DestinationCode : int { kOnNetwork = 1, kMovedOntoNetwork = 2, kNoNetwork = -2 };

  // Created on first use; never null.
  static PathfinderManager* Instance();

  // Level start: the node pools threaded, then Reset.
  void Init();
  // Each AI frame, dt in ticks: every area's cost multiplier above 1.0 falls by 0.01 a
  // tick; one at or below 1.0 becomes exactly 1.0.
  void Update(float dt);
  // Level restart: every area enabled, the last path dropped.
  void Reset();
  // Level end: every area enabled, the last path dropped, the network forgotten.
  void Shutdown();

  // The level's path-finding block (ai/nav/CAreaPathNode.h); false when it gives no network.
  bool ImportAreaPathNodeNetwork(BPDHeader* header, uint32_t size, const char* name);
  // A network inside a larger block (ai/nav/CAreaPathNode.h); false when it gives no network.
  bool ImportAreaPathNodeNetwork(void* block, uint32_t size, const kestrel::scriptobjects::AreaNetworkTables& tables,
                                 const char* name);
  // The level's import step: a carried network when `tables` is given, the separate
  // block otherwise, into the one manager.
  static void ImportLevelAreaNetwork(void* block, uint32_t size, const kestrel::scriptobjects::AreaNetworkTables* tables,
                                     const char* name);
  // Moves the point onto the nearest point of the enabled network (a point inside an
  // area takes the area's mean height) and answers that area; without a network, null
  // with the point unchanged.
  CAreaPathNode* GetClosestPointAndPathNode(CVector3& point) const;
  // Switches off the areas under a phantom's box.
  void DisableOverlappingNodes(Physics::ObjectId phantom);
  // Switches every area on.
  void ResetAreaPathNodes();
  // Registers the object in the enabled area nearest its position; false without one.
  bool AddAreaPathNodeObject(IAreaPathNodeObject* object);
  // Takes the object out of its area's list (nothing when it is in none).
  bool RemovedAreaPathNodeObject(IAreaPathNodeObject* object);

  // One search under the strategy: 1 on success, -1 on failure (a start off the
  // network, a destination off it with destination info 0, no path). The agent is
  // not used.
  int ExecuteStrategy(SoldierAI* agent, IPathfinderStrategy& strategy, AStarDestinationInfo destinationInfo);
  // The reachable network point nearest `wanted` within a path-cost radius of `start`
  // (ai/nav/ObjectiveRefinementStrategy.h): `wanted` itself when a reached area holds it,
  // `start` when no area is reached.
  CVector3 GetRefinedPosition(const CVector3& start, const CVector3& wanted, float radius);
  // The search from the start area toward the target area (null: none); true when a
  // path (complete or partial) was produced.
  bool ComputeAStarPath(CAreaPathNode* start, CAreaPathNode* target, IPathfinderStrategy& strategy);
  // The destination on the network: the position itself in its area (kOnNetwork), else
  // the nearest area's nearest perimeter point (kOnNetwork when that is the position,
  // else kMovedOntoNetwork); kNoNetwork without an area.
  int FindDestinationOnNetwork(const CVector3& position, CVector3& out, CAreaPathNode*& area) const;

  // Steps of a search.
  void TrimSolution(SearchNode* best);
  void SmoothPath();
  void OptimizePath(const CVector3& end);
  // Drops every node of the list.
  void CleanupAStarPath();
  // A rig is going: the kept path's bridges over it forget it (the path's nodes no
  // longer point back from their rigs, so the rig cannot find them itself).
  void ForgetRig(const RuntimeRig::IRigInstance* rig);

  // The path of the last successful search, start first; null when there is none.
  SearchNode* GetFirstPathNode() const;
  // Nodes the last search closed.
  uint32_t GetLastNodesExpanded() const { return m_lastNodesExpanded; }

 private:
  // The node of the list with the smallest estimate to the end (the earliest closed
  // of equals); bridges cannot end a path.
  SearchNode* BestPartialNode() const;
  // Marks every node strictly between `from` and `to` (list order) for removal.
  void SuggestBetween(SearchNode* from, SearchNode* to);
  void RemoveMarkedNodes();

  uint32_t m_lastNodesExpanded = 0;
};

}  // namespace AI::Pathfinding
