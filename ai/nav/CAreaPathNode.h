#pragma once
// The level's navigation areas: convex polygons of walkable ground joined through
// link edges, used in place in the level's path-finding block (ai/nav/AreaPathNodeRecords.h).
// One network at a time lives in the module state below, from its import at level
// load to the path finder's shutdown at level end. Answers which area lies under a
// point, the nearest point of the network, and whether a straight walk between two
// points stays on it. Points are world positions (Z up); "ground plane" means x and
// y only. Main thread only.

#include <cstdint>

#include "ai/nav/AreaPathNodeRecords.h"
#include "core/CVector3.h"
#include "scriptobjects/ScriptObjectSteps.h"

class CLine2;
class CVector2;

namespace AI::Pathfinding {

class IAreaPathNodeObject;
class AreaPathNodeObjectHead;
using AreaNetworkTables = kestrel::scriptobjects::AreaNetworkTables;

class CAreaPathNode : public BPDPathFindingArea {
 public:
  // A point within 0.05 (ground plane) of an edge's line counts as on it: the square
  // of that distance.
  static constexpr float kEdgeToleranceSquared = 0.0025f;
  // A straight walk that crosses more areas than this is taken as blocked.
  static constexpr int kMaxDirectPathSteps = 10000;

  // Checks the block of `size` bytes and makes it the network: every offset becomes
  // an address in place, the counts and arrays become the module state, and each
  // area gets an empty object list. Entries that do not fit the block (an area whose
  // corners, links or cost are bad, a partition leaf naming no area) become "no area"
  // and are reported with `name`; a header whose arrays do not fit, or a partition
  // that is not a tree inside the block, leaves no network. False when there is no
  // network afterwards. The block is used in place until the path finder's shutdown.
  static bool ImportAreaPathNodeNetwork(BPDHeader* header, uint32_t size, const char* name);
  // The same for a network inside a larger block (the level's property data) whose
  // header is not the path-finding block's: `tables` says where its arrays lie, and
  // every record the network reads or writes must lie at or past `tables.firstRecord`,
  // so that the network never overlaps the rest of the block. The block's header is
  // left as it is.
  static bool ImportAreaPathNodeNetwork(void* block, uint32_t size, const AreaNetworkTables& tables, const char* name);

  // The area of an index; null outside the network.
  static CAreaPathNode* GetPathNodeByIndex(uint16_t index);
  // The area's position in the array.
  static uint16_t GetIndexByPathNode(const CAreaPathNode* area);
  // The area whose partition leaf holds the point (no containment or enabled test);
  // null when there is none.
  static CAreaPathNode* GetClosestPathNode(const CVector3& point);
  // One step of the nearest-area search over the partition, from `index` (a branch
  // index, or a leaf child as stored): the best area and point so far are replaced
  // when this subtree holds a nearer one. Returns the new best squared distance.
  static float GetClosestPointAndPathNodeBSPBranchTest(const BPDPathFindingBSPBranch* branches, int32_t index,
                                                       const CVector3& point, CAreaPathNode*& area, CVector3& out,
                                                       float best);
  // Whether a straight walk from start (in startArea) to end (in endArea) stays on
  // enabled areas.
  static bool DirectPathToPositionOk(const CVector3& start, const CAreaPathNode* startArea, const CVector3& end,
                                     const CAreaPathNode* endArea);
  // Whether the area overlaps the box (with a vertical tolerance of 2.0).
  static bool AStarNodeOverlapsBoundingBox(int areaIndex, const CVector3& minimum, const CVector3& maximum);
  // The first object registered in the area, or null.
  static IAreaPathNodeObject* GetFirstObjectInAreaPathNode(const CAreaPathNode* area);

  int GetNumCorners() const { return numPlainEdges + numLinkEdges; }
  int GetNumLinkEdges() const { return numLinkEdges; }
  // Corner at a position of the corner list (0 .. GetNumCorners() - 1).
  CVector3 GetCorner(int position) const;
  bool IsEnabled() const { return enabled != 0; }
  float GetCostMultiplier() const { return costMultiplier; }
  SearchNode* GetSearchNode() const { return searchNode.get(); }
  void SetSearchNode(SearchNode* node) { searchNode = node; }

  // Ground-plane containment, with the edge tolerance around each edge's line.
  bool ContainsPoint(const CVector3& point) const;
  // The mean of the corners; the origin for an area of fewer than 3 corners.
  CVector3 GetCentroid() const;
  // The nearest point of the area's perimeter (3D) and its squared distance; the
  // largest float, `out` untouched, when there is none.
  float GetClosestPositionSquared(const CVector3& point, CVector3& out) const;
  // The position in this area's link list of the first link edge to the other area;
  // -1 when there is none.
  int16_t GetLinkEdgeIndex(const CAreaPathNode* other) const;
  // The two corners of a link edge.
  void GetEdgeVertices(int16_t link, CVector3& a, CVector3& b) const;
  // The area behind a link edge.
  CAreaPathNode* GetLinkNeighbour(int link) const;
  // The area behind the first link edge the line crosses, the excluded area left out;
  // null when the line crosses none. The crossing point goes to `out` when given.
  CAreaPathNode* LineIntersectsLinkEdges(const CLine2& line, CVector2* out, const CAreaPathNode* excluded) const;
  // Whether the line's end lies on the first link edge to the neighbour.
  bool LineEndsAtLinkEdge(const CLine2& line, const CAreaPathNode* neighbour) const;
};
static_assert(sizeof(CAreaPathNode) == sizeof(BPDPathFindingArea));

// The network: one at a time. Arrays whose count is 0 are null.
extern CAreaPathNode* g_pPathFindingAreas;
extern int32_t g_iNumPathFindingAreas;
extern PropVec3* g_pAreaVertices;
extern int32_t g_iNumAreaVertices;
extern BPDPathFindingBSP* g_pPathFindingBSPs;
extern int32_t g_iNumPathFindingBSP;
// One list head per area.
extern AreaPathNodeObjectHead* g_areaPathNodeObjects;

// The first partition record's branch array; null without one.
const BPDPathFindingBSPBranch* GetPathFindingBranches();
// Forgets the network: the object heads are destroyed and every pointer and count
// cleared. The block itself belongs to the level.
void ClearAreaPathNodeNetwork();

}  // namespace AI::Pathfinding
