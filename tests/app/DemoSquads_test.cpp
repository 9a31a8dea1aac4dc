// Squads on the demo level as the program loads and runs it: the level's two squads
// made from their definitions with their objective points, the placed soldiers joined
// to them, formation places handed out in the first frames, the Axis point's tactics
// list handed to its members, the Axis squad walking in formation to its objective
// point and holding it (twice, alike), and a killed member leaving his squad.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/agent/CLocomotionAction.h"
#include "ai/squads/Gps.h"
#include "ai/squads/GpsManager.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/squads/ObjectivePoint.h"
#include "ai/agent/SoldierAI.h"
#include "ai/squads/SquadBhv.h"
#include "ai/agent/TacticManager.h"
#include "ai/agent/TacticsList.h"
#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "scene/DamageEvent.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

// This file's names stay its own when test files are compiled together.
namespace demo_squads_test {

namespace {

Gps* Squad(const char* name) { return GpsManager::Instance().GetSquad(ZQ::CRC32::CalcString(name)); }

class DemoSquads : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    Gameloop_BeginLevel();
  }
  void TearDown() override { kestrel::test::EndLevelByChangeRequest(); }

  static void Frames(int count) {
    for (int frame = 0; frame < count; ++frame) Gameloop_Update(&g_StaticScreen);
  }
};

TEST_F(DemoSquads, TheLevelsSquadsAreMadeAndItsSoldiersJoinThemAndTakeFormationPlaces) {
  Gps* axis = Squad("AxisSquad");
  Gps* allied = Squad("AlliedSquad");
  ASSERT_NE(axis, nullptr);
  ASSERT_NE(allied, nullptr);
  EXPECT_EQ(axis->GetMemberCount(), 3);
  EXPECT_EQ(allied->GetMemberCount(), 2);
  const AI::ObjectivePoint* goal = axis->GetObjectiveController().GetCurrentPoint();
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->GetId(), ZQ::CRC32::CalcString("AxisGoal"));
  EXPECT_STREQ(goal->GetStateName(), "Active");
  EXPECT_FLOAT_EQ(goal->GetSquadRadius(), 4.0f);
  Frames(2);
  const auto& behavior = static_cast<const SquadBhv&>(*axis->GetBehavior());
  EXPECT_TRUE(behavior.IsFormationPlaced());
  for (int m = 0; m < axis->GetMemberCount(); ++m) {
    const GpsMemberController& member = *axis->GetMember(m);
    EXPECT_TRUE(member.IsMicroObjectiveSet()) << m;
    CVector3 place;
    member.GetMicroObjective(place);
    EXPECT_LT(place.DistanceXY(behavior.GetCurrentPosition()), 2.0f * 4.0f) << m;
  }
}

TEST_F(DemoSquads, TheAxisPointHandsItsMembersItsTacticsListAndTheAlliedKeepTheirArchetypes) {
  Gps* axis = Squad("AxisSquad");
  Gps* allied = Squad("AlliedSquad");
  ASSERT_NE(axis, nullptr);
  ASSERT_NE(allied, nullptr);
  ASSERT_NE(TacticManager::GetInstance(), nullptr);
  EXPECT_EQ(TacticManager::GetInstance()->GetNumLists(), 13);
  const uint32_t advance = ZQ::CRC32::CalcString("AxisAdvance");
  const uint32_t rifleman = ZQ::CRC32::CalcString("RiflemanTactics");
  EXPECT_EQ(axis->GetObjectiveController().GetTacticList(), advance);
  Frames(2);
  for (int m = 0; m < axis->GetMemberCount(); ++m) {
    const TacticsList* tactics = axis->GetMember(m)->GetAgent()->Tactics();
    ASSERT_NE(tactics, nullptr) << m;
    EXPECT_EQ(tactics->GetCrc(), advance) << m;
  }
  for (int m = 0; m < allied->GetMemberCount(); ++m) {
    const TacticsList* tactics = allied->GetMember(m)->GetAgent()->Tactics();
    ASSERT_NE(tactics, nullptr) << m;
    EXPECT_EQ(tactics->GetCrc(), rifleman) << m;
  }
}

TEST_F(DemoSquads, AKilledMemberLeavesHisSquad) {
  Gps* axis = Squad("AxisSquad");
  ASSERT_NE(axis, nullptr);
  ASSERT_EQ(axis->GetMemberCount(), 3);
  SoldierAI* second = axis->GetMember(1)->GetAgent();
  SoldierAI* third = axis->GetMember(2)->GetAgent();
  DamageEvent shot;
  shot.InitializeAsGenericDamage(nullptr, second->GetGameObject(), 1000.0f);
  second->GetGameObject()->GetEventReceiver()->HandleEventOrMessage(shot);
  // His death, and his leaving, start with his agent's next update.
  second->Update(1.0f);
  EXPECT_EQ(second->GetSquadMemberController(), nullptr);
  ASSERT_EQ(axis->GetMemberCount(), 2);
  EXPECT_EQ(axis->GetMember(1)->GetAgent(), third);
  Frames(2);
  EXPECT_EQ(axis->GetMemberCount(), 2);
}


// The Axis squad's walk as the level plays: where each member stands every frame, the
// frame its objective point is reached, and the frame from which every member stands
// still at his formation place.
struct SquadWalk {
  std::vector<std::vector<CVector3>> tracks;  // per frame, the members' positions in list order
  std::vector<CVector3> places;               // the members' formation places at the end
  std::vector<CVector3> ends;                 // where they stand then
  CVector3 anchorStart{0.0f, 0.0f, 0.0f};
  CVector3 anchorEnd{0.0f, 0.0f, 0.0f};
  int reachedFrame = -1;
  int settledFrame = -1;
  int stridesSeen = 0;  // frames on which the anchor moved
  bool walked = false;  // a locomotion planner walked a member
};

// Whether every member has his place from the newest formation, stands within `near`
// of it and has nothing left to do.
bool Settled(Gps& squad, float near) {
  for (int m = 0; m < squad.GetMemberCount(); ++m) {
    GpsMemberController& member = *squad.GetMember(m);
    CVector3 place;
    member.GetMicroObjective(place);
    SoldierAI& agent = *member.GetAgent();
    if (!member.IsNextMicroObjectiveSet() || !(place == member.GetNextMicroObjective())) return false;
    if (agent.GetGameObject()->GetPosition().DistanceXY(place) > near || agent.Actions().GetNumActions() != 0)
      return false;
  }
  return true;
}

SquadWalk PlayAxisSquad(int limit, float near) {
  kestrel::test::StartProgramOnDemoDisc();
  // A walk's pace takes a random draw: each run starts from the same seed.
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  SquadWalk walk;
  Gps* axis = Squad("AxisSquad");
  EXPECT_NE(axis, nullptr);
  if (axis == nullptr || axis->GetMemberCount() != 3) {
    kestrel::test::EndLevelByChangeRequest();
    return walk;
  }
  const auto& behavior = static_cast<const SquadBhv&>(*axis->GetBehavior());
  const AI::ObjectivePoint* goal = axis->GetObjectiveController().GetCurrentPoint();
  for (int frame = 0; frame < limit && walk.settledFrame < 0; ++frame) {
    const CVector3 anchor = behavior.GetCurrentPosition();
    Gameloop_Update(&g_StaticScreen);
    if (frame == 0) walk.anchorStart = behavior.GetCurrentPosition();
    if (frame > 0 && !(behavior.GetCurrentPosition() == anchor)) ++walk.stridesSeen;
    std::vector<CVector3> positions;
    for (int m = 0; m < axis->GetMemberCount(); ++m) {
      SoldierAI& agent = *axis->GetMember(m)->GetAgent();
      positions.push_back(agent.GetGameObject()->GetPosition());
      const AIAction* action = agent.Actions().GetAction(0);
      if (action != nullptr && action->GetType() == CLocomotionAction::kType &&
          static_cast<const CLocomotionAction*>(action)->GetSolver() != nullptr) {
        walk.walked = true;
      }
    }
    walk.tracks.push_back(positions);
    if (walk.reachedFrame < 0 && goal != nullptr && std::string(goal->GetStateName()) == "ObjectiveReached")
      walk.reachedFrame = frame;
    if (walk.reachedFrame >= 0 && Settled(*axis, near)) walk.settledFrame = frame;
  }
  walk.anchorEnd = behavior.GetCurrentPosition();
  for (int m = 0; m < axis->GetMemberCount(); ++m) {
    CVector3 place;
    axis->GetMember(m)->GetMicroObjective(place);
    walk.places.push_back(place);
    walk.ends.push_back(axis->GetMember(m)->GetAgent()->GetGameObject()->GetPosition());
  }
  kestrel::test::EndLevelByChangeRequest();
  return walk;
}

TEST(DemoSquadWalk, TheAxisSquadWalksInFormationToItsObjectiveAndHoldsItTheSameWayEachRun) {
  // Nearer than this to his place a member counts as standing on it: the point's
  // threshold is 1.5, and a walk ends on its last way point.
  constexpr float kNear = 0.3f;
  const SquadWalk first = PlayAxisSquad(4000, kNear);
  ASSERT_GE(first.reachedFrame, 0) << "the objective point was never reached";
  ASSERT_GE(first.settledFrame, first.reachedFrame) << "the members never stood at their places";
  EXPECT_TRUE(first.walked);
  // The anchor set off at the first member (12, 22) and strode north onto the point
  // (12, 47), whose volume has a radius of 3.
  EXPECT_LT(first.anchorStart.DistanceXY(CVector3(12.0f, 22.0f, 0.0f)), 0.5f);
  EXPECT_LT(first.anchorEnd.DistanceXY(CVector3(12.0f, 47.0f, 0.0f)), 3.0f);
  EXPECT_GE(first.stridesSeen, 3);
  for (size_t m = 0; m < first.places.size(); ++m) {
    EXPECT_LT(first.ends[m].DistanceXY(first.places[m]), kNear) << m;
    // Each place lies on the formation around the anchor (radius 4).
    EXPECT_LT(first.places[m].DistanceXY(first.anchorEnd), 2.0f * 4.0f) << m;
    // He walked there from where the level placed him.
    EXPECT_GT(first.ends[m].DistanceXY(first.tracks.front()[m]), 15.0f) << m;
  }
  const SquadWalk second = PlayAxisSquad(4000, kNear);
  EXPECT_EQ(first.reachedFrame, second.reachedFrame);
  EXPECT_EQ(first.settledFrame, second.settledFrame);
  ASSERT_EQ(first.tracks.size(), second.tracks.size());
  for (size_t frame = 0; frame < first.tracks.size(); ++frame) ASSERT_EQ(first.tracks[frame], second.tracks[frame]) << frame;
}

}  // namespace

}  // namespace demo_squads_test
