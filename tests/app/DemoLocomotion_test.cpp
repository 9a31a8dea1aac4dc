// Locomotion on the demo level as the program runs it: the first soldier's animation
// analyses the level's locomotion package into the bank at level start, and a soldier
// given a way-point route walks it frame by frame through the game loop.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/agent/SoldierAI.h"
#include "anim/LocomotionBank.h"
#include "anim/LocomotionData.h"
#include "anim/LocomotionHeadings.h"
#include "anim/LocomotionPlayBack.h"
#include "anim/LowResMotionPlanning.h"
#include "anim/ShortRangeMotionPlanning.h"
#include "anim/TaskFactory.h"
#include "anim/SoldierAnimationController.h"
#include "core/CRC32.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

namespace demo_locomotion_test {

using namespace LOCOMOTION;
constexpr float kPi = 3.14159265f;

TEST(DemoLocomotion, TheLevelStartAnalysesTheLocomotionPackageIntoTheBank) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  const LocomotionBank& bank = LocomotionBank::GetInstance();
  EXPECT_TRUE(bank.IsLoaded());
  EXPECT_EQ(bank.GetCount(), 12);  // the demo package's clips; the other slots stay empty
  const LocomotionData* run = bank.SearchForwardMotionData(MS_RUN);
  const LocomotionData* walk = bank.SearchForwardMotionData(MS_WALK);
  ASSERT_NE(run, nullptr);
  ASSERT_NE(walk, nullptr);
  EXPECT_NEAR(run->GetDuration(), 0.8f, 1e-5f);
  EXPECT_GT(bank.GetMotionSpeed(MS_RUN), bank.GetMotionSpeed(MS_WALK));
  EXPECT_NEAR(bank.GetMotionSpeed(MS_RUN) / bank.GetMotionSpeed(MS_WALK), 3.5f / 1.4f, 1e-3f);
  const LocomotionData* left = bank.SearchPivotTurnData(MS_RUN, TD_LEFT, TA_QUARTER);
  ASSERT_NE(left, nullptr);
  EXPECT_NEAR(left->GetTurn(), kPi / 2.0f, 1e-3f);
  EXPECT_NE(bank.SearchStepData(ST_TURN_RIGHT, CP_OTHER), nullptr);
  EXPECT_EQ(bank.SearchLinearEntryTurnData(MS_RUN, TD_LEFT, TA_QUARTER, CP_MOVING), nullptr);
  kestrel::test::EndLevelByChangeRequest();
  EXPECT_FALSE(bank.IsLoaded());
}

// The soldier's positions, frame by frame, walking the route from where he stands.
std::vector<CVector3> WalkRoute(CSoldierObject& soldier, const CVector3& from, float heading) {
  SoldierAnimationController& controller = soldier.GetAnimationController();
  controller.SetPosition(from);
  controller.SetOrientation(heading);
  StartWayPoint start(from);
  MiddleWayPoint corner(from + CVector3(0, 6, 0));
  EndWayPoint end(from + CVector3(-4, 6, 0));
  end.SetOrientationAndCorePose(kPi / 2.0f, kMovingCorePose);
  LowResMotionPlanning planner;
  planner.Init(nullptr, start, {&corner}, end, controller);
  std::vector<CVector3> track;
  for (int frame = 0; frame < 600; ++frame) {
    const bool done = planner.Execute(1.0f / 59.94f, controller);
    Gameloop_Update(&g_StaticScreen);
    CVector3 position;
    controller.GetPosition(position);
    track.push_back(position);
    if (done) break;
  }
  controller.SetLocomotionDrivesPosition(false);
  return track;
}

TEST(DemoLocomotion, ARiflemanWalksAnLShapedRouteToItsEndTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  CSoldierObject* rifleman = testsupport::SoldierHolding("Rifle");
  ASSERT_NE(rifleman, nullptr);
  // The test walks him itself: his agent takes up no tactic (a guard fights whoever comes
  // into his sight, and his fight would take his body over).
  rifleman->GetAgent().SetTactics(nullptr);
  CVector3 from;
  rifleman->GetAnimationController().GetPosition(from);
  const std::vector<CVector3> first = WalkRoute(*rifleman, from, 0.0f);
  const std::vector<CVector3> second = WalkRoute(*rifleman, from, 0.0f);
  ASSERT_LT(first.size(), 600u);
  const CVector3 arrived = first.back();
  EXPECT_NEAR(arrived.x, from.x - 4.0f, 0.05f);
  EXPECT_NEAR(arrived.y, from.y + 6.0f, 0.05f);
  EXPECT_NEAR(UTIL::ChangeBetween(rifleman->GetAnimationController().GetOrientation(), kPi / 2.0f), 0.0f, 1e-4f);
  EXPECT_EQ(first, second);
  kestrel::test::EndLevelByChangeRequest();
}


// The demo disc's fixed-fire state, which the locomotion asks for by its id, holds the
// generic hit reaction a walk lays over the hit joints and the stand-up of a short
// move: one that starts in a pose no step starts from (the idle's "standing") first
// plays the stand-up, half a second, and steps only once it is over.
TEST(DemoLocomotion, AShortMoveFromAPoseNoStepStartsFromStandsUpFirst) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  using ORVO::Anim::Pose::TaskFactory;
  EXPECT_TRUE(TaskFactory::ControlExists(SoldierAnimationController::kHitReactionState,
                                         SoldierAnimationController::kHitReactionSubstate));
  EXPECT_TRUE(TaskFactory::ControlExists(ShortRangeMotionPlanning::kPoseChangeState,
                                         ShortRangeMotionPlanning::kPoseChangeSubstate));
  CSoldierObject* rifleman = testsupport::SoldierHolding("Rifle");
  ASSERT_NE(rifleman, nullptr);
  SoldierAnimationController& controller = rifleman->GetAnimationController();
  CVector3 from;
  controller.GetPosition(from);
  StartWayPoint start(from);
  start.SetOrientationAndCorePose(controller.GetOrientation(), ZQ::CRC32::CalcString("standing"));
  EndWayPoint end(from + CVector3(0, 1, 0));
  end.SetOrientationAndCorePose(controller.GetOrientation(), kHighStandingCorePose);
  {
    ShortRangeMotionPlanning planner;
    planner.Init(nullptr, start, {}, end, controller);
    EXPECT_TRUE(planner.IsWaitingForPoseChange());
    EXPECT_EQ(rifleman->GetChoreographer().GetContext(nullptr)->substateId,
              ShortRangeMotionPlanning::kPoseChangeSubstate);
    // The game loop's frames are two ticks long: the stand-up takes 15 of them.
    int waited = 0;
    bool done = false;
    for (int frame = 0; frame < 300 && !done; ++frame) {
      done = planner.Execute(2.0f / 59.94f, controller);
      if (planner.IsWaitingForPoseChange()) ++waited;
      Gameloop_Update(&g_StaticScreen);
    }
    EXPECT_TRUE(done);
    EXPECT_GE(waited, 14);
    EXPECT_LE(waited, 16);
  }
  controller.SetLocomotionDrivesPosition(false);
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace demo_locomotion_test
