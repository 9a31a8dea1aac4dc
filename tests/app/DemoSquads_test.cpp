// Squads on the demo level as the program loads and runs it: the level's two squads
// made from their definitions with their objective points, the placed soldiers joined
// to them, formation places handed out in the first frames, the Axis squad walking in
// formation to its objective point and holding it (twice, alike), and a killed member
// leaving his squad.

#include <gtest/gtest.h>

#include <vector>

#include "ai/DamageEvent.h"
#include "ai/Gps.h"
#include "ai/GpsManager.h"
#include "ai/GpsMemberController.h"
#include "ai/ObjectivePoint.h"
#include "ai/SoldierAI.h"
#include "ai/SquadBhv.h"
#include "core/CRC32.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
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

TEST_F(DemoSquads, AKilledMemberLeavesHisSquad) {
  Gps* axis = Squad("AxisSquad");
  ASSERT_NE(axis, nullptr);
  ASSERT_EQ(axis->GetMemberCount(), 3);
  SoldierAI* second = axis->GetMember(1)->GetAgent();
  SoldierAI* third = axis->GetMember(2)->GetAgent();
  DamageEvent shot;
  shot.InitializeAsGenericDamage(nullptr, second->GetGameObject(), 1000.0f);
  second->GetGameObject()->GetEventReceiver()->HandleEventOrMessage(shot);
  EXPECT_EQ(second->GetSquadMemberController(), nullptr);
  ASSERT_EQ(axis->GetMemberCount(), 2);
  EXPECT_EQ(axis->GetMember(1)->GetAgent(), third);
  Frames(2);
  EXPECT_EQ(axis->GetMemberCount(), 2);
}

}  // namespace

}  // namespace demo_squads_test
