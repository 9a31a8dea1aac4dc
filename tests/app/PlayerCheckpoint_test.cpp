// The player's details in a checkpoint as the program keeps them: on the demo level, a
// checkpoint stored through the game's checkpoint manager mid-level, the player then
// moved, hurt, crouched and his rifle emptied, and the level restarted from the
// checkpoint as the main loop restarts it: the player's details and the sides' AI
// voice-call switches read back are the stored ones. Details that cannot be the player's (a weapon the level has not, a
// current weapon not stored, a modifier, counts, numbers out of range) are refused with
// a message and change nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "game/CheckpointMgr.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/PortPlayer.h"
#include "objects/EncounterManager.h"
#include "player/Player/Player.h"
#include "player/level/PlayerCheckpoint.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace player_checkpoint_test {

using PlayerCheckpoint::kParachuteSlot;
using PlayerCheckpoint::kPrimarySlot;
using PlayerCheckpoint::kSecondarySlot;

// The details as bytes, field by field; the flag word is left out (it holds this
// frame's transient bits), and so is the view, whose heading and pitch come back
// through their sines and cosines (compared apart, within a rounding).
std::string Serialised(const SCheckpointPlayerDetails& details) {
  std::string bytes;
  const auto put = [&bytes](const void* data, size_t size) {
    bytes.append(static_cast<const char*>(data), size);
  };
  put(details.jumpFlags, sizeof details.jumpFlags);
  put(&details.position, sizeof details.position);
  const CVector3 position = details.view.GetPos();
  put(&position, sizeof position);
  put(&details.health, sizeof details.health);
  put(&details.stateWords[1], sizeof details.stateWords[1]);
  put(details.modifierIds, sizeof details.modifierIds);
  put(details.modifierPartsShown, sizeof details.modifierPartsShown);
  put(&details.scopeEnabled, sizeof details.scopeEnabled);
  for (const SCheckpointPlayerDetails::Weapon& weapon : details.weapons) {
    put(&weapon.id, sizeof weapon.id);
    put(weapon.ammunition, sizeof weapon.ammunition);
  }
  put(&details.currentWeapon, sizeof details.currentWeapon);
  put(&details.alliedDialogueOff, sizeof details.alliedDialogueOff);
  put(&details.axisDialogueOff, sizeof details.axisDialogueOff);
  return bytes;
}

std::string PlayerStateText(const Player& player) {
  SCheckpointPlayerDetails details;
  PlayerCheckpoint::Fill(player, details);
  return Serialised(details);
}

void ExpectSameView(const CMatrix& a, const CMatrix& b) {
  const CVector3 rowsA[3] = {a.GetRight(), a.GetFront(), a.GetUp()};
  const CVector3 rowsB[3] = {b.GetRight(), b.GetFront(), b.GetUp()};
  for (int row = 0; row < 3; ++row) {
    EXPECT_NEAR(rowsA[row].x, rowsB[row].x, 1e-6f) << row;
    EXPECT_NEAR(rowsA[row].y, rowsB[row].y, 1e-6f) << row;
    EXPECT_NEAR(rowsA[row].z, rowsB[row].z, 1e-6f) << row;
  }
}

class PlayerCheckpointOnTheDemoLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    Gameloop_BeginLevel();
    Game::s_Game.gameFlow.inPlay = 1;
    for (int frame = 0; frame < 20; ++frame) Gameloop_Update(&g_StaticScreen);
    player = kestrel::test::LocalPlayerOfPort(0);
    ASSERT_NE(player, nullptr);
  }
  void TearDown() override {
    Game::s_Game.gameFlow.inPlay = 0;
    kestrel::test::EndLevelByChangeRequest();
    AI::EncounterManager::Shutdown();
  }
  // The player somewhere else, turned, hurt, his rifle's clip part used.
  void Change(const CVector3& at, float yaw, float pitch, float damage, int shots) {
    CMatrix matrix;
    matrix.BuildRotZ(yaw);
    matrix.SetPos(at);
    player->SetTMLocalToWorld(matrix);
    player->SetPitch(pitch);
    player->ModifyHealth(-damage);
    PlayerWeaponObject* rifle = player->Inventory().GetPrimary();
    ASSERT_NE(rifle, nullptr);
    rifle->SetAmmo(rifle->GetClip() - shots, rifle->GetReserve());
  }

  Player* player = nullptr;
};

TEST_F(PlayerCheckpointOnTheDemoLevel, ARestartFromTheCheckpointGivesBackThePlayerStoredMidLevel) {
  Change(CVector3(6.0f, 12.0f, 0.0f), 1.0f, 0.25f, 30.0f, 3);
  AI::EncounterManager::DisableAxisAID();
  for (int frame = 0; frame < 5; ++frame) Gameloop_Update(&g_StaticScreen);
  CheckpointMgr& checkpoints = *CheckpointMgr::GetSingleton();
  checkpoints.StoreCheckpoint();
  ASSERT_NE(checkpoints.GetStoredPlayer(), nullptr);
  SCheckpointPlayerDetails before;
  PlayerCheckpoint::Fill(*player, before);
  const std::string stored = Serialised(before);
  EXPECT_EQ(Serialised(*checkpoints.GetStoredPlayer()), stored);

  // Elsewhere, hurt more, crouched, with fewer rounds: then the restart.
  Change(CVector3(-8.0f, 30.0f, 0.0f), -2.0f, -0.4f, 20.0f, 2);
  player->ChangeStance(Player::kStanceCrouching, Player::kStanceNoTest);
  AI::EncounterManager::EnableAxisAID();
  AI::EncounterManager::DisableAlliedAID();
  for (int frame = 0; frame < 5; ++frame) Gameloop_Update(&g_StaticScreen);
  ASSERT_NE(PlayerStateText(*player), stored);
  Game::s_Game.gameFlow.restartFromCheckpoint = 1;
  ASSERT_TRUE(Gameloop_RestartLevel());
  player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  SCheckpointPlayerDetails after;
  PlayerCheckpoint::Fill(*player, after);
  EXPECT_EQ(Serialised(after), stored);
  ExpectSameView(after.view, before.view);
  EXPECT_TRUE(AI::EncounterManager::IsAxisAIDDisabled());
  EXPECT_FALSE(AI::EncounterManager::IsAlliedAIDDisabled());
}

// One corruption of stored details.
struct BadDetails {
  const char* what;
  std::function<void(SCheckpointPlayerDetails&)> corrupt;
};

TEST_F(PlayerCheckpointOnTheDemoLevel, DetailsThatCannotBeThePlayersAreRefusedAndChangeNothing) {
  SCheckpointPlayerDetails good;
  PlayerCheckpoint::Fill(*player, good);
  ASSERT_NE(good.weapons[kPrimarySlot].id, 0u);
  char why[128];
  ASSERT_TRUE(PlayerCheckpoint::Check(good, why, sizeof why)) << why;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const BadDetails cases[] = {
      {"no weapon of the level", [](SCheckpointPlayerDetails& d) { d.weapons[kSecondarySlot].id = 0x12345678; }},
      {"none of the stored weapons", [](SCheckpointPlayerDetails& d) { d.currentWeapon = 0x0BADF00D; }},
      {"stored twice", [](SCheckpointPlayerDetails& d) { d.weapons[kSecondarySlot] = d.weapons[kPrimarySlot]; }},
      {"parachute slot holds", [](SCheckpointPlayerDetails& d) { d.weapons[kParachuteSlot] = d.weapons[kPrimarySlot]; }},
      {"ammunition count -1", [](SCheckpointPlayerDetails& d) { d.weapons[kPrimarySlot].ammunition[1] = -1; }},
      {"ammunition count 40000", [](SCheckpointPlayerDetails& d) { d.weapons[kPrimarySlot].ammunition[0] = 40000; }},
      {"empty grenade slot holds", [](SCheckpointPlayerDetails& d) {
         d.weapons[2] = SCheckpointPlayerDetails::Weapon{};
         d.weapons[2].ammunition[0] = 2;
       }},
      {"no weapon modifier of the level", [](SCheckpointPlayerDetails& d) { d.modifierIds[3] = 0x0DDBA11; }},
      {"parts-shown mark is 2", [](SCheckpointPlayerDetails& d) { d.modifierPartsShown[0] = 2; }},
      {"empty modifier slot 4 shows parts", [](SCheckpointPlayerDetails& d) { d.modifierPartsShown[4] = 1; }},
      {"jump flag 1 is 2", [](SCheckpointPlayerDetails& d) { d.jumpFlags[1] = 2; }},
      {"position is not finite", [nan](SCheckpointPlayerDetails& d) { d.position.y = nan; }},
      {"row 1 of the view", [nan](SCheckpointPlayerDetails& d) {
         CVector3 front = d.view.GetFront();
         front.z = nan;
         d.view.SetFront(front);
       }},
      {"health 0 ", [](SCheckpointPlayerDetails& d) { d.health = 0.0f; }},
      {"health nan", [nan](SCheckpointPlayerDetails& d) { d.health = nan; }},
  };
  const std::string before = PlayerStateText(*player);
  for (const BadDetails& bad : cases) {
    SCheckpointPlayerDetails details = good;
    bad.corrupt(details);
    EXPECT_FALSE(PlayerCheckpoint::Check(details, why, sizeof why)) << bad.what;
    EXPECT_NE(std::string(why).find(bad.what), std::string::npos) << why;
    EXPECT_FALSE(PlayerCheckpoint::Apply(*player, details)) << bad.what;
    EXPECT_EQ(PlayerStateText(*player), before) << bad.what;
  }
  EXPECT_TRUE(PlayerCheckpoint::Apply(*player, good));
  EXPECT_EQ(PlayerStateText(*player), before);
}

}  // namespace player_checkpoint_test
