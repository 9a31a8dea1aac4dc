// The player's squad on the demo level as the program plays it: the player's start
// names the Allied squad, so the level start links it (the squad gathers on him
// silently); his squad commands reach the squad with the nearest squad mate's voice
// call; far from the squad (20 units or more) he calls it back at once and every 10
// seconds while he stays far; with the squad-command input he sets a destination
// marker where he looks and sends the squad there (its members walk to it), and the
// confirm input calls it back.

#include <gtest/gtest.h>

#include "ai/squads/Gps.h"
#include "ai/squads/GpsManager.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/squads/PlayerSquad.h"
#include "ai/agent/SoldierAI.h"
#include "ai/squads/SquadBhv.h"
#include "core/CRC32.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "input/PortPlayer.h"
#include "objects/CSoldierObject.h"
#include "objects/DialogueManager.h"
#include "objects/EncounterManager.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"
#include "vehicles/SmartObjectInstance.h"

// This file's names stay its own when test files are compiled together.
namespace demo_player_squad_test {

namespace {

// The squad's places lie within its radius (4) of its objective.
constexpr float kNearDestination = 5.0f;
// They walk there in about 4.5 seconds; 15 are allowed.
constexpr int kWalkFrames = 900;

Gps* Squad(const char* name) { return GpsManager::Instance().GetSquad(ZQ::CRC32::CalcString(name)); }

void Place(SceneNode& node, const CVector3& at, float heading = 0.0f) {
  CMatrix matrix(true);
  matrix.BuildRotZ(heading);
  matrix.SetPos(at);
  node.SetTMLocalToWorld(matrix);
}

class DemoPlayerSquad : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    Gameloop_BeginLevel();
    player_ = SceneNodeCast<PlayerSP>(kestrel::test::LocalPlayerOfPort(0));
    allied_ = Squad("AlliedSquad");
    ASSERT_NE(player_, nullptr);
    ASSERT_NE(allied_, nullptr);
  }
  void TearDown() override { kestrel::test::EndLevelByChangeRequest(); }

  static void Frames(int count) {
    for (int frame = 0; frame < count; ++frame) Gameloop_Update(&g_StaticScreen);
  }
  const SquadBhv& Behavior() const { return static_cast<const SquadBhv&>(*allied_->GetBehavior()); }

  PlayerSP* player_ = nullptr;
  Gps* allied_ = nullptr;
};

TEST_F(DemoPlayerSquad, TheLevelStartLinksTheSquadTheStartNamesAndItGathersOnThePlayer) {
  PlayerSquad& link = *PlayerSquad::Instance();
  EXPECT_EQ(link.GetSquad(), allied_);
  EXPECT_EQ(link.GetNumSoldiersInSquad(), 2);
  EXPECT_TRUE(link.IsCombatSquadControlEnabled());
  EXPECT_TRUE(link.IsPlayerFarFromSquad());
  EXPECT_EQ(allied_->GetBehavior()->GetRegisteredPlayer(), player_);
  EXPECT_EQ(Behavior().GetCommand(), static_cast<uint32_t>(Gps::kRegroupCommand));
  ASSERT_NE(link[0], nullptr);
  ASSERT_NE(link[1], nullptr);
  EXPECT_EQ(link[2], nullptr);
  EXPECT_TRUE(link.IsSoldierInSquad(*link[0]));
  EXPECT_EQ(link[1]->GetAgent().GetSquadMemberController(), allied_->GetMember(1));
  // The Axis squad's soldiers are not his.
  Gps* axis = Squad("AxisSquad");
  ASSERT_NE(axis, nullptr);
  const CSoldierObject* enemy = SceneNodeCast<CSoldierObject>(axis->GetMember(0)->GetAgent()->GetGameObject());
  ASSERT_NE(enemy, nullptr);
  EXPECT_FALSE(link.IsSoldierInSquad(*enemy));
  // Attaching the squad he leads again changes nothing, not even the far flag.
  link.Update(0.5f, *player_);  // the squad gathers where the player stands: near
  ASSERT_FALSE(link.IsPlayerFarFromSquad());
  link.AttachPlayerToSquad(allied_);
  EXPECT_FALSE(link.IsPlayerFarFromSquad());
}

// A player exactly 20 units away is far: the first far update calls the squad back,
// then every 10 seconds while he stays far.
TEST_F(DemoPlayerSquad, FarAtTwentyUnitsTheSquadIsCalledBackAtOnceAndEveryTenSeconds) {
  PlayerSquad& link = *PlayerSquad::Instance();
  const CVector3 anchor = allied_->GetCurrentPosition();
  Place(*player_, anchor);
  link.Update(0.25f, *player_);
  ASSERT_FALSE(link.IsPlayerFarFromSquad());
  Place(*player_, anchor + CVector3(0.0f, 19.99f, 0.0f));
  link.Update(0.25f, *player_);
  EXPECT_FALSE(link.IsPlayerFarFromSquad());

  const int calls = AI::DialogueManager::GetNumCalls();
  Place(*player_, anchor + CVector3(12.0f, 16.0f, 0.0f));  // 12² + 16² = 400
  link.Update(0.25f, *player_);
  EXPECT_TRUE(link.IsPlayerFarFromSquad());
  EXPECT_EQ(AI::DialogueManager::GetNumCalls(), calls + 1);
  EXPECT_EQ(AI::DialogueManager::GetLastCall(), PlayerSquad::kRegroupVoiceCall);
  EXPECT_EQ(link.GetRegroupTimer(), 0.0f);
  const struct {
    float seconds;
    int callsAfter;
  } steps[] = {{5.0f, 1}, {4.5f, 1}, {0.5f, 2}, {9.75f, 2}, {0.25f, 3}};
  for (const auto& step : steps) {
    link.Update(step.seconds, *player_);
    EXPECT_EQ(AI::DialogueManager::GetNumCalls(), calls + step.callsAfter) << step.seconds;
  }
  EXPECT_EQ(Behavior().GetCommand(), static_cast<uint32_t>(Gps::kRegroupCommand));
}

// The move order carries its target; follow and regroup carry none; another command
// is not sent. The squad mate nearest the squad's position speaks, the first of two
// equally near; a silent command has no voice call.
TEST_F(DemoPlayerSquad, CommandsReachTheSquadWithTheNearestSquadMatesVoiceCall) {
  PlayerSquad& link = *PlayerSquad::Instance();
  CSoldierObject* first = link[0];
  CSoldierObject* second = link[1];
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const CVector3 anchor = allied_->GetCurrentPosition();
  Place(*first, anchor + CVector3(3.0f, 0.0f, 0.0f));
  Place(*second, anchor + CVector3(0.0f, -3.0f, 0.0f));
  EXPECT_EQ(link.GetClosestSquadMemberToPosition(anchor), first);
  Place(*second, anchor + CVector3(0.0f, -2.0f, 0.0f));
  EXPECT_EQ(link.GetClosestSquadMemberToPosition(anchor), second);

  const CVector3 target(-24.0f, -10.0f, 0.0f);
  const struct {
    int32_t command;
    uint32_t squadCommand;
    int32_t voiceCall;
  } cases[] = {
      {PlayerSquad::kSquadCommandMoveTo, Gps::kMoveToCommand, PlayerSquad::kMoveToVoiceCall},
      {PlayerSquad::kSquadCommandFollow, Gps::kFollowCommand, PlayerSquad::kFollowVoiceCall},
      {PlayerSquad::kSquadCommandRegroup, Gps::kRegroupCommand, PlayerSquad::kRegroupVoiceCall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const int calls = AI::DialogueManager::GetNumCalls();
    link.SendSquadCommand(c.command, PlayerSquad::kWithVoiceCall, target);
    EXPECT_EQ(Behavior().GetCommand(), c.squadCommand);
    EXPECT_EQ(AI::DialogueManager::GetNumCalls(), calls + 1);
    EXPECT_EQ(AI::DialogueManager::GetLastCall(), c.voiceCall);
    EXPECT_EQ(AI::DialogueManager::GetLastSpeaker(), static_cast<const IAgentBody*>(second));
  }
  const int calls = AI::DialogueManager::GetNumCalls();
  link.SendSquadCommand(PlayerSquad::kSquadCommandMoveTo, PlayerSquad::kSilent, target);
  EXPECT_EQ(Behavior().GetCommand(), static_cast<uint32_t>(Gps::kMoveToCommand));
  link.SendSquadCommand(7, PlayerSquad::kWithVoiceCall, target);
  EXPECT_EQ(Behavior().GetCommand(), static_cast<uint32_t>(Gps::kMoveToCommand));
  EXPECT_EQ(AI::DialogueManager::GetNumCalls(), calls);
}

TEST_F(DemoPlayerSquad, WithoutASquadNothingIsSentAndNothingIsCounted) {
  PlayerSquad& link = *PlayerSquad::Instance();
  link.DetachPlayerFromSquad(allied_);
  EXPECT_EQ(link.GetSquad(), nullptr);
  EXPECT_EQ(allied_->GetBehavior()->GetRegisteredPlayer(), nullptr);
  EXPECT_EQ(link.GetNumSoldiersInSquad(), 0);
  EXPECT_FALSE(link.IsCombatSquadControlEnabled());
  EXPECT_EQ(link[0], nullptr);
  EXPECT_EQ(link.GetClosestSquadMemberToPosition(CVector3(0.0f, 0.0f, 0.0f)), nullptr);
  // The encounter director's chatter (the player far from every ally) stays out of the
  // count.
  AI::EncounterManager::DisableAlliedAID();
  AI::EncounterManager::DisableAxisAID();
  const int calls = AI::DialogueManager::GetNumCalls();
  const uint32_t command = Behavior().GetCommand();
  link.SendSquadCommand(PlayerSquad::kSquadCommandMoveTo, PlayerSquad::kWithVoiceCall, CVector3(1, 2, 0));
  Place(*player_, CVector3(100.0f, 0.0f, 0.0f));
  link.Update(20.0f, *player_);
  Frames(2);
  EXPECT_EQ(AI::DialogueManager::GetNumCalls(), calls);
  AI::EncounterManager::EnableAlliedAID();
  AI::EncounterManager::EnableAxisAID();
  EXPECT_EQ(Behavior().GetCommand(), command);
  // A squad order input with no squad to order places no marker.
  player_->SetSquadCommand(1, 0);
  EXPECT_EQ(player_->GetCSCMarker(), nullptr);
  // Linked again, the squad gathers on him.
  link.AttachPlayerToSquad(allied_);
  EXPECT_EQ(link.GetSquad(), allied_);
  EXPECT_EQ(allied_->GetBehavior()->GetRegisteredPlayer(), player_);
}

// The player looks at the floor ahead of him and holds the squad-command input: the
// marker stands where he looks; the input's release (the controller reads it released
// in the next frame) sends the squad there with the move call: the destination is the
// squad's objective, and its members walk to their places around it. The marker fades.
TEST_F(DemoPlayerSquad, TheSquadGoesWhereThePlayersMarkerStands) {
  Frames(2);
  Place(*player_, CVector3(-20.0f, -20.0f, 0.0f), 0.0f);
  player_->SetPitch(-0.5f);  // looking down ahead of him, north
  Frames(2);
  const int calls = AI::DialogueManager::GetNumCalls();
  player_->SetSquadCommand(1, 0);
  SceneNode* marker = player_->GetCSCMarker();
  ASSERT_NE(marker, nullptr);
  const CVector3 destination = player_->GetCSCDestination();
  EXPECT_NEAR(destination.x, -20.0f, 1.0f);
  EXPECT_GT(destination.y, -20.0f + 1.0f);
  EXPECT_LT(destination.y, -20.0f + 15.0f);
  EXPECT_NEAR(destination.z, 0.0f, 0.1f);
  EXPECT_LT(marker->GetPosition().DistanceXY(destination), 0.01f);
  auto* instance = dynamic_cast<SmartObject::Instance*>(marker);
  ASSERT_NE(instance, nullptr);
  EXPECT_NE(instance->GetDefinition(), nullptr) << "the demo level defines the marker";

  Frames(1);  // the controller reads the input released: the order goes out
  EXPECT_EQ(AI::DialogueManager::GetNumCalls(), calls + 1);
  EXPECT_EQ(AI::DialogueManager::GetLastCall(), PlayerSquad::kMoveToVoiceCall);
  EXPECT_EQ(Behavior().GetCommand(), static_cast<uint32_t>(Gps::kMoveToCommand));
  EXPECT_EQ(player_->GetCSCMarker(), marker) << "the marker fades out; it is not destroyed";

  // The squad's objective is the destination.
  CVector3 objective, facing;
  Behavior().GetObjectivePositionOrientation(objective, facing);
  EXPECT_LT(objective.DistanceXY(destination), 0.01f);
  Frames(2);
  Behavior().GetObjectivePositionOrientation(objective, facing);
  EXPECT_LT(objective.DistanceXY(destination), 0.01f);

  // The squad members walk there.
  int frames = 0;
  const auto membersThere = [&] {
    for (int m = 0; m < allied_->GetMemberCount(); ++m) {
      const SceneNode* body = allied_->GetMember(m)->GetAgent()->GetGameObject();
      if (body->GetPosition().DistanceXY(destination) > kNearDestination) return false;
    }
    return true;
  };
  while (!membersThere() && frames < kWalkFrames) {
    Frames(1);
    ++frames;
  }
  EXPECT_TRUE(membersThere());

  // The confirm input calls the squad back to the player; the marker goes.
  player_->SetSquadCommand(1, 0);
  ASSERT_NE(player_->GetCSCMarker(), nullptr);
  player_->SetSquadCommand(1, 1);
  EXPECT_EQ(AI::DialogueManager::GetLastCall(), PlayerSquad::kRegroupVoiceCall);
  EXPECT_EQ(Behavior().GetCommand(), static_cast<uint32_t>(Gps::kRegroupCommand));
  EXPECT_EQ(player_->GetCSCMarker(), nullptr);
}

// Squad orders off (the player looks through a scope): a marker goes in the next
// frame, and the input places none.
TEST_F(DemoPlayerSquad, OrdersOffTheMarkerGoesAndNoneIsPlaced) {
  Frames(2);
  player_->SetPitch(-0.5f);
  player_->SetSquadCommand(1, 0);
  ASSERT_NE(player_->GetCSCMarker(), nullptr);
  PlayerSquad::Instance()->SetSquadOrdersEnabled(false);
  player_->UpdateCSC(1.0f);
  EXPECT_EQ(player_->GetCSCMarker(), nullptr);
  player_->SetSquadCommand(0, 0);
  player_->SetSquadCommand(1, 0);
  EXPECT_EQ(player_->GetCSCMarker(), nullptr);
  PlayerSquad::Instance()->SetSquadOrdersEnabled(true);
}

}  // namespace

}  // namespace demo_player_squad_test
