// The level's area network: areas located through the partition, containment with its
// edge tolerance, the nearest point of the network, straight walks, areas switched off
// under boxes and the decay of their costs.

#include <cfloat>

#include "ai/nav/AreaPathBSP.h"
#include "ai/nav/CAreaPathNode.h"
#include "ai/nav/IAreaPathNodeObject.h"
#include "core/CLine2.h"
#include "tests/ai/NavigationFixture.h"

namespace {

using AI::Pathfinding::AreaPathBSP;
using AI::Pathfinding::CAreaPathNode;
using namespace navtest;

// Three rooms in a row along x, 10 units each; the middle one 1 unit higher at its
// east end is not part of it: heights are per area.
AreaNetworkSource Row() {
  AreaNetworkSource source;
  source.areas = {Rect("West", 0, 0, 10, 10), Rect("Middle", 10, 0, 20, 10), Rect("East", 20, 0, 30, 10)};
  return source;
}

class AreaNetwork : public NetworkFixture {};

TEST_F(AreaNetwork, ThePartitionFindsTheAreaUnderAPointAndNoneOffTheNetwork) {
  ASSERT_TRUE(Import(Row()));
  EXPECT_EQ(AI::Pathfinding::g_iNumPathFindingAreas, 3);
  const struct {
    float x, y;
    int area;
  } cases[] = {{5, 5, 0}, {15, 5, 1}, {25, 9.9f, 2}, {-5, 5, -1}, {35, 5, -1}, {15, 12, -1}};
  for (const auto& c : cases) {
    const CAreaPathNode* area = CAreaPathNode::GetClosestPathNode(CVector3(c.x, c.y, 0));
    EXPECT_EQ(area != nullptr ? CAreaPathNode::GetIndexByPathNode(area) : -1, c.area) << c.x << "," << c.y;
  }
  // Each shared edge links its two areas both ways.
  EXPECT_EQ(Area(0)->GetLinkEdgeIndex(Area(1)), 0);
  EXPECT_GE(Area(1)->GetLinkEdgeIndex(Area(0)), 0);
  EXPECT_GE(Area(1)->GetLinkEdgeIndex(Area(2)), 0);
  EXPECT_EQ(Area(0)->GetLinkEdgeIndex(Area(2)), -1);
}

TEST_F(AreaNetwork, APointWithinTheEdgeToleranceOfEveryEdgeLineCountsAsInside) {
  ASSERT_TRUE(Import(Row()));
  const CAreaPathNode* west = Area(0);
  const struct {
    float x, y;
    bool inside;
  } cases[] = {{5, 5, true}, {-0.049f, 5, true}, {-0.051f, 5, false}, {5, 10.049f, true},
               {5, 10.06f, false}, {-0.04f, -0.04f, true}, {10.1f, 5, false}};
  for (const auto& c : cases) EXPECT_EQ(west->ContainsPoint(CVector3(c.x, c.y, 0)), c.inside) << c.x << "," << c.y;
}

TEST_F(AreaNetwork, APointInsideAnAreaTakesItsMeanHeightAndOneInADisabledAreaItsNearestEnabledEdge) {
  AreaNetworkSource source;
  source.areas = {Rect("Low", 0, 0, 10, 10, 0.0f), Rect("High", 10, 0, 20, 10, 2.0f)};
  ASSERT_TRUE(Import(source));
  CVector3 point(5, 5, 3);
  EXPECT_EQ(Manager().GetClosestPointAndPathNode(point), Area(0));
  EXPECT_EQ(point, CVector3(5, 5, 0));
  Area(0)->enabled = 0;
  point = CVector3(5, 5, 0);
  EXPECT_EQ(Manager().GetClosestPointAndPathNode(point), Area(1));
  EXPECT_FLOAT_EQ(point.x, 10.0f);
  EXPECT_FLOAT_EQ(point.y, 5.0f);
  Manager().ResetAreaPathNodes();
  EXPECT_TRUE(Area(0)->IsEnabled());
  // Off the network the nearest perimeter point answers.
  point = CVector3(25, 5, 2);
  EXPECT_EQ(Manager().GetClosestPointAndPathNode(point), Area(1));
  EXPECT_EQ(point, CVector3(20, 5, 2));
}

TEST_F(AreaNetwork, AStraightWalkCrossesEnabledAreasAndEndsOnALinkEdgeOnlyAtItsHeight) {
  AreaNetworkSource source;
  source.areas = {Rect("West", 0, 0, 10, 10), Rect("Middle", 10, 0, 20, 10), Rect("East", 20, 0, 30, 10)};
  ASSERT_TRUE(Import(source));
  EXPECT_TRUE(CAreaPathNode::DirectPathToPositionOk({2, 5, 0}, Area(0), {28, 4, 0}, Area(2)));
  Area(1)->enabled = 0;
  EXPECT_FALSE(CAreaPathNode::DirectPathToPositionOk({2, 5, 0}, Area(0), {28, 4, 0}, Area(2)));
  // Start and end in one ground point: walkable whatever lies between.
  EXPECT_TRUE(CAreaPathNode::DirectPathToPositionOk({2, 5, 0}, Area(0), {2, 5, 9}, Area(2)));
  Manager().ResetAreaPathNodes();
  // Ending exactly on the shared edge of the next area: its mid height within 0.5.
  EXPECT_TRUE(CAreaPathNode::DirectPathToPositionOk({2, 5, 0}, Area(0), {10, 5, 0.4f}, Area(1)));
  EXPECT_FALSE(CAreaPathNode::DirectPathToPositionOk({2, 5, 0}, Area(0), {10, 5, 0.6f}, Area(1)));
  // Leaving through a wall is not walkable.
  EXPECT_FALSE(CAreaPathNode::DirectPathToPositionOk({2, 5, 0}, Area(0), {5, 15, 0}, Area(1)));
}

TEST_F(AreaNetwork, CostMultipliersDecayByAHundredthATickToExactlyOne) {
  AreaNetworkSource source;
  source.areas = {Rect("Busy", 0, 0, 10, 10, 0, 3.0f), Rect("Cheap", 10, 0, 20, 10, 0, 0.5f)};
  ASSERT_TRUE(Import(source));
  Manager().Update(20.0f);
  EXPECT_EQ(Area(1)->GetCostMultiplier(), 1.0f);  // at or below 1.0: exactly 1.0 at once
  for (int update = 1; update < 9; ++update) Manager().Update(20.0f);
  EXPECT_GT(Area(0)->GetCostMultiplier(), 1.0f);  // 180 ticks
  Manager().Update(20.0f);
  EXPECT_EQ(Area(0)->GetCostMultiplier(), 1.0f);  // 200 ticks
}

TEST_F(AreaNetwork, ABoxReachesAnAreaWithinTwoUnitsBelowItsLowestCorner) {
  AreaNetworkSource source;
  source.areas = {Rect("Floor", 0, 0, 10, 10, 5.0f), Rect("Far", 20, 0, 30, 10, 5.0f)};
  ASSERT_TRUE(Import(source));
  const struct {
    float top;
    bool overlaps;
  } cases[] = {{5.0f - 1.9f, true}, {5.0f - 2.1f, false}, {5.0f, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(CAreaPathNode::AStarNodeOverlapsBoundingBox(0, {4, 4, c.top - 1}, {6, 6, c.top}), c.overlaps) << c.top;
  }
  // A box crossing the area's middle without holding a corner, and one beside it.
  EXPECT_TRUE(CAreaPathNode::AStarNodeOverlapsBoundingBox(0, {-1, 4, 4}, {11, 6, 6}));
  EXPECT_FALSE(CAreaPathNode::AStarNodeOverlapsBoundingBox(0, {11, 4, 4}, {12, 6, 6}));
  // Switching off under the box touches only the areas it reaches.
  AreaPathBSP::DisableOverlappingBox({4, 4, 4}, {6, 6, 6}, 0);
  EXPECT_FALSE(Area(0)->IsEnabled());
  EXPECT_TRUE(Area(1)->IsEnabled());
}

// An object of the per-area lists at a place.
class Marker : public AI::Pathfinding::IAreaPathNodeObject {
 public:
  explicit Marker(const CVector3& at) : m_at(at) {}
  uint32_t PNO_GetType() const override { return 42; }
  CVector3 PNO_GetPosition() const override { return m_at; }
  void PNO_SetNext(IAreaPathNodeObject* next) override { m_next = next; }
  void PNO_SetPrev(IAreaPathNodeObject* previous) override { m_previous = previous; }
  IAreaPathNodeObject* PNO_GetNext() const override { return m_next; }
  IAreaPathNodeObject* PNO_GetPrev() const override { return m_previous; }

 private:
  CVector3 m_at;
  IAreaPathNodeObject* m_next = nullptr;
  IAreaPathNodeObject* m_previous = nullptr;
};

TEST_F(AreaNetwork, ObjectsJoinTheListOfTheNearestEnabledAreaNewestFirst) {
  ASSERT_TRUE(Import(Row()));
  Marker first({5, 5, 0}), second({6, 5, 0}), overDisabled({15, 5, 0}), off({100, 100, 0});
  EXPECT_TRUE(Manager().AddAreaPathNodeObject(&first));
  EXPECT_TRUE(Manager().AddAreaPathNodeObject(&second));
  Area(1)->enabled = 0;
  EXPECT_TRUE(Manager().AddAreaPathNodeObject(&overDisabled));
  EXPECT_TRUE(Manager().AddAreaPathNodeObject(&off));
  EXPECT_EQ(CAreaPathNode::GetFirstObjectInAreaPathNode(Area(0)), &second);
  EXPECT_EQ(second.PNO_GetNext(), &first);
  EXPECT_EQ(CAreaPathNode::GetFirstObjectInAreaPathNode(Area(1)), nullptr);
  EXPECT_EQ(CAreaPathNode::GetFirstObjectInAreaPathNode(Area(2)), &off);
  Manager().RemovedAreaPathNodeObject(&second);
  EXPECT_EQ(CAreaPathNode::GetFirstObjectInAreaPathNode(Area(0)), &first);
  const AI::Pathfinding::IAreaPathNodeObject* head = &AI::Pathfinding::g_areaPathNodeObjects[0];
  EXPECT_EQ(first.PNO_GetPrev(), head);
  // The network going leaves no object linked to its lists.
  Manager().Shutdown();
  for (const Marker* marker : {&first, &overDisabled, &off}) {
    EXPECT_EQ(marker->PNO_GetPrev(), nullptr);
    EXPECT_EQ(marker->PNO_GetNext(), nullptr);
  }
  EXPECT_FALSE(Manager().AddAreaPathNodeObject(&second));
}

TEST_F(AreaNetwork, WithoutANetworkEveryLookupAnswersNoArea) {
  CVector3 point(1, 2, 3);
  EXPECT_EQ(Manager().GetClosestPointAndPathNode(point), nullptr);
  EXPECT_EQ(point, CVector3(1, 2, 3));
  EXPECT_EQ(AreaPathBSP::GetCurrentNode(point), -1);
  Marker marker(point);
  EXPECT_FALSE(Manager().AddAreaPathNodeObject(&marker));
}

}  // namespace
