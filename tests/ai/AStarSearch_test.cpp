// The A* search over the area network: its costs against a model of the search's own
// rules (entry points on the link edges, steps costed by the area they cross), the
// choice between routes, partial paths, the path's post-processing, the node pools and
// the queue.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/nav/AreaSearchNode.h"
#include "ai/rigs/CDefaultPathfinderStrategy.h"
#include "ai/nav/ObjectiveRefinementStrategy.h"
#include "ai/nav/SearchNodeQueue.h"
#include "core/Print.h"
#include "tests/ai/NavigationFixture.h"

namespace {

using namespace AI::Pathfinding;
using namespace navtest;

// The model: a chain of areas walked from a start; each area is entered at the point of
// its shared edge nearest the previous entry point (clamped to the edge), and each
// step costs its ground length times the multiplier of the area it leaves.
struct Step {
  CVector3 a, b;     // the shared edge into the next area
  float multiplier;  // of the area the step leaves
};

float ModelCost(CVector3 entry, const std::vector<Step>& steps) {
  float cost = 0.0f;
  for (const Step& step : steps) {
    const CVector3 ab = step.a - step.b;
    const float t = (step.a - entry).Dot(ab) / ab.LengthSquared();
    const CVector3 next = t < 0.0f ? step.a : (t > 1.0f ? step.b : step.a - ab * t);
    cost += entry.DistanceXY(next) * step.multiplier;
    entry = next;
  }
  return cost;
}

// The shared edge between two areas of the network, as the entered area names it.
Step EdgeStep(CAreaPathNode* from, CAreaPathNode* to) {
  Step step;
  const int16_t link = to->GetLinkEdgeIndex(from);
  EXPECT_GE(link, 0);
  if (link >= 0) to->GetEdgeVertices(link, step.a, step.b);
  step.multiplier = from->GetCostMultiplier();
  return step;
}

class AStarSearch : public NetworkFixture {
 protected:
  // The cost of the path's last node after a search from start to end.
  float SearchCost(const CVector3& start, const CVector3& end) {
    CDefaultPathfinderStrategy strategy(start, end, 500.0f, nullptr);
    EXPECT_EQ(Manager().ExecuteStrategy(nullptr, strategy, 1), 1);
    const SearchNode* last = Manager().GetFirstPathNode();
    for (const SearchNode* node = last; node != nullptr; node = static_cast<const SearchNode*>(node->GetNextElement()))
      last = node;
    return last != nullptr ? last->GetCostSoFar() : -1.0f;
  }
  std::vector<CAreaPathNode*> PathAreas() const {
    std::vector<CAreaPathNode*> areas;
    for (const SearchNode* node = Manager().GetFirstPathNode(); node != nullptr;
         node = static_cast<const SearchNode*>(node->GetNextElement()))
      areas.push_back(node->GetEntryAreaNode());
    return areas;
  }
};

TEST_F(AStarSearch, ACorridorsCostIsTheModelsWhateverItsTurnsWidthsAndMultipliers) {
  // A corridor that runs east, turns north through a narrow gap and east again, with
  // areas of different widths and costs.
  AreaNetworkSource source;
  source.areas = {Rect("A", 0, 0, 7, 6, 0, 1.0f),     Rect("B", 7, 0, 13, 6, 0, 1.5f),
                  Rect("C", 13, 0, 17, 6, 0, 1.0f),   Rect("D", 13, 6, 17, 9, 0, 2.25f),
                  Rect("E", 13, 9, 17, 20, 0, 1.0f),  Rect("F", 17, 9, 31, 20, 0, 1.25f),
                  Rect("G", 31, 9, 40, 20, 0, 1.0f)};
  ASSERT_TRUE(Import(source));
  const CVector3 start(1.5f, 2.0f, 0.0f);
  const CVector3 end(38.0f, 15.0f, 0.0f);
  std::vector<Step> steps;
  const int chain[] = {0, 1, 2, 3, 4, 5, 6};
  for (size_t i = 0; i + 1 < std::size(chain); ++i) steps.push_back(EdgeStep(Area(chain[i]), Area(chain[i + 1])));
  const float expected = ModelCost(start, steps);
  EXPECT_NEAR(SearchCost(start, end), expected, 1e-3f);
}

TEST_F(AStarSearch, TheCheaperOfTwoRoutesByTheModelIsTaken) {
  // From S to T round a wall: the north row is nearer the start and the end but costly
  // to cross, the south row plain.
  AreaNetworkSource source;
  source.areas = {Rect("S", 0, 4, 4, 8), Rect("T", 12, 4, 16, 8)};
  for (int i = 0; i < 4; ++i) source.areas.push_back(Rect("N" + std::to_string(i), 4.0f * i, 8, 4.0f * i + 4, 12, 0, 3.0f));
  for (int i = 0; i < 4; ++i) source.areas.push_back(Rect("S" + std::to_string(i), 4.0f * i, 0, 4.0f * i + 4, 4));
  ASSERT_TRUE(Import(source));
  const CVector3 start(2, 7, 0), end(14, 7, 0);
  auto route = [&](int first) {
    std::vector<Step> steps{EdgeStep(Area(0), Area(first))};
    for (int i = 0; i < 3; ++i) steps.push_back(EdgeStep(Area(first + i), Area(first + i + 1)));
    steps.push_back(EdgeStep(Area(first + 3), Area(1)));
    return ModelCost(start, steps);
  };
  const float north = route(2), south = route(6);
  ASSERT_LT(south, north);
  EXPECT_NEAR(SearchCost(start, end), south, 1e-3f);
  // Cheapen the north: it wins.
  for (int i = 2; i < 6; ++i) Area(i)->costMultiplier = 1.0f;
  const float cheapNorth = route(2);
  ASSERT_LT(cheapNorth, south);
  EXPECT_NEAR(SearchCost(start, end), cheapNorth, 1e-3f);
}

TEST_F(AStarSearch, AStraightCorridorKeepsOnlyItsStartAndLastNode) {
  AreaNetworkSource source;
  for (int i = 0; i < 6; ++i) source.areas.push_back(Rect("R" + std::to_string(i), 5.0f * i, 0, 5.0f * (i + 1), 4));
  ASSERT_TRUE(Import(source));
  SearchCost({1, 2, 0}, {28, 2, 0});
  const std::vector<CAreaPathNode*> areas = PathAreas();
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0], Area(0));
  EXPECT_EQ(areas[1], Area(5));
  // The last node ends exactly at the destination.
  const SearchNode* last = static_cast<const SearchNode*>(Manager().GetTail());
  EXPECT_EQ(last->GetEntryPoint(), CVector3(28, 2, 0));
}

TEST_F(AStarSearch, StartAndTargetInOneAreaGiveTheStartNodeAlone) {
  AreaNetworkSource source;
  source.areas = {Rect("Room", 0, 0, 10, 10, 1.0f)};
  ASSERT_TRUE(Import(source));
  CDefaultPathfinderStrategy strategy({2, 2, 5}, {8, 8, 1.2f}, 500.0f, nullptr);
  EXPECT_EQ(Manager().ExecuteStrategy(nullptr, strategy, 0), 1);
  EXPECT_EQ(Manager().GetCount(), 1u);
  // The start takes the area's mean height; the destination keeps its own.
  EXPECT_EQ(strategy.GetStartPosition(), CVector3(2, 2, 1));
  EXPECT_EQ(strategy.GetEndPosition(), CVector3(8, 8, 1.2f));
}

TEST_F(AStarSearch, ADestinationOffTheNetworkIsMovedOntoItOnlyWhenAllowed) {
  AreaNetworkSource source;
  source.areas = {Rect("West", 0, 0, 10, 10), Rect("East", 10, 0, 20, 10)};
  ASSERT_TRUE(Import(source));
  const struct {
    CVector3 end;
    int info;
    int result;
    CVector3 placed;
  } cases[] = {
      {{20.1f, 5, 0}, 0, -1, {}},                 // 0.1 outside: refused
      {{20.1f, 5, 0}, 1, 1, {20, 5, 0}},          // allowed: moved to the edge
      {{20.03f, 5, 0}, 0, 1, {20.03f, 5, 0}},     // within the tolerance: on the network
  };
  for (const auto& c : cases) {
    CDefaultPathfinderStrategy strategy({2, 5, 0}, c.end, 500.0f, nullptr);
    EXPECT_EQ(Manager().ExecuteStrategy(nullptr, strategy, c.info), c.result) << c.end.x << " " << c.info;
    if (c.result == 1) {
      EXPECT_EQ(strategy.GetEndPosition(), c.placed);
    }
  }
  // A start beside the network is moved onto its edge and searched from there; with no
  // enabled area to move it to there is no search.
  CDefaultPathfinderStrategy beside({-5, 5, 0}, {15, 5, 0}, 500.0f, nullptr);
  EXPECT_EQ(Manager().ExecuteStrategy(nullptr, beside, 1), 1);
  EXPECT_EQ(beside.GetStartPosition(), CVector3(0, 5, 0));
  Area(0)->enabled = 0;
  Area(1)->enabled = 0;
  CDefaultPathfinderStrategy off({-5, 5, 0}, {15, 5, 0}, 500.0f, nullptr);
  EXPECT_EQ(Manager().ExecuteStrategy(nullptr, off, 1), -1);
}

TEST_F(AStarSearch, AnUnreachableDestinationGivesAPartialPathOnlyWithoutAnAgent) {
  AreaNetworkSource source;
  source.areas = {Rect("A", 0, 0, 10, 10), Rect("B", 10, 0, 20, 10), Rect("Island", 30, 0, 40, 10)};
  ASSERT_TRUE(Import(source));
  CDefaultPathfinderStrategy plain({2, 5, 0}, {35, 5, 0}, 500.0f, nullptr);
  EXPECT_EQ(Manager().ExecuteStrategy(nullptr, plain, 1), 1);
  // It ends in the closed area nearest the destination, at its nearest point.
  EXPECT_EQ(PathAreas().back(), Area(1));
  EXPECT_EQ(plain.GetEndPosition(), CVector3(20, 5, 0));
  const AI::CoverThreat agentThreat;
  CDefaultPathfinderStrategy withAgent({2, 5, 0}, {35, 5, 0}, 500.0f, &agentThreat);
  EXPECT_EQ(Manager().ExecuteStrategy(nullptr, withAgent, 1), -1);
}

TEST_F(AStarSearch, AnAsymmetricLinkGivesNoWayIn) {
  AreaNetworkSource source;
  source.areas = {Rect("A", 0, 0, 10, 10), Rect("B", 10, 0, 20, 10)};
  source.oneWay = {{0, 1}};  // A knows B, B does not know A
  ASSERT_TRUE(Import(source));
  CDefaultPathfinderStrategy forward({2, 5, 0}, {15, 5, 0}, 500.0f, nullptr);
  EXPECT_EQ(Manager().ExecuteStrategy(nullptr, forward, 1), 1);
  // B is entered through the edge as B sees it: B has none to A, so it is skipped and
  // the partial path stays in A.
  EXPECT_EQ(PathAreas().back(), Area(0));
  CDefaultPathfinderStrategy back({15, 5, 0}, {2, 5, 0}, 500.0f, nullptr);
  EXPECT_EQ(Manager().ExecuteStrategy(nullptr, back, 1), 1);
  EXPECT_EQ(PathAreas().back(), Area(1));
}

TEST_F(AStarSearch, ASearchExpandsNodesNearTheStartPastItsMaximumCost) {
  // A corridor 200 long: a node's total cost exceeds 500 only with a large estimate.
  AreaNetworkSource source;
  for (int i = 0; i < 40; ++i) source.areas.push_back(Rect("R" + std::to_string(i), 20.0f * i, 0, 20.0f * (i + 1), 4));
  ASSERT_TRUE(Import(source));
  // Every node's total cost is 789, above 500; those whose cost so far is within 125
  // (entered at x 0, 20, ..., 120) are expanded, the one entered at 140 stops it.
  CDefaultPathfinderStrategy strategy({1, 2, 0}, {790, 2, 0}, 500.0f, nullptr);
  Manager().ExecuteStrategy(nullptr, strategy, 1);
  EXPECT_EQ(Manager().GetLastNodesExpanded(), 7u);
}

TEST_F(AStarSearch, WithEveryAreaNodeInUseTheSearchSkipsNeighboursAndStillFinishes) {
  AreaNetworkSource source;
  // 40 x 40 small areas: more than the pool's 1535.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      source.areas.push_back(Rect("R" + std::to_string(x) + "_" + std::to_string(y), float(x), float(y), x + 1.0f, y + 1.0f));
  ASSERT_TRUE(Import(source));
  SearchNodePools::ResetHighWater();
  CDefaultPathfinderStrategy strategy({0.5f, 0.5f, 0}, {39.5f, 39.5f, 0}, 10000.0f, nullptr);
  // Costly middle areas make the search spread.
  for (int i = 0; i < 1600; ++i) Area(i)->costMultiplier = 1.0f + 0.5f * float((i * 7) % 5);
  Manager().ExecuteStrategy(nullptr, strategy, 1);
  EXPECT_LE(SearchNodePools::GetStatistics().areaHighWater, SearchNodePools::kAreaNodes);
  Manager().CleanupAStarPath();
  EXPECT_EQ(SearchNodePools::GetStatistics().areaNodesInUse, 0);
}

// A network of about 5,000 areas: a 78 x 78 grid of 2-unit squares, a sixth of them
// missing (never on the first row or column), each costing 1 to 2 to cross, all from a
// fixed sequence.
AreaNetworkSource GeneratedGrid() {
  AreaNetworkSource source;
  uint32_t state = 12345;
  auto unit = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  };
  for (int y = 0; y < 78; ++y) {
    for (int x = 0; x < 78; ++x) {
      const float hole = unit();
      const float cost = 1.0f + unit();
      if (hole < 1.0f / 6.0f && x > 0 && y > 0) continue;
      source.areas.push_back(Rect(std::to_string(x) + "_" + std::to_string(y), 2.0f * x, 2.0f * y, 2.0f * (x + 1),
                                  2.0f * (y + 1), 0.0f, cost));
    }
  }
  return source;
}

// On the generated network a search from one corner to the far one needs more nodes
// than the pool holds. Once all 1,535 are taken each further neighbour is skipped with
// the pool's message, and the search still finishes: it closes what it has queued, and
// without an agent it settles for the partial path to the closed node nearest the
// destination (in estimated cost), whose nearest point becomes the path's end. Only the
// path's nodes stay out of the pool.
TEST_F(AStarSearch, WhenThePoolRunsDryEachFurtherNeighbourIsSkippedAndTheSearchStillFinishes) {
  ASSERT_TRUE(Import(GeneratedGrid()));
  ASSERT_GT(g_iNumPathFindingAreas, 5000);
  const CVector3 start(1, 1, 0), destination(155, 155, 0);
  SearchNodePools::ResetHighWater();
  CDefaultPathfinderStrategy strategy(start, destination, CDefaultPathfinderStrategy::kDefaultMaxCost, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Manager().ExecuteStrategy(nullptr, strategy, 1), 1);
  const std::string printed = testing::internal::GetCapturedStdout();
  const SearchNodePoolStatistics& pools = SearchNodePools::GetStatistics();
  EXPECT_EQ(pools.areaHighWater, SearchNodePools::kAreaNodes);
  ASSERT_GT(pools.areaRefusals, 0);
  const std::string message = "A* Pathfinding: Out of area search nodes.\n";
  int messages = 0;
  for (size_t at = printed.find(message); at != std::string::npos; at = printed.find(message, at + 1)) ++messages;
  EXPECT_EQ(messages, pools.areaRefusals);
  // Every node taken was closed: the queue ran out before the target was reached.
  EXPECT_EQ(Manager().GetLastNodesExpanded(), static_cast<uint32_t>(SearchNodePools::kAreaNodes));
  // The partial path: from the start area to the node nearest the destination.
  std::vector<const SearchNode*> path;
  for (const SearchNode* node = Manager().GetFirstPathNode(); node != nullptr;
       node = static_cast<const SearchNode*>(node->GetNextElement()))
    path.push_back(node);
  ASSERT_GE(path.size(), 2u);
  EXPECT_EQ(pools.areaNodesInUse, static_cast<int>(path.size()));
  EXPECT_EQ(path.front()->GetEntryAreaNode(), CAreaPathNode::GetClosestPathNode(start));
  const CVector3 end = strategy.GetEndPosition();
  EXPECT_GT(end.DistanceXY(destination), 50.0f);
  CVector3 nearest;
  path.back()->GetClosestPositionSquared(destination, nearest);
  EXPECT_EQ(end, nearest);
  Manager().CleanupAStarPath();
  EXPECT_EQ(pools.areaNodesInUse, 0);
}

// A node of a given total cost that records its deletion.
class CostNode : public SearchNode {
 public:
  explicit CostNode(float total = 0.0f) { m_totalCost = total; }
  void SuggestToBeOptimized() override {}
  CVector3 GetEntryPoint() const override { return {}; }
  CVector3 GetPivotPoint() const override { return {}; }
  CAreaPathNode* GetEntryAreaNode() const override { return nullptr; }
  CAreaPathNode* GetExitAreaNode() const override { return nullptr; }
  void SetSearchNode() override {}
  void ResetSearchNode() override {}
  bool DirectPathToPositionOk(const CVector3&, const SearchNode&) const override { return false; }
  bool DirectPathToSearchNodeOk(const SearchNode&) const override { return false; }
  bool IsTargetAreaReached(const CAreaPathNode*) const override { return false; }
  float GetCostMultiplier() const override { return 1.0f; }
  float GetClosestPositionSquared(const CVector3&, CVector3&) const override { return 0.0f; }
  void ApplyStrategy(IPathfinderStrategy&) override {}
  void AddNeighborsAndBridgesToSearchQueue(const CAreaPathNode*, SearchNodeQueue&, IPathfinderStrategy&) override {}
  void SmoothPathSegment(const SearchNode&, const SearchNode&) override {}
  ISolutionNode* CreateSolutionNode() const override { return nullptr; }
  void DeleteNode() override { deleted = true; }
  void ComputeEntryPointFor(AreaSearchNode&) const override {}
  void ComputeEntryPointFor(BridgeSearchNode&) const override {}
  void SetTotal(float total) { m_totalCost = total; }
  bool deleted = false;
};

TEST(SearchQueue, TheCheapestComesFirstAndAReplacedNodeKeepsTheHeapInOrder) {
  std::vector<CostNode> nodes(300);
  auto queue = std::make_unique<SearchNodeQueue>();
  for (size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].SetTotal(float((i * 7919) % 1009) + 0.5f);
    ASSERT_TRUE(queue->Insert(&nodes[i]));
  }
  // Replace nodes in the middle of the heap by cheaper and dearer ones.
  std::vector<CostNode> replacements(20);
  for (size_t i = 0; i < replacements.size(); ++i) {
    replacements[i].SetTotal(i % 2 == 0 ? 0.25f + float(i) * 0.001f : 2000.0f + float(i));
    ASSERT_TRUE(queue->ReplaceElement(&nodes[i * 13], &replacements[i]));
    EXPECT_EQ(nodes[i * 13].GetQueueSlot(), 0u);
  }
  std::vector<float> order;
  while (SearchNode* node = queue->TakeCheapest()) {
    EXPECT_EQ(node->GetQueueSlot(), 0u);
    order.push_back(node->GetTotalCost());
  }
  EXPECT_EQ(order.size(), nodes.size());
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(SearchQueue, AnInsertIntoAFullQueueDropsTheNode) {
  std::vector<CostNode> nodes(SearchNodeQueue::kSlots);
  auto queue = std::make_unique<SearchNodeQueue>();
  for (uint32_t i = 0; i + 1 < SearchNodeQueue::kSlots; ++i) ASSERT_TRUE(queue->Insert(&nodes[i]));
  EXPECT_EQ(queue->GetSize(), SearchNodeQueue::kSlots - 1);
  CostNode& extra = nodes.back();
  EXPECT_FALSE(queue->Insert(&extra));
  EXPECT_TRUE(extra.deleted);
  EXPECT_EQ(extra.GetQueueSlot(), 0u);
  EXPECT_EQ(queue->GetSize(), SearchNodeQueue::kSlots - 1);
}

}  // namespace
