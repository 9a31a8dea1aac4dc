// The rifle lying in level 2_2's south-east room as the game loop plays the level from
// an input file: the player, given the yard's carbine as his first weapon and stood
// beside the rifle, is offered it; the action button gives him the rifle with 50
// rounds and switches his hands to it, and the place then offers the carbine he had
// in hand. Two runs give the same frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/wpad/HostInput.h"
#include "player/Player/Player.h"
#include "player/state/PlayerState.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "script/pickups/PlayerWeaponTrigger.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_weapon_rack_test {
namespace {

// The carbine is handed to the player at frame 5; rack_input.txt presses the action
// button at frame 40.
constexpr int kEquipFrame = 5;
constexpr int kPressFrame = 40;
constexpr int kFrames = 80;
const CVector3 kBesideTheRifle(60.0f, -7.0f, 0.0f);

PlayerWeaponTrigger* Rack() {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::string((*trigger)->GetName()) == "YardRack") return PlayerWeaponTrigger::Of((*trigger)->GetBSObject());
  }
  return nullptr;
}

struct RackFrame {
  bool offered = false;  // the rack's prompt is among the player's
  uint32_t inHand = 0;
  uint32_t lying = 0;  // the weapon the rack offers
  int rifleRounds = -1;  // of the rifle he carries; -1 while he carries none
  std::string state;
  bool switching = false;  // the player's weapon switch is under way
  bool operator==(const RackFrame&) const = default;
};

std::vector<RackFrame> TakeTheRifle() {
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_2"));
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/rack_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  if (Player* player = kestrel::test::LocalPlayerOfPort(0)) kestrel::test::PoseAvatar(*player, kBesideTheRifle, 0.0f);
  kestrel::wpad::SetChannelSource(0, &remote);
  std::vector<RackFrame> run;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (Player* player = kestrel::test::LocalPlayerOfPort(0); player != nullptr && frame == kEquipFrame) {
      // His first weapon, given as a level's start gives one (a full clip of 5 in hand,
      // 25 in reserve), then set up by the start's event, which brings its script to rest.
      player->Inventory().SetInitialWeapons(testsupport::NameId("YardCarbine"), 5, 25, true);
      player->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventInitialize), player);
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    const PlayerWeaponTrigger* rack = Rack();
    if (player == nullptr || rack == nullptr) break;
    RackFrame seen;
    seen.offered = player->FindCSA(rack->GetPromptId()) != nullptr;
    seen.inHand = player->GetCurrentPlayerWeaponNameCrc();
    seen.lying = rack->GetWeapon();
    if (const PlayerWeaponObject* rifle = player->Inventory().GetByCRC(testsupport::NameId("YardRifle"))) {
      seen.rifleRounds = rifle->GetClip() + rifle->GetReserve();
    }
    seen.state = rack->GetStateName();
    seen.switching = player->IsEnabled(Player::kWeaponSwitchFlag);
    run.push_back(seen);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

TEST(DemoWeaponRack, ThePlayerIsGivenTheRifleForHisCarbineAndThePlaceOffersTheCarbine) {
  const std::vector<RackFrame> first = TakeTheRifle();
  ASSERT_EQ(first.size(), static_cast<size_t>(kFrames));
  const uint32_t carbine = testsupport::NameId("YardCarbine");
  const uint32_t rifle = testsupport::NameId("YardRifle");
  // Beside it, the carbine in his hands, he is offered the rifle.
  const RackFrame& beside = first[kPressFrame - 1];
  EXPECT_TRUE(beside.offered);
  EXPECT_EQ(beside.inHand, carbine);
  EXPECT_EQ(beside.lying, rifle);
  EXPECT_EQ(beside.state, "ActiveState");
  EXPECT_EQ(beside.rifleRounds, -1);
  EXPECT_FALSE(beside.switching);
  // The press: he carries the rifle with the place's 50 rounds and switches to it (the
  // demo's arms have no lowering or raising animation, so the switch ends within the
  // frame); the place offers his carbine, its prompt stays.
  const RackFrame& pressed = first[kPressFrame];
  EXPECT_EQ(pressed.inHand, rifle);
  EXPECT_FALSE(pressed.switching);
  const RackFrame& taken = first.back();
  EXPECT_EQ(taken.inHand, rifle);
  EXPECT_FALSE(taken.switching);
  EXPECT_EQ(taken.rifleRounds, 50);
  EXPECT_EQ(taken.lying, carbine);
  EXPECT_TRUE(taken.offered);
  EXPECT_EQ(taken.state, "ActiveState");

  EXPECT_TRUE(first == TakeTheRifle());
}

}  // namespace
}  // namespace demo_weapon_rack_test
