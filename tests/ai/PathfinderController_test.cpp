// An agent's path requests: solutions of points and rigs, the locomotion type by the
// path's length, aliases at rigs, refined positions, and rigs as bridges of the search.

#include <cmath>

#include "ai/nav/BridgeSearchNode.h"
#include "ai/rigs/CDefaultPathfinderStrategy.h"
#include "ai/nav/ObjectiveRefinementStrategy.h"
#include "ai/agent/PathfinderController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/nav/SolutionNode.h"
#include "scene/SceneNode.h"
#include "tests/ai/RigFixture.h"

namespace {

using namespace AI::Pathfinding;
using namespace AI::RuntimeRig;
using namespace navtest;

class AgentNode : public SceneNode {};

class PathRequests : public RigFixture {
 protected:
  void SetUp() override {
    RigFixture::SetUp();
    m_agent.Init(&m_node, 0, 0);
  }
  void TearDown() override {
    m_controller.ClearSolution();
    m_agent.GetRigController().DestroySpecialRigs();
    RigFixture::TearDown();
  }
  void PlaceAgent(const CVector3& at) {
    CMatrix place(true);
    place.SetPos(at);
    m_node.SetTMLocalToWorld(place);
  }
  PathFindInfo Request(const CVector3& from, const CVector3& to, int speedClass = 2) {
    PlaceAgent(from);
    PathFindInfo info;
    info.startPosition = from;
    info.endPosition = to;
    info.agent = &m_agent;
    info.motionSpeedClass = speedClass;
    m_controller.Pathfind(info);
    return info;
  }

  AgentNode m_node;
  SoldierAI m_agent;
  PathfinderController m_controller;
};

TEST_F(PathRequests, ANearDestinationNeedsNoSearchAndNoLocomotion) {
  ASSERT_TRUE(Import(Corridor(4, 5)));
  const PathFindInfo info = Request({1, 2, 0}, {1.3f, 2, 0});
  EXPECT_EQ(info.result, 1);
  ASSERT_EQ(m_controller.GetSolutionCount(), 2u);
  EXPECT_EQ(m_controller.GetSolutionNode(1)->GetEntryPosition(), CVector3(1.3f, 2, 0));
  EXPECT_EQ(info.locomotionType, RigAlias::kNone);
  EXPECT_EQ(Manager().GetCount(), 0u);  // no search
}

TEST_F(PathRequests, ThePathsLengthAndSpeedGiveTheLocomotionType) {
  ASSERT_TRUE(Import(Corridor(4, 5)));
  const struct {
    float endX;
    int speedClass;
    int type;
  } cases[] = {{5, 2, RigAlias::kShort}, {5, 3, RigAlias::kShort}, {11, 3, RigAlias::kShort}, {11, 2, RigAlias::kLong}};
  for (const auto& c : cases) {
    const PathFindInfo info = Request({1, 2, 0}, {c.endX, 2, 0}, c.speedClass);
    EXPECT_EQ(info.result, 1);
    EXPECT_NEAR(info.pathLength, c.endX - 1, 1e-4f);
    EXPECT_EQ(info.locomotionType, c.type) << c.endX << " " << c.speedClass;
  }
}

TEST_F(PathRequests, ASolutionStartsAtTheAgentAndEndsAtTheDestination) {
  // An L-shaped corridor: the path turns at the corner area.
  AreaNetworkSource source;
  source.areas = {Rect("A", 0, 0, 10, 4), Rect("B", 10, 0, 14, 4), Rect("C", 10, 4, 14, 14)};
  ASSERT_TRUE(Import(source));
  const PathFindInfo info = Request({1, 2, 0}, {12, 13, 0});
  EXPECT_EQ(info.result, 1);
  ASSERT_GE(m_controller.GetSolutionCount(), 3u);
  EXPECT_EQ(m_controller.GetSolutionNode(0)->GetEntryPosition(), CVector3(1, 2, 0));
  EXPECT_EQ(m_controller.GetSolutionNode(m_controller.GetSolutionCount() - 1)->GetEntryPosition(),
            CVector3(12, 13, 0));
  // The turn is made on the link edge into the corner area, on the straight line from
  // the start to the next crossing.
  const CVector3 turn = m_controller.GetSolutionNode(1)->GetEntryPosition();
  EXPECT_FLOAT_EQ(turn.x, 10.0f);
  EXPECT_GE(turn.y, 0.0f);
  EXPECT_LE(turn.y, 4.0f);
}

TEST_F(PathRequests, APlainQueryToAnUnreachablePointReturnsThePartialPath) {
  AreaNetworkSource source = Corridor(2, 5);
  source.areas.push_back(Rect("Island", 30, 0, 40, 4));
  ASSERT_TRUE(Import(source));
  PathFindInfo info;
  info.startPosition = CVector3(1, 2, 0);
  info.endPosition = CVector3(35, 2, 0);
  EXPECT_EQ(m_controller.Pathfind(info), 1);
  EXPECT_GE(m_controller.GetSolutionCount(), 1u);
  // With an agent it is no path.
  EXPECT_EQ(Request({1, 2, 0}, {35, 2, 0}).result, -1);
  EXPECT_EQ(m_controller.GetSolutionCount(), 0u);
}

TEST_F(PathRequests, ASolutionHoldsAtMostFortyEightNodesAndThenNoDestinationPoint) {
  // A snake of 30 rows, each row joined to the next at alternate ends: every turn
  // stays on the path.
  AreaNetworkSource source;
  for (int row = 0; row < 30; ++row) {
    const float y = 2.0f * row;
    const std::string r = std::to_string(row);
    source.areas.push_back(Rect("W" + r, 0, y, 1, y + 1));
    source.areas.push_back(Rect("M" + r, 1, y, 7, y + 1));
    source.areas.push_back(Rect("E" + r, 7, y, 8, y + 1));
    if (row + 1 < 30) {
      const float x = row % 2 == 0 ? 7.0f : 0.0f;
      source.areas.push_back(Rect("J" + r, x, y + 1, x + 1, y + 2));
    }
  }
  ASSERT_TRUE(Import(source));
  PathFindInfo info;
  info.startPosition = CVector3(0.5f, 0.5f, 0);
  info.endPosition = CVector3(4, 58.5f, 0);
  EXPECT_EQ(m_controller.Pathfind(info), 1);
  EXPECT_GT(Manager().GetCount(), PathfinderController::kMaxSearchSolution);
  ASSERT_EQ(m_controller.GetSolutionCount(), PathfinderController::kMaxSearchSolution);
  EXPECT_NE(m_controller.GetSolutionNode(PathfinderController::kMaxSearchSolution - 1)->GetEntryPosition(),
            info.endPosition);
}

TEST_F(PathRequests, ARefinedPositionIsTheWantedOneWhenReachedElseTheNearestReachedPoint) {
  ASSERT_TRUE(Import(Corridor(4, 5)));
  EXPECT_EQ(m_controller.GetRefinedPosition({1, 2, 0}, {3, 3, 0}, 10.0f), CVector3(3, 3, 0));
  // Beyond the radius: the nearest point of the areas reached.
  const CVector3 refined = m_controller.GetRefinedPosition({1, 2, 0}, {19, 2, 0}, 6.0f);
  EXPECT_LT(refined.x, 19.0f);
  // The wanted position lies off the network: the nearest edge point.
  EXPECT_EQ(m_controller.GetRefinedPosition({1, 2, 0}, {3, 9, 0}, 10.0f), CVector3(3, 4, 0));
  // A reference with no enabled area to stand on: itself.
  for (int i = 0; i < 4; ++i) Area(i)->enabled = 0;
  EXPECT_EQ(m_controller.GetRefinedPosition({1, 2, 0}, {3, 3, 0}, 10.0f), CVector3(1, 2, 0));
}

TEST_F(PathRequests, ARigTurnedToFaceAnApproachPointsItsFrontAtIt) {
  ASSERT_TRUE(Import(Corridor(4, 5)));
  LoadRigs({"rigdefinition Post type=Post", "rig Post1 Post 10 2 0 0"});
  IRigInstance* rig = LoadedRig("Post1");
  PathfinderController::OrientRigToPath(*rig, {10, -3, 0});  // due south: a half turn
  EXPECT_NEAR(std::fabs(rig->GetOrientation()), 3.14159265f, 1e-5f);
  PathfinderController::OrientRigToPath(*rig, {5, 2, 0});  // due west: a quarter turn left
  EXPECT_NEAR(rig->GetOrientation(), 1.5707964f, 1e-5f);
  PathfinderController::OrientRigToPath(*rig, {10.005f, 2.005f, 0});  // too close: unchanged
  EXPECT_NEAR(rig->GetOrientation(), 1.5707964f, 1e-5f);
}

TEST_F(PathRequests, ARigWithThePathProtocolIsABridgeAndCoverIsNoneWithoutAnAgent) {
  // Two rooms that only a ladder rig joins; the ladder's exit is in the upper room.
  AreaNetworkSource source;
  source.areas = {Rect("Low", 0, 0, 10, 10), Rect("High", 20, 0, 30, 10, 3.0f)};
  ASSERT_TRUE(Import(source));
  LoadRigs({"rigdefinition Ladder type=Ladder protocols=path", "rigentry Ladder 0,-1,0", "rigexit Ladder 0,15,3",
            "rig Ladder1 Ladder 8 5 0 -90", "rigdefinition Wall type=Cover protocols=cover,path",
            "rigentry Wall 0,-1,0", "rigexit Wall 0,15,3", "rig Wall1 Wall 5 8 0 -90"});
  PathFindInfo info;
  info.startPosition = CVector3(2, 5, 0);
  info.endPosition = CVector3(25, 5, 3);
  info.destinationInfo = 0;
  EXPECT_EQ(m_controller.Pathfind(info), 1);
  bool ladder = false, cover = false;
  for (uint32_t i = 0; i < m_controller.GetSolutionCount(); ++i) {
    if (m_controller.GetSolutionNode(i)->GetRig() == LoadedRig("Ladder1")) ladder = true;
    if (m_controller.GetSolutionNode(i)->GetRig() == LoadedRig("Wall1")) cover = true;
  }
  EXPECT_TRUE(ladder);
  EXPECT_FALSE(cover);
  // A locked ladder is no way.
  RigController holder;
  holder.LockRig(LoadedRig("Ladder1"));
  PathFindInfo blocked = info;
  m_controller.Pathfind(blocked);
  for (uint32_t i = 0; i < m_controller.GetSolutionCount(); ++i)
    EXPECT_NE(m_controller.GetSolutionNode(i)->GetRig(), LoadedRig("Ladder1"));
  holder.UnLockRig(LoadedRig("Ladder1"));
}

}  // namespace
