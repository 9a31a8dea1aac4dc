/*
 * Answers geometric questions about a network of convex areas held in module-wide arrays. Areas
 * refer to corners and neighbours by index, so the queries need a loaded network and go through
 * GetCorner and GetLinkNeighbour to reach the shared arrays. Most tests work on the ground plane
 * and look at height separately, if at all. The straight-walk test builds on the link-edge
 * queries, stepping from area to area until it reaches the end area or is blocked.
 */
#include "ai/nav/CAreaPathNode.h"

#include <cfloat>
#include <cmath>

#include "ai/nav/IAreaPathNodeObject.h"
#include "core/CLine2.h"
#include "core/Print.h"

namespace AI::Pathfinding {

CAreaPathNode* g_pPathFindingAreas = nullptr;
int32_t g_iNumPathFindingAreas = 0;
PropVec3* g_pAreaVertices = nullptr;
int32_t g_iNumAreaVertices = 0;
BPDPathFindingBSP* g_pPathFindingBSPs = nullptr;
int32_t g_iNumPathFindingBSP = 0;
AreaPathNodeObjectHead* g_areaPathNodeObjects = nullptr;

namespace {

// A crossing must lie this far inside both segments (as a share of their length).
constexpr float kLinkCrossingTolerance = 0.000001f;
// The end of a walk lies on a link edge within this squared ground distance.
constexpr float kOnEdgeSquared = 0.000001f;
// A walk may end on a link edge whose mid height is this close to the end's.
constexpr float kEdgeHeightTolerance = 0.5f;
// Boxes reach areas this far above and below them.
constexpr float kBoxHeightTolerance = 2.0f;

CVector2 Ground(const CVector3& v) { return {v.x, v.y}; }

}  // namespace

const BPDPathFindingBSPBranch* GetPathFindingBranches() {
  // Only the first partition record is ever consulted.
  if (g_pPathFindingBSPs == nullptr || g_iNumPathFindingBSP <= 0) return nullptr;
  return g_pPathFindingBSPs[0].branches.get();
}

CAreaPathNode* CAreaPathNode::GetPathNodeByIndex(uint16_t index) {
  if (g_pPathFindingAreas == nullptr || index >= g_iNumPathFindingAreas) return nullptr;
  return &g_pPathFindingAreas[index];
}

uint16_t CAreaPathNode::GetIndexByPathNode(const CAreaPathNode* area) {
  // Pointer distance within the array, so the area must be an element of it; null or a copy gives
  // a meaningless index.
  return static_cast<uint16_t>(area - g_pPathFindingAreas);
}

CVector3 CAreaPathNode::GetCorner(int position) const {
  // Corner positions go through the area's index list to the shared vertices. Neither index is
  // checked here.
  const PropVec3& v = g_pAreaVertices[vertexIndices.get()[position]];
  return {v.x, v.y, v.z};
}

CAreaPathNode* CAreaPathNode::GetLinkNeighbour(int link) const {
  // The stored neighbour value holds more than the index, so it is masked before use.
  return &g_pPathFindingAreas[linkEdges.get()[link].neighbour & kLinkNeighbourMask];
}

// In a convex polygon an inside point lies on the same side of all the edges, whichever way round
// the corners run. The first edge that decides sets the side, and a later one that disagrees puts
// the point outside.
bool CAreaPathNode::ContainsPoint(const CVector3& point) const {
  const int n = GetNumCorners();
  if (n < 3) return false;
  int side = 0;  // 0 until an edge decides: +1 left of the edges, -1 right
  CVector3 a = GetCorner(n - 1);
  for (int i = 0; i < n; ++i) {
    const CVector3 b = GetCorner(i);
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    // The cross product is the distance from the edge's line times the edge's length, so comparing
    // squares avoids a root. For an edge of length 2, a point 0.04 away gives 0.0064 against a
    // limit of 0.01 and is undecided; at 0.06 it gives 0.0144 and decides.
    const float cross = ex * (point.y - a.y) - ey * (point.x - a.x);
    // A point within the tolerance of the edge's line is not decided by it.
    if (!(cross * cross < kEdgeToleranceSquared * (ex * ex + ey * ey))) {
      const int edgeSide = cross >= 0.0f ? 1 : -1;
      if (side == 0) {
        side = edgeSide;
      } else if (edgeSide != side) {
        return false;
      }
    }
    a = b;
  }
  return true;
}

CVector3 CAreaPathNode::GetCentroid() const {
  const int n = GetNumCorners();
  CVector3 sum(0.0f, 0.0f, 0.0f);
  if (n < 3) return sum;
  for (int i = 0; i < n; ++i) sum += GetCorner(i);
  return sum * (1.0f / static_cast<float>(n));
}

// Only the perimeter counts, even for a point inside: the centre of a flat 4 by 4 square gives 4,
// not 0.
float CAreaPathNode::GetClosestPositionSquared(const CVector3& point, CVector3& out) const {
  const int n = GetNumCorners();
  float best = FLT_MAX;
  if (n == 0) return best;
  CVector3 a = GetCorner(n - 1);
  for (int i = 0; i < n; ++i) {
    const CVector3 b = GetCorner(i);
    const CVector3 ab = a - b;
    // Runs from 0 at a to 1 at b. An edge of no length gives 0/0, which fails both tests below, so
    // it offers no candidate.
    const float t = ab.Dot(a - point) / ab.LengthSquared();
    // An edge whose parameter reaches 1 gives nothing: its end is the next edge's start.
    bool candidate = false;
    CVector3 position;
    if (t >= 0.0f && t < 1.0f) {
      position = a - ab * t;
      candidate = true;
    } else if (t < 0.0f) {
      position = a;
      candidate = true;
    }
    if (candidate) {
      const float distance = position.DistanceSquared(point);
      if (distance < best) {
        best = distance;
        out = position;
      }
    }
    a = b;
  }
  return best;
}

int16_t CAreaPathNode::GetLinkEdgeIndex(const CAreaPathNode* other) const {
  const uint16_t index = GetIndexByPathNode(other);
  const BPDLinkEdge* links = linkEdges.get();
  for (int i = 0; i < numLinkEdges; ++i) {
    if ((links[i].neighbour & kLinkNeighbourMask) == index) return static_cast<int16_t>(i);
  }
  return -1;
}

void CAreaPathNode::GetEdgeVertices(int16_t link, CVector3& a, CVector3& b) const {
  const BPDLinkEdge& edge = linkEdges.get()[link];
  // The edge stores positions in this area's corner list, not vertex numbers, hence GetCorner.
  a = GetCorner(edge.first);
  b = GetCorner(edge.second);
}

CAreaPathNode* CAreaPathNode::LineIntersectsLinkEdges(const CLine2& line, CVector2* out,
                                                      const CAreaPathNode* excluded) const {
  for (int i = 0; i < numLinkEdges; ++i) {
    CAreaPathNode* neighbour = GetLinkNeighbour(i);
    // A walk passes the area it came from here, as the line still crosses the edge between the two
    // and would lead back.
    if (neighbour == excluded) continue;
    CVector3 a, b;
    GetEdgeVertices(static_cast<int16_t>(i), a, b);
    // The first crossing in list order is returned, which need not be the one nearest the line's
    // start.
    if (line.Intersect(CLine2(Ground(a), Ground(b)), kLinkCrossingTolerance, out)) return neighbour;
  }
  return nullptr;
}

bool CAreaPathNode::LineEndsAtLinkEdge(const CLine2& line, const CAreaPathNode* neighbour) const {
  const int16_t link = GetLinkEdgeIndex(neighbour);
  if (link < 0) return false;
  CVector3 a, b;
  GetEdgeVertices(link, a, b);
  // The squared limit of 0.000001 means within 0.001 on the ground.
  return CLine2(Ground(a), Ground(b)).GetClosestPointSquared(line.end, nullptr) < kOnEdgeSquared;
}

bool CAreaPathNode::DirectPathToPositionOk(const CVector3& start, const CAreaPathNode* startArea, const CVector3& end,
                                           const CAreaPathNode* endArea) {
  const CLine2 line(Ground(start), Ground(end));
  // Points above one another need no walk, so this passes before the areas are looked at, even
  // when they are null or the heights differ.
  if (line.IsDegenerate()) return true;
  if (startArea == nullptr || endArea == nullptr) return false;
  const CAreaPathNode* current = startArea;
  const CAreaPathNode* previous = nullptr;
  int steps = 0;
  // Once the end area is reached nothing more is tested: it is convex, so the rest of the line
  // stays inside. A start and end in the same area therefore pass at once.
  while (current != endArea && steps < kMaxDirectPathSteps) {
    const CAreaPathNode* next = current->LineIntersectsLinkEdges(line, nullptr, previous);
    if (next != nullptr) {
      // Checked on each area as the walk enters it.
      if (!next->IsEnabled()) return false;
      previous = current;
      current = next;
      ++steps;
      continue;
    }
    // The line ends inside this area or leaves it through a wall: walkable only when
    // it ends on a link edge at about that edge's height.
    for (int i = 0; i < current->numLinkEdges; ++i) {
      const CAreaPathNode* neighbour = current->GetLinkNeighbour(i);
      if (!current->LineEndsAtLinkEdge(line, neighbour)) continue;
      CVector3 a, b;
      current->GetEdgeVertices(current->GetLinkEdgeIndex(neighbour), a, b);
      // The first link edge the line ends on settles the answer. Corner heights of 1.0 and 1.4
      // average 1.2, so an end at 1.5 passes and one at 1.8 fails.
      return std::fabs(0.5f * (a.z + b.z) - end.z) < kEdgeHeightTolerance;
    }
    return false;
  }
  // Reached with another area only when the step limit ran out, since the other failures return
  // inside the loop.
  if (current != endArea) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ASTAR DIRECT PATH FAILED!!!!!  CHECK FOR BAD ASTAR NEAR %f, %f or %f, %f\n",
                 start.x, start.y, end.x, end.y);
    return false;
  }
  return true;
}

// Runs from cheap tests to dear ones: height, area corners in the box, box corners in the area,
// then edges against the box. The index is not checked and must name an area of the network.
bool CAreaPathNode::AStarNodeOverlapsBoundingBox(int areaIndex, const CVector3& minimum, const CVector3& maximum) {
  const CAreaPathNode& area = g_pPathFindingAreas[areaIndex];
  const int n = area.GetNumCorners();
  if (n == 0) return false;
  float lowest = FLT_MAX, highest = -FLT_MAX;
  for (int i = 0; i < n; ++i) {
    const float z = area.GetCorner(i).z;
    if (z < lowest) lowest = z;
    if (z > highest) highest = z;
  }
  // A box from 5 to 6 still reaches an area whose highest corner is 3.5, since 5 - 2 is 3, but not
  // one that tops out at 2.5.
  if (minimum.z - kBoxHeightTolerance > highest || maximum.z + kBoxHeightTolerance < lowest) return false;
  for (int i = 0; i < n; ++i) {
    const CVector3 corner = area.GetCorner(i);
    if (corner.x >= minimum.x && corner.x <= maximum.x && corner.y >= minimum.y && corner.y <= maximum.y) return true;
  }
  const CVector3 boxCorners[4] = {{minimum.x, minimum.y, 0.0f},
                                  {minimum.x, maximum.y, 0.0f},
                                  {maximum.x, minimum.y, 0.0f},
                                  {maximum.x, maximum.y, 0.0f}};
  // Catches a box lying wholly inside a large area, where no area corner falls in the box.
  for (const CVector3& corner : boxCorners) {
    if (area.ContainsPoint(corner)) return true;
  }
  // What remains is an edge passing right through the box with both ends outside. Such an edge has
  // to cross a diagonal, so two diagonals do the work of four sides.
  const CLine2 diagonals[2] = {CLine2({minimum.x, minimum.y}, {maximum.x, maximum.y}),
                               CLine2({minimum.x, maximum.y}, {maximum.x, minimum.y})};
  for (int i = 0; i < n; ++i) {
    // The remainder joins the last corner to the first, closing the outline.
    const CLine2 edge(Ground(area.GetCorner(i)), Ground(area.GetCorner((i + 1) % n)));
    for (const CLine2& diagonal : diagonals) {
      if (edge.Intersect(diagonal, 0.0f, nullptr)) return true;
    }
  }
  return false;
}

IAreaPathNodeObject* CAreaPathNode::GetFirstObjectInAreaPathNode(const CAreaPathNode* area) {
  if (area == nullptr || g_areaPathNodeObjects == nullptr) return nullptr;
  // The heads run parallel to the area array. A head is only an anchor, so the first real object
  // is the one after it.
  return g_areaPathNodeObjects[GetIndexByPathNode(area)].PNO_GetNext();
}

}  // namespace AI::Pathfinding
