#pragma once
// The path finder of the level's navigation network: one instance. The manager holds
// no area network, so it knows no area to move a point onto. Main thread only.

class CVector3;

namespace AI::Pathfinding {

class CAreaPathNode;

class PathfinderManager {
 public:
  // Created on first use; never null.
  static PathfinderManager* Instance();

  // Moves the point onto the nearest point of the network and answers the area it
  // lies in; without a network, null with the point unchanged.
  CAreaPathNode* GetClosestPointAndPathNode(CVector3& point) const;
};

}  // namespace AI::Pathfinding
