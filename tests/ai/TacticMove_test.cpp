// The tactics' walk: a path no longer than the clip distance walked whole, a longer
// one cut where the walked length reaches it (a path that ends at a rig not cut to
// leave less than half the clip distance), and Move queueing the cut walk, refusing a
// path longer than its limit, at a pace no faster than the walk unless the path finder
// chose the long locomotion, varied by a draw of up to a tenth either way; a walk's
// re-path searched to its destination rig, which is locked for the agent again.

#include "ai/agent/CLocomotionAction.h"
#include "ai/nav/IRigInstance.h"
#include "ai/agent/ITactic.h"
#include "ai/tactics/PathWay.h"
#include "ai/agent/PathfinderController.h"
#include "ai/rigs/RigController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/tactics/TacticMovement.h"
#include "anim/LocomotionBank.h"
#include "anim/MotionPlanning.h"
#include "core/MathRandom.h"
#include "scene/SceneNode.h"
#include "tests/ai/RigFixture.h"

namespace tactic_move_test {
namespace {

using namespace AI::Pathfinding;
using namespace navtest;

class AgentNode : public SceneNode {};

class TacticMoves : public RigFixture {
 protected:
  void SetUp() override {
    RigFixture::SetUp();
    ASSERT_TRUE(Import(Corridor()));
    m_agent.Init(&m_node, 0, 0);
    CMatrix place(true);
    place.SetPos(CVector3(1, 2, 0));
    m_node.SetTMLocalToWorld(place);
  }
  void TearDown() override {
    m_agent.Actions().ClearActionList();
    m_agent.GetPathfinderController().ClearSolution();
    m_agent.GetRigController().DestroySpecialRigs();
    RigFixture::TearDown();
  }
  PathFindInfo Request() {
    PathFindInfo info;
    info.startPosition = CVector3(1, 2, 0);
    info.endPosition = CVector3(39, 2, 0);
    info.agent = &m_agent;
    return info;
  }

  AgentNode m_node;
  SoldierAI m_agent;
};

TEST_F(TacticMoves, APathIsCutAtTheClipDistanceUnlessItIsShorter) {
  PathFindInfo info = Request();
  PathfinderController& controller = m_agent.GetPathfinderController();
  ASSERT_EQ(controller.Pathfind(info), 1);
  ASSERT_NEAR(info.pathLength, 38.0f, 0.01f);
  const int count = static_cast<int>(controller.GetSolutionCount());
  struct Case {
    float clip;
    bool endsAtRig;
    bool clipped;
    float endX;
  };
  for (const Case& c : {Case{50, false, false, 39}, Case{10, false, true, 11}, Case{30, false, true, 31},
                        Case{30, true, true, 24},  // 8 m would be left: cut at 38 - 15
                        Case{20, true, true, 21}}) {
    int nodes = -2;
    CVector3 end;
    EXPECT_EQ(TacticMovement::ClipThePath(&m_agent, &controller, c.endsAtRig, info.pathLength, c.clip, nodes, end),
              c.clipped)
        << c.clip;
    EXPECT_NEAR(end.x, c.endX, 0.01f) << c.clip << " " << c.endsAtRig;
    EXPECT_NEAR(end.y, 2.0f, 0.01f);
    if (c.clipped) {
      EXPECT_GE(nodes, 0);
    } else {
      EXPECT_EQ(nodes, count - 1);
    }
  }
  int nodes = 0;
  CVector3 end;
  PathfinderController empty;
  EXPECT_FALSE(TacticMovement::ClipThePath(&m_agent, &empty, false, 10.0f, 5.0f, nodes, end));
  EXPECT_LT(nodes, 1) << "no path, nothing to walk";
}

TEST_F(TacticMoves, MoveQueuesTheCutWalkAndRefusesAPathPastItsLimit) {
  PathFindInfo tooFar = Request();
  EXPECT_FALSE(TacticMovement::Move(tooFar, 2.0f, false, 100.0f, 30.0f));
  EXPECT_EQ(m_agent.Actions().GetNumActions(), 0);
  PathFindInfo info = Request();
  ASSERT_TRUE(TacticMovement::Move(info, 2.0f, false, 10.0f, 100.0f));
  ASSERT_EQ(m_agent.Actions().GetNumActions(), 1);
  const AIAction* walk = m_agent.Actions().GetAction(0);
  ASSERT_EQ(walk->GetType(), CLocomotionAction::kType);
  const CVector3 last = static_cast<const CLocomotionAction*>(walk)->GetPoints().back();
  EXPECT_NEAR(last.x, 11.0f, 0.01f);
  EXPECT_NEAR(last.y, 2.0f, 0.01f);
}

TEST_F(TacticMoves, TheWalksPaceIsTheSpeedCappedAtTheWalkUnlessLongAndVariedByATenth) {
  using AI::RuntimeRig::RigAlias;
  struct Case {
    float speed;
    int32_t locomotionType;
    float walkSpeed;
    float capped;
  };
  for (const Case& c : {Case{3.0f, RigAlias::kShort, 1.5f, 1.5f}, Case{3.0f, RigAlias::kNone, 1.5f, 1.5f},
                        Case{1.0f, RigAlias::kShort, 1.5f, 1.0f}, Case{3.0f, RigAlias::kLong, 1.5f, 3.0f},
                        Case{3.0f, RigAlias::kShort, 0.0f, 3.0f}}) {
    MathFunSRandom(5);
    const float factor = 1.0f + MathFunRandomReal(-0.1f, 0.1f);
    MathFunSRandom(5);
    EXPECT_FLOAT_EQ(TacticMovement::WalkPace(c.speed, c.locomotionType, c.walkSpeed), c.capped * factor)
        << c.speed << " " << c.locomotionType << " " << c.walkSpeed;
  }
  // Move draws the factor once the path is found within its limit: a refused path
  // draws nothing.
  MathFunSRandom(5);
  PathFindInfo tooFar = Request();
  ASSERT_FALSE(TacticMovement::Move(tooFar, 2.0f, false, 100.0f, 30.0f));
  PathFindInfo info = Request();
  ASSERT_TRUE(TacticMovement::Move(info, 2.0f, false, 10.0f, 100.0f));
  MathFunSRandom(5);
  const float pace = TacticMovement::WalkPace(2.0f, info.locomotionType,
                                              LocomotionBank::GetInstance().GetMotionSpeed(LOCOMOTION::MS_WALK));
  const auto* walk = static_cast<const CLocomotionAction*>(m_agent.Actions().GetAction(0));
  EXPECT_FLOAT_EQ(walk->GetSpeed(), pace);
  EXPECT_FALSE(walk->HasEndPose()) << "a cut walk enters no rig";
}

TEST_F(TacticMoves, ARepathSearchesToTheDestinationRigAndLocksItForTheAgentAgain) {
  LoadRigs({"rigdefinition Cover type=Cover radius=1 protocols=cover,path", "rig CoverEnd Cover 35 2 0 0"});
  AI::RuntimeRig::IRigInstance* rig = LoadedRig("CoverEnd");
  ASSERT_NE(rig, nullptr);
  AI::RuntimeRig::RigController other;
  RepathInfo info;
  info.currentPosition = CVector3(9, 2, 0);
  info.outputPosition = CVector3(10, 3, 0);
  info.endPosition = CVector3(35, 2, 0);
  info.heading = 1.5f;
  info.corePose = 7;
  struct Case {
    const char* holder;  // who holds the rig before the re-path
    bool endPose;        // the walk arrives in the rig's pose
    const AI::RuntimeRig::RigController* after;
  };
  for (const Case& c : {Case{"agent", true, &m_agent.GetRigController()},
                        Case{"other", true, &m_agent.GetRigController()}, Case{"other", false, &other},
                        Case{"nobody", true, nullptr}}) {
    AI::RuntimeRig::RigController& holder = std::string(c.holder) == "other" ? other : m_agent.GetRigController();
    if (std::string(c.holder) != "nobody") holder.LockRig(rig);
    CLocomotionAction walk({CVector3(35, 2, 0)});
    walk.SetDestinationRig(rig);
    if (c.endPose) walk.SetEndPose(0.0f, 1);
    ASSERT_TRUE(walk.Repath(info, &m_agent)) << c.holder;
    EXPECT_EQ(rig->GetLockedBy(), c.after) << c.holder << " " << c.endPose;
    ASSERT_GE(walk.GetPoints().size(), 2u);
    EXPECT_EQ(walk.GetPoints().front(), info.outputPosition);
    EXPECT_NEAR(walk.GetPoints().back().x, 35.0f, 0.5f) << c.holder;
    if (rig->GetLockedBy() != nullptr) rig->GetLockedBy()->UnLockRig(rig);
  }
}

TEST_F(TacticMoves, AWayThatOverfillsAWalkIsCutKeepingTheStretchsEndWhenItFits) {
  using WayPoints = CLocomotionAction::WayPoints;
  // An L of three areas: the way from the first to the last turns at the middle one.
  AreaNetworkSource bend;
  bend.areas = {Rect("A", 0, 0, 4, 4), Rect("B", 4, 0, 8, 4), Rect("C", 4, 4, 8, 8)};
  ASSERT_TRUE(Import(bend));
  const CVector3 to(6, 7, 0);
  struct Case {
    const char* name;
    size_t before;  // points already on the way
    bool whole;
    bool endsThere;
  };
  const Case cases[] = {
      {"empty way", 0, true, true},
      {"room for the end only", WayPoints::kCapacity - 1, false, true},
      {"full way", WayPoints::kCapacity, false, false},
  };
  for (const Case& c : cases) {
    WayPoints way;
    for (size_t i = 0; i < c.before; ++i) way.push_back(CVector3(1, 2, 0));
    EXPECT_EQ(AI::PathWay::AppendStretch(m_agent, CVector3(1, 1, 0), to, way), c.whole) << c.name;
    EXPECT_EQ(way.back() == to, c.endsThere) << c.name;
    if (c.whole) {
      EXPECT_GT(way.size(), 1u) << c.name << ": the turn comes first";
    } else {
      EXPECT_EQ(way.size(), WayPoints::kCapacity) << c.name;
    }
    EXPECT_EQ(m_agent.GetPathfinderController().GetSolutionCount(), 0u) << c.name;
  }
}

}  // namespace
}  // namespace tactic_move_test
