// Level 2_2's upgrade station as the game loop plays it from an input file: the
// empty-handed player walks up to it facing its case and is offered the carbine's long
// clip; the action button hands him the carbine and fits the clip, whose clip of 5
// becomes one of 10. The station then hides its case and is done: its prompt is gone,
// a second press changes nothing, and the player walks and turns freely again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CSAEntry.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "platform/wpad/HostInput.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "script/pickups/WeaponUpgradeTrigger.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_upgrade_station_test {
namespace {

namespace wpad = kestrel::wpad;

// Where the test stands the player: 8 east of the station, facing west.
const CVector3 kStart(-22.0f, -8.0f, 0.0f);
constexpr float kFacingWest = 90.0f;

WeaponUpgradeTrigger* Station() {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::string((*trigger)->GetName()) == "YardArmoury") return WeaponUpgradeTrigger::Of((*trigger)->GetBSObject());
  }
  return nullptr;
}

struct Frame {
  float playerX = 0.0f;
  int32_t prompt = 0;  // the prompt in focus
  int32_t promptType = 0;
  uint32_t inHand = 0;
  int clipSize = 0;      // of the weapon in hand (0: none)
  int acquired = 0;      // upgrades acquired
  bool hasUpgrade = false;
  bool locked = false;   // held in place or unable to turn
  bool upgrading = false;
  std::string station;   // the station's state
  bool caseShown = false;
};

std::vector<Frame> VisitTheStation(int frames) {
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_2"));
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/upgrade_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  if (Player* player = kestrel::test::LocalPlayerOfPort(0)) kestrel::test::PoseAvatar(*player, kStart, kFacingWest);
  wpad::SetChannelSource(0, &remote);
  const uint32_t upgrade = testsupport::NameId("YardLongClip");
  std::vector<Frame> run;
  for (int frame = 0; frame < frames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    const WeaponUpgradeTrigger* station = Station();
    if (player == nullptr || station == nullptr) break;
    Frame seen;
    seen.playerX = player->GetPosition().x;
    if (const CSAEntry* prompt = player->GetCSA()) {
      seen.prompt = prompt->id;
      seen.promptType = prompt->type;
    }
    seen.inHand = player->GetCurrentPlayerWeaponNameCrc();
    if (const CWeapon* weapon = player->GetCurrentWeapon()) seen.clipSize = weapon->GetClipSize();
    seen.acquired = player->GetNumAcquiredModifiers();
    seen.hasUpgrade = player->HasAcquiredModifier(upgrade);
    seen.locked = player->IsEnabled(IAvatarContext::kLockedFlag | IAvatarContext::kTurningLockedFlag);
    seen.upgrading = player->IsUpgradeInProgress();
    seen.station = station->GetStateName();
    seen.caseShown = station->GetDisplayObject() != nullptr && station->GetDisplayObject()->StaticObjectGetDrawEnabled();
    run.push_back(seen);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

TEST(DemoUpgradeStation, TheEmptyHandedPlayerIsHandedTheCarbineWithItsLongClipOnce) {
  constexpr int kFrames = 160;
  const std::vector<Frame> run = VisitTheStation(kFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  const int32_t stationPrompt = static_cast<int32_t>(ZQ::CRC32::CalcString("YardArmoury"));
  // Away from it, nothing is offered; the case shows on the enabled station.
  EXPECT_EQ(run[5].prompt, 0);
  EXPECT_EQ(run[5].station, "Enabled");
  EXPECT_TRUE(run[5].caseShown);
  // Standing in it facing the case, empty-handed, he is offered the upgrade.
  const Frame& offered = run[88];
  EXPECT_LT(offered.playerX, -27.5f);
  EXPECT_GT(offered.playerX, -29.7f);
  EXPECT_EQ(offered.prompt, stationPrompt);
  EXPECT_EQ(offered.promptType, CSAEntry::kTypeWeaponUpgrade);
  EXPECT_EQ(offered.inHand, 0u);
  EXPECT_EQ(offered.acquired, 0);
  // The press: the carbine in his hands, its clip of 5 one of 10, the upgrade his; the
  // station hid its case, took its prompt back and is done; he is free again.
  const Frame& upgraded = run[100];
  EXPECT_EQ(upgraded.inHand, testsupport::NameId("YardCarbine"));
  EXPECT_EQ(upgraded.clipSize, 10);
  EXPECT_EQ(upgraded.acquired, 1);
  EXPECT_TRUE(upgraded.hasUpgrade);
  EXPECT_FALSE(upgraded.locked);
  EXPECT_FALSE(upgraded.upgrading);
  EXPECT_EQ(upgraded.station, "PermanentlyDisabled");
  EXPECT_FALSE(upgraded.caseShown);
  EXPECT_NE(upgraded.prompt, stationPrompt);
  // The second press changes nothing.
  const Frame& last = run.back();
  EXPECT_EQ(last.clipSize, 10);
  EXPECT_EQ(last.acquired, 1);
  EXPECT_EQ(last.station, "PermanentlyDisabled");
  EXPECT_NE(last.prompt, stationPrompt);
}

}  // namespace
}  // namespace demo_upgrade_station_test
