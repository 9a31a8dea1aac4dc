#pragma once
// An agent's (or a squad's) path requests: a start and an end, possibly rigs at
// either end, turned into a short list of solution nodes (ai/nav/SolutionNode.h) for the
// locomotion and tactics code to walk, with the aliases through which the agent
// leaves and enters rigs and the locomotion type that suits the path's length. It also
// refines wanted positions onto the reachable network and turns a rig to face an
// approach. The controller owns its solution nodes. Main thread only.

#include <cstdint>

#include "ai/nav/IRigInstance.h"
#include "ai/nav/PathfinderManager.h"

class SoldierAI;

namespace AI::Pathfinding {

class ISolutionNode;

struct PathFindInfo {
  CVector3 startPosition{0.0f, 0.0f, 0.0f};
  CVector3 endPosition{0.0f, 0.0f, 0.0f};
  SoldierAI* agent = nullptr;  // null for a plain query
  // When given, the rig's position replaces the start (end), and the path leaves
  // (enters) the rig through its best alias.
  RuntimeRig::IRigInstance* startRig = nullptr;
  RuntimeRig::IRigInstance* endRig = nullptr;
  uint8_t orientEndRig = 0;  // turn the end rig to face the approach
  AStarDestinationInfo destinationInfo = 1;
  // The speed class of the wanted speed (the locomotion bank's motion speed enum).
  int32_t motionSpeedClass = 2;
  // Out.
  RuntimeRig::RigAlias startAlias;
  RuntimeRig::RigAlias endAlias;
  uint8_t startAliasFound = 0;
  uint8_t endAliasFound = 0;
  float pathLength = 0.0f;
  int32_t locomotionType = RuntimeRig::RigAlias::kLong;
  int32_t result = -1;  // 1 success, -1 failure
};

class PathfinderController {
 public:
  static constexpr uint32_t kSolutionSlots = 50;
  // The solution a search fills; the last two slots stay empty.
  static constexpr uint32_t kMaxSearchSolution = 48;
  // An agent this near its destination needs no search.
  static constexpr float kNoSearchDistance = 0.5f;
  // Paths shorter than this are walked with short locomotion.
  static constexpr float kShortPathLength = 6.0f;

  PathfinderController() = default;
  ~PathfinderController() { ClearSolution(); }
  PathfinderController(const PathfinderController&) = delete;
  PathfinderController& operator=(const PathfinderController&) = delete;

  void Init() {}
  void DebugDraw(uint8_t, uint8_t, uint8_t) const {}
  // Finds the path; the result is also stored in the info.
  int Pathfind(PathFindInfo& info);
  ISolutionNode* GetSolutionNode(uint32_t index) const { return m_solution[index]; }
  uint32_t GetSolutionCount() const { return m_count; }
  // Deletes the nodes, last first.
  void ClearSolution();
  // The reachable network point nearest the wanted position within the radius of
  // path cost from the reference; the reference itself when it is off the network.
  CVector3 GetRefinedPosition(const CVector3& reference, const CVector3& wanted, float radius) const;
  // The solution of the path in the path finder's list, from start to end.
  void EstablishSolution(const CVector3& start, const CVector3& end);
  // The length of the solution walked from the agent's position.
  float GetLastComputedPathLength(const SoldierAI& agent) const;
  // Turns the rig about the vertical so its front faces the approach point.
  static void OrientRigToPath(RuntimeRig::IRigInstance& rig, const CVector3& approach);

 private:
  void Append(ISolutionNode* node);
  // Two points, start then end.
  void SetStraightSolution(const CVector3& start, const CVector3& end);

  ISolutionNode* m_solution[kSolutionSlots] = {};
  uint32_t m_count = 0;
};

}  // namespace AI::Pathfinding
