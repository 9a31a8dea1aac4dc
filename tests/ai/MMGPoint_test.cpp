// Mounted-gun points: the definition they name, the limits read from their properties,
// the prompts of the players in their volume through a player's mount and dismount and
// a soldier's lock, the gun's heat kept between two players' turns, one-shot message
// sets and a checkpoint taken while mounted.

#include <gtest/gtest.h>

#include "ai/rigs/RigEvents.h"
#include "ai/rigs/RigPointEvents.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "scene/CDestructorQueue.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/ai/PointFixture.h"

namespace {

using AI::RuntimeRig::MMGPoint;
using AI::RuntimeRig::QueryMMGEvent;
using AI::RuntimeRig::RigEnterEvent;
using AI::RuntimeRig::RigExitEvent;
using AI::RuntimeRig::RigLockEvent;
using AI::RuntimeRig::RigUnlockEvent;
using navtest::GroupListener;
namespace RM = Vantor::ResourceManager;

// A rig named MountedGun and a gun definition MG42 that ties it to the weapon Gun for players and
// enemies alike. The placed points name MG42 and get the rig through it.
const std::vector<std::string> kGun = {
    "rigdefinition MountedGun type=MountedGun radius=1.5 protocols=mounted-gun", "rigentry MountedGun 0,-1,0",
    "rigexit MountedGun 0,-1.2,0", "mmgdefinition MG42 rig=MountedGun player-gun=Gun enemy-gun=Gun"};

// The game clock in seconds, moved by hand. The scene reads it through GameTime, so a test can let
// time pass without running frames.
float g_gameTime = 0.0f;
float GameTime() { return g_gameTime; }

class MMGPoints : public navtest::PointFixture {
 protected:
  void SetUp() override {
    PointFixture::SetUp();
    for (int i = 0; i < 2; ++i) {
      players[i] = new PlayerSP;
      // The index equals the position in the array, so bit i of the point's record of players in
      // its volume stands for players[i].
      players[i]->SetPlayerIndex(i);
      ASSERT_TRUE(CScene::g_scene.AddAvatar(players[i]));
    }
    g_gameTime = 0.0f;
    CScene::SetGameTimeSource(&GameTime);
  }
  void TearDown() override {
    // The scene lets go of the test's clock before the base fixture is taken down.
    CScene::SetGameTimeSource(nullptr);
    PointFixture::TearDown();
  }
  // Player `index` steps into (true) or out of the volume of the point.
  void Volume(int index, bool enter) {
    // The player goes along with the event so that the point knows whose entry or exit it is. The
    // target is fixed, so a test using this must place a point named Gun.
    Fire("Gun", enter ? MMGPoint::kEnterVolumeEvent : MMGPoint::kExitVolumeEvent, players[index]);
  }
  // A prompt is filed with the player under the point's prompt id; a null result means that the
  // player is not being offered the gun.
  bool HasPrompt(int index) { return players[index]->FindCSA(static_cast<int32_t>(Mmg("Gun")->GetPromptId())) != nullptr; }

  Player* players[2] = {};
};

TEST_F(MMGPoints, LimitsOfZeroReadAsTheDefaultsAndTheRigStandsAtTheTrigger) {
  // The first record gives no limits, so its point has to fall back on the defaults. The second
  // sets one horizontal and one vertical limit, the attach values, and no activation at the start.
  LoadPoints(kGun, {"Gun MMGPoint 10 12 0 180 0x276D2C08=text:guns/MG42.mmg 0x3543808E=int:1 0x7140E6F5=int:1",
                    "Limited MMGPoint 30 12 0 0 0x276D2C08=text:MG42 0x792B3BA2=float:30 0x7187C9BC=float:10 "
                    "0x5A5FC396=float:0.5 0xC5AF0932=float:-2"});
  MMGPoint* gun = Mmg("Gun");
  ASSERT_NE(gun, nullptr);
  ASSERT_NE(gun->GetDefinition(), nullptr);
  // The definition stores the rig as the numeric id of its name, signed, hence the cast.
  EXPECT_EQ(gun->GetDefinition()->rigType, static_cast<int32_t>(kestrel::tools::LevelStreamId("MountedGun")));
  EXPECT_FLOAT_EQ(gun->GetHorizontalLimit(true), 60.0f);
  EXPECT_FLOAT_EQ(gun->GetHorizontalLimit(false), 60.0f);
  EXPECT_FLOAT_EQ(gun->GetVerticalLimit(true), 40.0f);
  EXPECT_FLOAT_EQ(gun->GetVerticalLimit(false), 40.0f);
  EXPECT_TRUE(gun->IsReloadReport());
  EXPECT_STREQ(gun->GetStateName(), "Active");
  ASSERT_NE(gun->GetRig(), nullptr);
  CVector3 position;
  gun->GetRig()->GetPosition(position);
  EXPECT_FLOAT_EQ(position.x, 10.0f);
  EXPECT_FLOAT_EQ(position.y, 12.0f);
  QueryMMGEvent query;
  // As with the other kind of point, the question goes to the rig's receiver, and the answer must
  // be the point that owns the rig.
  Tell(gun->GetRig()->GetEventReceiver(), query);
  EXPECT_EQ(query.answer, gun);

  MMGPoint* limited = Mmg("Limited");
  EXPECT_STREQ(limited->GetStateName(), "Inactive");
  EXPECT_EQ(limited->GetRig(), nullptr);
  // The argument chooses the side: 0x792B3BA2 sets the horizontal limit for true, 0x7187C9BC the
  // vertical one for false. Both replace the defaults of 60 and 40 degrees.
  EXPECT_FLOAT_EQ(limited->GetHorizontalLimit(true), 30.0f);
  EXPECT_FLOAT_EQ(limited->GetVerticalLimit(false), 10.0f);
  EXPECT_FLOAT_EQ(limited->GetAttachValue(0), 0.5f);
  EXPECT_FLOAT_EQ(limited->GetAttachValue(1), -2.0f);
  EXPECT_FALSE(limited->IsReloadReport());
}

TEST_F(MMGPoints, OnePlayerMountingTakesBothPromptsAwayAndHisDismountBringsThemBack) {
  LoadPoints(kGun, {"Gun MMGPoint 10 12 0 0 0x276D2C08=text:MG42 0x3543808E=int:1"});
  MMGPoint* gun = Mmg("Gun");
  Volume(0, true);
  Volume(1, true);
  // One bit per player: 1 for player 0 plus 2 for player 1 gives 3. After player 1 steps out at
  // the end of the test, 1 remains.
  EXPECT_EQ(gun->GetPlayersInVolume(), 3u);
  ASSERT_TRUE(HasPrompt(0));
  ASSERT_TRUE(HasPrompt(1));
  const CSAEntry* prompt = players[0]->FindCSA(static_cast<int32_t>(gun->GetPromptId()));
  // The id is the CRC of the trigger's own name, not of its class or its gun.
  EXPECT_EQ(static_cast<uint32_t>(prompt->id), ZQ::CRC32::CalcString("Gun"));
  EXPECT_EQ(prompt->priority, 6u);
  EXPECT_EQ(prompt->type, 7);
  // The cone is stored as a cosine; 0.5 corresponds to an angle of 60 degrees.
  EXPECT_FLOAT_EQ(prompt->coneCosine, 0.5f);
  EXPECT_FLOAT_EQ(prompt->direction.y, -1.0f);  // the negated front of a trigger facing +y

  // The player has not chosen this point: the guard refuses.
  Fire("Gun", ScriptMessage::kMount);
  EXPECT_STREQ(gun->GetStateName(), "Active");
  players[0]->SetMMGPoint(gun);
  Fire("Gun", ScriptMessage::kMount);
  EXPECT_STREQ(gun->GetStateName(), "Mounted");
  EXPECT_TRUE(players[0]->IsEnabled(IAvatarContext::kMountedGunFlag));
  // The rig goes away while a player is on the gun and is there again after the dismount.
  EXPECT_EQ(gun->GetRig(), nullptr);
  EXPECT_FALSE(HasPrompt(0));
  EXPECT_FALSE(HasPrompt(1));
  EXPECT_TRUE(players[0]->IsAnchorRequested());
  // The default of 60 degrees to each side becomes about -1.047 and 1.047 radians; the limit of
  // one side is negated to give the minimum.
  EXPECT_FLOAT_EQ(players[0]->GetMMGTurnMin(), -60.0f * 3.14159265f / 180.0f);
  EXPECT_FLOAT_EQ(players[0]->GetMMGTurnMax(), 60.0f * 3.14159265f / 180.0f);

  Fire("Gun", ScriptMessage::kDismount);
  EXPECT_STREQ(gun->GetStateName(), "Active");
  EXPECT_FALSE(players[0]->IsEnabled(IAvatarContext::kMountedGunFlag));
  EXPECT_FALSE(players[0]->IsAnchorRequested());
  EXPECT_NE(gun->GetRig(), nullptr);
  // Neither player has crossed the volume again: the point still knows who is inside and renews
  // the prompts from that.
  EXPECT_TRUE(HasPrompt(0));
  EXPECT_TRUE(HasPrompt(1));
  Volume(1, false);
  EXPECT_FALSE(HasPrompt(1));
  EXPECT_EQ(gun->GetPlayersInVolume(), 1u);
}

// The player mans the gun 0.75 behind its point within the point's turn range and
// leaves it 1.5 behind, with the angles and limits he had; a dismount the gun's model
// does not allow waits, unless forced, and a forced one tells the point.
TEST_F(MMGPoints, ThePlayerLeavesBehindThePointWithHisOwnAnglesAndLimits) {
  // The two horizontal limits differ, 30 and 20, so that swapping the sides would be noticed: the
  // range becomes -20 to 30 degrees, about -0.349 to 0.524 radians.
  LoadPoints(kGun, {"Gun MMGPoint 10 12 0 0 0x276D2C08=text:MG42 0x3543808E=int:1 0x792B3BA2=float:30 "
                    "0xCF781266=float:20"});
  MMGPoint* gun = Mmg("Gun");
  Player& player = *players[0];
  // These angles and limits are the player's own state from before the mount. The limit set here
  // is read back further down as the pitch limit, from -0.5 to 0.4.
  player.SetTurnLimitX(-0.5f, 0.4f);
  player.SetPitch(0.2f);
  player.SetYaw(1.0f);
  Volume(0, true);
  player.SetMMGPoint(gun);
  Fire("Gun", ScriptMessage::kMount);
  ASSERT_TRUE(player.IsEnabled(IAvatarContext::kMountedGunFlag));
  EXPECT_NEAR(player.GetPosition().x, 10.0f, 1e-4f);
  // With a heading of 0 the point faces +y, so behind it means a smaller y: 11.25 while mounted,
  // and 10.5 after the dismount.
  EXPECT_NEAR(player.GetPosition().y, 12.0f - 0.75f, 1e-4f);
  EXPECT_TRUE(player.IsTurnLimitOn());
  EXPECT_NEAR(player.GetMMGTurnMin(), -20.0f * 3.14159265f / 180.0f, 1e-6f);
  EXPECT_NEAR(player.GetMMGTurnMax(), 30.0f * 3.14159265f / 180.0f, 1e-6f);
  // The yaw of 1.0 gives way to 0 on the gun and comes back with the dismount.
  EXPECT_EQ(player.GetYaw(), 0.0f);
  Fire("Gun", ScriptMessage::kDismount);
  ASSERT_FALSE(player.IsEnabled(IAvatarContext::kMountedGunFlag));
  EXPECT_NEAR(player.GetPosition().y, 12.0f - 1.5f, 1e-4f);
  EXPECT_FLOAT_EQ(player.GetPitch(), 0.2f);
  EXPECT_FLOAT_EQ(player.GetYaw(), 1.0f);
  EXPECT_TRUE(player.IsPitchLimitOn());
  EXPECT_FLOAT_EQ(player.GetPitchLimitLow(), -0.5f);
  EXPECT_FLOAT_EQ(player.GetPitchLimitHigh(), 0.4f);
  EXPECT_FALSE(player.IsTurnLimitOn()) << "the yaw limit that was off is off again";
  // The dismount makes the player forget the point, so he must be given it again before the next
  // mount message can pass the guard.
  EXPECT_EQ(player.GetMMGPoint(), nullptr);
  EXPECT_EQ(player.GetViewMode(), Player::kViewFirstPerson);

  player.SetMMGPoint(gun);
  Fire("Gun", ScriptMessage::kMount);
  ASSERT_TRUE(player.IsEnabled(IAvatarContext::kMountedGunFlag));
  EXPECT_EQ(gun->GetRig(), nullptr);
  // Without its idle flag the model counts as busy, which is what makes the unforced detach below
  // leave the player on the gun.
  player.GetMMGModel()->ClearStateFlags(PlayerWeaponObject::kIdleFlag);
  player.DetachFromMMG(false);
  EXPECT_TRUE(player.IsEnabled(IAvatarContext::kMountedGunFlag)) << "the model is busy";
  // Torn off, the gun's model is put down and goes with the frame's destructions.
  const PlayerWeaponObject* model = player.GetMMGModel();
  player.DetachFromMMG(true);
  EXPECT_FALSE(player.IsEnabled(IAvatarContext::kMountedGunFlag));
  EXPECT_EQ(player.GetMMGModel(), nullptr);
  // The player's own pointer is already null here, so the checks go through the one kept from
  // before. The model is still there to be read because its destruction waits in the frame's
  // queue.
  EXPECT_FALSE(model->IsEquipped());
  EXPECT_TRUE(model->HasStateFlag(PlayerWeaponObject::kLoweredFlag));
  EXPECT_NE(gun->GetRig(), nullptr) << "the point heard that the player was torn off it";
}

TEST_F(MMGPoints, ASoldierLockingTheGunTakesThePromptAwayAndHisLeavingBringsItBack) {
  // Two message sets, 0x41 and 0x42, are both addressed to group 5, the group of the listener.
  LoadPoints(kGun, {"Gun MMGPoint 10 12 0 0 0x276D2C08=text:MG42 0x3543808E=int:1 "
                    "0x1E82C2F4=list:0x41 0x88541376=list:5 0x0B3C6727=list:0x42 0xD9C218FE=list:5"});
  GroupListener listener({5});
  EventReceivers::Add(listener);
  MMGPoint* gun = Mmg("Gun");
  Volume(0, true);
  ASSERT_TRUE(HasPrompt(0));
  RigLockEvent lock(nullptr);
  // The prompt goes at the lock, before the soldier has entered, so a player cannot be offered a
  // gun that is already claimed.
  Tell(gun, lock);
  EXPECT_FALSE(HasPrompt(0));
  RigEnterEvent enter(nullptr);
  Tell(gun, enter);
  EXPECT_STREQ(gun->GetStateName(), "Mounted");
  RigUnlockEvent unlockByController(&players[0]->GetRigController());
  Tell(gun, unlockByController);  // an unlock naming a controller: no prompts
  EXPECT_FALSE(HasPrompt(0));
  RigExitEvent exit(nullptr);
  Tell(gun, exit);
  EXPECT_STREQ(gun->GetStateName(), "Active");
  // The prompt returns though the player never left the volume.
  EXPECT_TRUE(HasPrompt(0));
  // Lock, enter, unlock and exit together send each set once, 0x41 ahead of 0x42.
  EXPECT_EQ(listener.events, (std::vector<uint32_t>{0x41, 0x42}));
  EventReceivers::Remove(listener);
}

TEST_F(MMGPoints, AOneShotSetIsSentOnTheFirstMountOnly) {
  // The setting 0x1A3C114A=int:1 accompanies the set of 0x77; the set of 0x78 has no such setting
  // and is repeated.
  LoadPoints(kGun, {"Gun MMGPoint 10 12 0 0 0x276D2C08=text:MG42 0x3543808E=int:1 "
                    "0xF9B3FBB3=list:0x77 0x34123E0D=list:5 0x1A3C114A=int:1 "
                    "0x21B37105=list:0x78 0x3EF321B9=list:5"});
  GroupListener listener({5});
  EventReceivers::Add(listener);
  Volume(0, true);
  for (int turn = 0; turn < 2; ++turn) {
    // The player forgets the point when he leaves it; the prompt names it again.
    players[0]->SetMMGPoint(Mmg("Gun"));
    Fire("Gun", ScriptMessage::kMount);
    Fire("Gun", ScriptMessage::kDismount);
  }
  // The first turn sends 0x77 and 0x78, the second 0x78 alone.
  EXPECT_EQ(listener.events, (std::vector<uint32_t>{0x77, 0x78, 0x78}));
  EventReceivers::Remove(listener);
}

TEST_F(MMGPoints, ThePlayerRemountingAfterThreeSecondsFindsTheHeatOfHisDismountCooledByThreeSeconds) {
  // The weapon class, its resource handler and the factory have to be ready before the stream is
  // parsed, since the stream holds a resource of the type that the handler is registered for. Its
  // name, Gun, is the one that the definition MG42 asks for.
  CWeapon::InitClass();
  RM::Register(CWeapon::GetEnemyWeaponHandler(), RM::CreateID("EnemyWeaponType"));
  CWeaponFactory::Init();
  std::string error;
  const std::vector<uint8_t> weapons = kestrel::tools::BuildLevelStreamFromText(
      "resource Gun EnemyWeaponType\nfield @0x32A20F02 1 i:50\nfield @0xD0622602 1 i:500\n", &error);
  ASSERT_FALSE(weapons.empty()) << error;
  testsupport::ParseLevelStream(weapons);
  LoadPoints(kGun, {"Gun MMGPoint 10 12 0 0 0x276D2C08=text:MG42 0x3543808E=int:1"});
  Volume(0, true);
  players[0]->SetMMGPoint(Mmg("Gun"));
  Fire("Gun", ScriptMessage::kMount);
  CWeapon* weapon = players[0]->GetMountedWeapon();
  ASSERT_NE(weapon, nullptr);
  // The heat is set to 500 directly, so the test does not depend on how firing heats the gun.
  weapon->RestoreHeatSettings(false, 500.0f, 0.0f);
  g_gameTime = 10.0f;
  Fire("Gun", ScriptMessage::kDismount);
  EXPECT_FLOAT_EQ(Mmg("Gun")->GetGunHeat(), 500.0f);
  // The moment of the dismount is kept in ticks: 10 seconds become 599.4.
  EXPECT_FLOAT_EQ(Mmg("Gun")->GetDismountTime(), 10.0f * 59.94f);
  g_gameTime = 13.0f;
  players[0]->SetMMGPoint(Mmg("Gun"));
  Fire("Gun", ScriptMessage::kMount);
  // The weapon is fetched again after the second mount rather than relying on the pointer from the
  // first.
  weapon = players[0]->GetMountedWeapon();
  ASSERT_NE(weapon, nullptr);
  // Three seconds are 179.82 ticks and the heat drops by one per tick, so 320.18 of the 500
  // remain. The clock is the test's own, so no cooling steps were run in between: the loss follows
  // from the stored time.
  EXPECT_NEAR(weapon->GetHeat(), 500.0f - 3.0f * 59.94f, 1e-2f);

  // What was set up is undone in reverse: the scene and the queued destructions are emptied while
  // the factory still exists, and the handler goes last.
  Fire("Gun", ScriptMessage::kDismount);
  CScene::g_scene.Reset();
  CDestructorQueue::Reset();
  CWeaponFactory::Shutdown();
  RM::Unregister(CWeapon::GetEnemyWeaponHandler());
}

TEST_F(MMGPoints, ACheckpointSavedWhileMountedComesBackActiveWithItsRig) {
  LoadPoints(kGun, {"Gun MMGPoint 10 12 0 0 0x276D2C08=text:MG42 0x3543808E=int:1"});
  Volume(0, true);
  players[0]->SetMMGPoint(Mmg("Gun"));
  Fire("Gun", ScriptMessage::kMount);
  ASSERT_STREQ(Mmg("Gun")->GetStateName(), "Mounted");
  CheckpointMgr::GetSingleton()->StoreCheckpoint();

  PlacedTriggers::CreateScriptObjects();
  TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
  // The freshly started point is active with a rig, just what the restore should produce, so it is
  // deactivated first; otherwise the checks at the end would pass without a restore.
  Fire("Gun", ScriptMessage::kDeactivate);
  ASSERT_EQ(Mmg("Gun")->GetRig(), nullptr);
  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  // Mounted is not brought back as such: the saved state returns as Active, with the rig that a
  // mounted point does not have.
  EXPECT_STREQ(Mmg("Gun")->GetStateName(), "Active");
  EXPECT_NE(Mmg("Gun")->GetRig(), nullptr);
}

}  // namespace
