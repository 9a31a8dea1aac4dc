/*
 * Walks the area partition in three ways. A point descends one path to a single leaf; the
 * nearest-point search takes the near side first and crosses a plane only when the far side could
 * still win; a box goes down each side it reaches and hands overlapping areas to a visitor. The
 * disabling calls use the box walk to clear enabled flags in the shared area array, and the
 * nearest-point search then skips those areas. The network must have been imported first, since
 * the walks rely on its check that the branches form a tree.
 */
#include "ai/nav/AreaPathBSP.h"

#include <cfloat>

#include "ai/nav/CAreaPathNode.h"
#include "world/StaticObjectCollision.h"

namespace AI::Pathfinding {

namespace {

float PlaneValue(const BPDPathFindingBSPBranch& branch, const CVector3& p) {
  return branch.a * p.x + branch.b * p.y + branch.c * p.z + branch.d;
}

// The area a leaf child names; null for a child of 0 or one beyond the network.
CAreaPathNode* LeafArea(int32_t child) {
  // Child -1 is area 0 and child -5 area 4, while 0 gives -1 and so no area. The 64-bit sum cannot
  // overflow for any child value.
  const int64_t index = -(static_cast<int64_t>(child) + 1);
  if (index < 0 || index >= g_iNumPathFindingAreas) return nullptr;
  return &g_pPathFindingAreas[index];
}

// Distances are squared. FLT_MAX means nothing has been found yet, so a search has to start from
// it for a containing area to snap the point; a smaller start admits only perimeter points. When
// the leaf does not win, best and out stay untouched.
float LeafTest(int32_t child, const CVector3& point, CAreaPathNode*& best, CVector3& out, float bestDistance) {
  CAreaPathNode* area = LeafArea(child);
  if (area == nullptr || !area->IsEnabled()) return bestDistance;
  // The first containing area met snaps the point to its mean height; any later one
  // has to beat that vertical distance with a perimeter point.
  if (bestDistance == FLT_MAX && area->ContainsPoint(point)) {
    const float height = area->GetCentroid().z;
    best = area;
    out = CVector3(point.x, point.y, height);
    return (height - point.z) * (height - point.z);
  }
  CVector3 perimeter;
  const float distance = area->GetClosestPositionSquared(point, perimeter);
  if (distance < bestDistance) {
    best = area;
    out = perimeter;
    return distance;
  }
  return bestDistance;
}

float ChildTest(const BPDPathFindingBSPBranch* branches, int32_t child, const CVector3& point, CAreaPathNode*& best,
                CVector3& out, float bestDistance) {
  // Branch 0 is the root and no branch's child, which leaves 0 free to mean a leaf without an
  // area.
  if (child > 0)
    return CAreaPathNode::GetClosestPointAndPathNodeBSPBranchTest(branches, child, point, best, out, bestDistance);
  return LeafTest(child, point, best, out, bestDistance);
}

// The box corner that gives the largest (toward) or smallest plane value.
CVector3 ExtremeCorner(const BPDPathFindingBSPBranch& branch, const CVector3& minimum, const CVector3& maximum,
                       bool largest) {
  const float normal[3] = {branch.a, branch.b, branch.c};
  CVector3 corner;
  for (int axis = 0; axis < 3; ++axis) {
    // For the normal (1, 0, -1) the largest value takes maximum x and minimum z, the smallest the
    // reverse. A zero component adds nothing, so either bound serves.
    const bool takeMax = (normal[axis] > 0.0f) == largest;
    corner[axis] = takeMax ? maximum[axis] : minimum[axis];
  }
  return corner;
}

void VisitChild(int32_t child, const CVector3& minimum, const CVector3& maximum,
                Physics::ObjectId worldObject, AreaPathBSP::Visitor visitor) {
  if (child > 0) {
    AreaPathBSP::VisitOverlappingNodes(child, minimum, maximum, worldObject, visitor);
    return;
  }
  const CAreaPathNode* area = LeafArea(child);
  if (area == nullptr) return;
  const int index = CAreaPathNode::GetIndexByPathNode(area);
  // Reaching a leaf only shows that the box touches its region; the polygon itself still has to
  // overlap.
  if (CAreaPathNode::AStarNodeOverlapsBoundingBox(index, minimum, maximum)) visitor(index);
}

}  // namespace

int32_t AreaPathBSP::GetCurrentNode(const CVector3& point) {
  const BPDPathFindingBSPBranch* branches = GetPathFindingBranches();
  if (branches == nullptr) return -1;
  int32_t index = 0;
  for (;;) {
    const BPDPathFindingBSPBranch& branch = branches[index];
    const int32_t child = PlaneValue(branch, point) >= 0.0f ? branch.front : branch.back;
    // The tree check at import guarantees that this loop ends. A child of 0 comes out as -1.
    if (child <= 0) return -(child + 1);
    index = child;
  }
}

// The enabled flag is not looked at here, so a disabled area can be returned.
CAreaPathNode* CAreaPathNode::GetClosestPathNode(const CVector3& point) {
  if (g_pPathFindingAreas == nullptr) return nullptr;
  const int32_t index = AreaPathBSP::GetCurrentNode(point);
  if (index < 0 || index >= g_iNumPathFindingAreas) return nullptr;
  return &g_pPathFindingAreas[index];
}

float CAreaPathNode::GetClosestPointAndPathNodeBSPBranchTest(const BPDPathFindingBSPBranch* branches, int32_t index,
                                                             const CVector3& point, CAreaPathNode*& area,
                                                             CVector3& out, float best) {
  const BPDPathFindingBSPBranch& branch = branches[index];
  // The squared value is compared with squared distances below, which needs plane normals of unit
  // length. With a best of 4, a plane value of 3 (9) skips the far side and 1.5 (2.25) searches
  // it.
  const float s = PlaneValue(branch, point);
  const int32_t nearChild = s >= 0.0f ? branch.front : branch.back;
  const int32_t farChild = s >= 0.0f ? branch.back : branch.front;
  // Searching the near side first shrinks the best early, so more far sides can be skipped.
  best = ChildTest(branches, nearChild, point, area, out, best);
  // The far side can hold a nearer point only when the plane is nearer than the best.
  if (s * s < best) best = ChildTest(branches, farChild, point, area, out, best);
  return best;
}

void AreaPathBSP::VisitOverlappingNodes(int32_t branchIndex, const CVector3& minimum, const CVector3& maximum,
                                        Physics::ObjectId worldObject, Visitor visitor) {
  const BPDPathFindingBSPBranch* branches = GetPathFindingBranches();
  if (branches == nullptr) return;
  const BPDPathFindingBSPBranch& branch = branches[branchIndex];
  const CVector3 toward = ExtremeCorner(branch, minimum, maximum, true);
  const CVector3 away = ExtremeCorner(branch, minimum, maximum, false);
  // Even the lowest corner is in front, so the back cannot be reached. For the plane x = 10 with
  // normal +x, a box from 12 to 15 goes front only, 8 to 12 both ways and 3 to 6 back only.
  if (PlaneValue(branch, away) >= 0.0f) {
    VisitChild(branch.front, minimum, maximum, worldObject, visitor);
    return;
  }
  if (PlaneValue(branch, toward) >= 0.0f) VisitChild(branch.front, minimum, maximum, worldObject, visitor);
  // The lowest corner is behind the plane here, so the back is always visited. Nothing filters
  // repeats: an area named by several leaves can reach the visitor more than once.
  VisitChild(branch.back, minimum, maximum, worldObject, visitor);
}

void DisableNodeVisitor(int areaIndex) {
  if (areaIndex < 0 || areaIndex >= g_iNumPathFindingAreas) return;
  // Clearing the flag twice does no harm, so repeated visits are fine.
  g_pPathFindingAreas[areaIndex].enabled = 0;
}

void AreaPathBSP::DisableOverlappingBox(const CVector3& minimum, const CVector3& maximum,
                                        Physics::ObjectId worldObject) {
  // The walk starts at the root, branch 0, to cover the whole partition.
  VisitOverlappingNodes(0, minimum, maximum, worldObject, DisableNodeVisitor);
}

void AreaPathBSP::DisableOverlappingNodes(const Physics::StaticObject::CollisionInstance& instance) {
  // Without a body there is no box to read, and no area changes.
  if (!instance.HasBody()) return;
  CVector3 minimum, maximum;
  instance.GetAabb(minimum, maximum);
  DisableOverlappingBox(minimum, maximum, instance.GetBody());
}

}  // namespace AI::Pathfinding
