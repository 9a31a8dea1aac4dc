// The patrol on the demo level as the program runs it: the level places a second
// rifleman on the route NorthPatrol, and his agent walks it there and back frame by
// frame through the game loop, with the locomotion planners, the same way in every run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/agent/CLocomotionAction.h"
#include "ai/tactics/PatrolRoutes.h"
#include "ai/agent/SoldierAI.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

namespace demo_patrol_test {

uint32_t Id(const char* name) { return Vantor::ResourceManager::Id(name).GetValue(); }

float GroundDistance(const CVector3& a, const CVector3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

CSoldierObject* SoldierOnRoute(uint32_t route) {
  for (CSoldierObject* soldier : testsupport::LiveSoldiers()) {
    if (soldier->GetAgent().GetPatrolRoute() == route) return soldier;
  }
  return nullptr;
}

struct Walk {
  std::vector<CVector3> track;  // where he stands each frame
  float nearestCorner = 1e9f;   // his nearest to the route's corner on the way out
  CVector3 out{0.0f, 0.0f, 0.0f};   // where he stands when he has walked the route
  CVector3 back{0.0f, 0.0f, 0.0f};  // and when he has walked it back
  int framesOut = -1;           // the frame he is sent back
  int framesBack = -1;          // the frame he is sent out again
  bool planned = false;         // a locomotion planner walked him
};

// His moves frame by frame along the track: the largest, the frame it ends on, and the
// middle one of the frames he moves in.
struct Steps {
  float largest = 0.0f;
  size_t at = 0;
  float median = 0.0f;
};
Steps StepsOf(const std::vector<CVector3>& track) {
  Steps steps;
  std::vector<float> moving;
  for (size_t i = 1; i < track.size(); ++i) {
    const float step = GroundDistance(track[i - 1], track[i]);
    if (step > 1e-3f) moving.push_back(step);
    if (step > steps.largest) {
      steps.largest = step;
      steps.at = i;
    }
  }
  if (!moving.empty()) {
    std::nth_element(moving.begin(), moving.begin() + static_cast<std::ptrdiff_t>(moving.size() / 2), moving.end());
    steps.median = moving[moving.size() / 2];
  }
  return steps;
}

// The level's frames up to his return to the route's start.
Walk PlayPatrol() {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  Walk walk;
  const PatrolRoutes::Route* route = PatrolRoutes::Find(Id("NorthPatrol"));
  CSoldierObject* soldier = SoldierOnRoute(Id("NorthPatrol"));
  EXPECT_NE(route, nullptr);
  EXPECT_NE(soldier, nullptr);
  if (route == nullptr || soldier == nullptr || route->numPoints != 3) {
    kestrel::test::EndLevelByChangeRequest();
    return walk;
  }
  SoldierAI& agent = soldier->GetAgent();
  walk.track.push_back(soldier->SceneNode::GetPosition());
  for (int frame = 0; frame < 1500 && walk.framesBack < 0; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    const CVector3 at = soldier->SceneNode::GetPosition();
    walk.track.push_back(at);
    const AIAction* action = agent.Actions().GetAction(0);
    if (action != nullptr && action->GetType() == CLocomotionAction::kType &&
        static_cast<const CLocomotionAction*>(action)->GetSolver() != nullptr) {
      walk.planned = true;
    }
    if (agent.GetPatrolPasses() == 1) walk.nearestCorner = std::min(walk.nearestCorner, GroundDistance(at, route->points[1]));
    if (agent.GetPatrolPasses() == 2 && walk.framesOut < 0) {
      walk.framesOut = frame;
      walk.out = at;
    }
    if (agent.GetPatrolPasses() == 3) {
      walk.framesBack = frame;
      walk.back = at;
    }
  }
  kestrel::test::EndLevelByChangeRequest();
  return walk;
}

TEST(DemoPatrol, TheRiflemanOnPatrolWalksHisRouteThereAndBackTheSameWayEachRun) {
  const Walk first = PlayPatrol();
  ASSERT_FALSE(first.track.empty());
  EXPECT_TRUE(first.planned);
  // He starts where the level placed him, on the route's first way point, passes the
  // corner, stands at the end, turns on the spot and walks back to the start.
  EXPECT_LT(GroundDistance(first.track.front(), CVector3(-8.0f, 32.0f, 0.0f)), 1e-4f);
  EXPECT_LT(first.nearestCorner, 0.5f);
  EXPECT_GT(first.framesOut, 0);
  EXPECT_LT(GroundDistance(first.out, CVector3(4.0f, 38.0f, 0.0f)), 0.05f);
  EXPECT_GT(first.framesBack, first.framesOut);
  EXPECT_LT(GroundDistance(first.back, CVector3(-8.0f, 32.0f, 0.0f)), 0.05f);
  // Root motion carries him from clip to clip without a jump: no frame moves him more
  // than twice a middling frame of his walk.
  const Steps steps = StepsOf(first.track);
  EXPECT_GT(steps.median, 0.0f);
  EXPECT_LT(steps.largest, 2.0f * steps.median) << "frame " << steps.at;
  const Walk second = PlayPatrol();
  EXPECT_EQ(first.track, second.track);
  EXPECT_EQ(first.framesBack, second.framesBack);
}

}  // namespace demo_patrol_test
