#pragma once
// The binary space partition of the level's navigation areas (ai/nav/AreaPathNodeRecords.h):
// which area's leaf holds a point, and which areas a box reaches. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "world/HavokBase.h"

namespace Physics::StaticObject {
class CollisionInstance;
}

namespace AI::Pathfinding {

class AreaPathBSP {
 public:
  using Visitor = void (*)(int areaIndex);

  // The index of the area whose leaf holds the point; -1 for none (no partition, or a
  // leaf that names no area).
  static int32_t GetCurrentNode(const CVector3& point);
  // Calls the visitor with every area whose leaf the box reaches from the branch and
  // whose polygon overlaps the box. The world object is only handed down.
  static void VisitOverlappingNodes(int32_t branchIndex, const CVector3& minimum, const CVector3& maximum,
                                    Physics::ObjectId worldObject, Visitor visitor);
  // Switches off every area under the body's world box.
  static void DisableOverlappingNodes(const Physics::StaticObject::CollisionInstance& instance);
  // Switches off the areas under a box.
  static void DisableOverlappingBox(const CVector3& minimum, const CVector3& maximum,
                                    Physics::ObjectId worldObject);
};

// Clears the area's enabled flag.
void DisableNodeVisitor(int areaIndex);

}  // namespace AI::Pathfinding
