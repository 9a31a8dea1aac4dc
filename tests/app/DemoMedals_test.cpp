// The demo level's medal triggers as the game plays them. The weapon-expert medal: the
// level's records register the rifle, the pistol, the carbine, the map and the match's
// bazooka (the mounted gun and the parachute never count); the player starts with the
// rifle and the pistol and takes up the carbine lying in the southern strip
// (swap_input.txt). No button of the demo brings up the map, and only a match hands
// out the bazooka, so the test hands him each as a level script does (the forced
// equip); the last of them earns the medal.
// The wings medal: dropping from the level's second start (parachute_input.txt), the
// player falls through the wings volume before he lands and earns it; his landing
// switches the trigger off.
// The jump score: the same drop comes down in the drop zone's scoring cylinder and
// counts its score once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MathRandom.h"
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/DirectionDetection.h"
#include "input/PointerProcessing.h"
#include "input/PortPlayer.h"
#include "input/SimulatedInput.h"
#include "platform/host/HostOptions.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "player/Player/Player.h"
#include "script/medals/TrainingJumpScoreTrigger.h"
#include "script/medals/WeaponExpertTrigger.h"
#include "script/medals/WingsMedalTrigger.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_medals_test {

namespace wpad = kestrel::wpad;

// Where the swap puts the player: 4.5 north of the carbine, facing it.
const CVector3 kSwapStart(-8.0f, -53.5f, 0.0f);

// The medals the profile holds for the level being played: its mission's and its
// campaign's.
struct Medals {
  uint8_t mission = 0;
  uint8_t campaign = 0;
};

// The profile's medal bytes of the level being played; null where it has none.
struct MedalBytes {
  uint8_t* mission = nullptr;
  uint8_t* campaign = nullptr;
};

MedalBytes CurrentMedalBytes() {
  int campaign = -1, mission = -1;
  if (kestrel::game::g_services.currentCampaignMission != nullptr) {
    kestrel::game::g_services.currentCampaignMission(&campaign, &mission);
  }
  SPlayerProfile& profile = g_GameSettings.GetCoreSettings()->profile;
  MedalBytes bytes;
  const int index = g_GameSettings.GetIndexIntoFinishedLevelData(campaign, mission);
  if (index >= 0) bytes.mission = &profile.finishedLevels[index].medals;
  if (campaign >= 0 && campaign < SPlayerProfile::kCampaigns) bytes.campaign = &profile.campaignMedals[campaign];
  return bytes;
}

Medals CurrentMedals() {
  const MedalBytes bytes = CurrentMedalBytes();
  Medals medals;
  if (bytes.mission != nullptr) medals.mission = *bytes.mission;
  if (bytes.campaign != nullptr) medals.campaign = *bytes.campaign;
  return medals;
}

// The two medals as a profile that has not earned them (the tests before may have).
void ForgetTheMedals() {
  const MedalBytes bytes = CurrentMedalBytes();
  if (bytes.mission != nullptr) *bytes.mission &= static_cast<uint8_t>(~WeaponExpertTrigger::kMedal);
  if (bytes.campaign != nullptr) *bytes.campaign &= static_cast<uint8_t>(~WingsMedalTrigger::kMedal);
}

struct MedalFrame {
  uint32_t current = 0;  // the weapon in hand
  bool parachuting = false;
  Medals medals;
  std::string expertState;
  std::string wingsState;
  uint32_t jumpScores = 0;  // the level's training-jump statistic
  std::string jumpState;
};

std::string StateOf(const char* name) {
  for (TriggerObject* const* t = GetTriggersBegin(); t != GetTriggersEnd(); ++t) {
    if (std::string((*t)->GetName()) != name || (*t)->GetBSObject() == nullptr) continue;
    IEventReceiver* machine = (*t)->GetBSObject()->GetStateMachine(0);
    return machine != nullptr ? machine->GetStateName() : "none";
  }
  return "none";
}

// Plays the level from the start given with the input file, the player posed first
// when a pose is given; `begun` sees the level right after it began, `each` the player
// before every frame.
template <class Begun, class Each>
std::vector<MedalFrame> Play(int start, const char* inputFile, const CVector3* pose, int frames, Begun begun,
                             Each each) {
  std::vector<wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(wpad::LoadInputFile(inputFile, &changes, &error)) << error;
  kestrel::test::FramedInputFile remote(std::move(changes));
  const kestrel::host::HostOptions saved = kestrel::host::GetHostOptions();
  kestrel::host::HostOptions options = saved;
  options.start = start;
  kestrel::host::SetHostOptions(options);
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  ForgetTheMedals();
  begun();
  Game::s_Game.gameFlow.inPlay = 1;
  if (Player* player = kestrel::test::LocalPlayerOfPort(0); player != nullptr && pose != nullptr) {
    kestrel::test::PoseAvatar(*player, *pose, 180.0f);
  }
  wpad::SetChannelSource(0, &remote);
  std::vector<MedalFrame> run;
  for (int frame = 0; frame < frames; ++frame) {
    if (Player* player = kestrel::test::LocalPlayerOfPort(0)) each(frame, *player);
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    MedalFrame step;
    const PlayerWeaponObject* model = player->GetCurrentPlayerWeapon();
    step.current = model != nullptr ? model->GetDefinitionCrc() : 0;
    step.parachuting = player->IsEnabled(IAvatarContext::kParachutingFlag);
    step.medals = CurrentMedals();
    step.expertState = StateOf("WeaponExpert");
    step.wingsState = StateOf("DropWings");
    step.jumpScores = g_GameSettings.GetLevelStats(0)->GetTotal(TrainingJumpScoreTrigger::TrainingJumpScoreTrigger::kScoreStatistic);
    step.jumpState = StateOf("DropZoneScore");
    run.push_back(step);
  }
  kestrel::test::EndLevelPlayedFromInput();
  kestrel::host::SetHostOptions(saved);
  return run;
}

// The profile as the test found it: the medals a test earns are its own.
class DemoMedals : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    profile_ = g_GameSettings.GetCoreSettings()->profile;
  }
  void TearDown() override { g_GameSettings.GetCoreSettings()->profile = profile_; }
  SPlayerProfile profile_;
};

TEST_F(DemoMedals, TakingUpTheCarbineAfterTheStartingGunsEarnsTheWeaponExpertMedal) {
  const uint32_t rifle = testsupport::NameId("PlayerRifle");
  const uint32_t pistol = testsupport::NameId("PlayerPistol");
  const uint32_t carbine = testsupport::NameId("PlayerCarbine");
  std::vector<WeaponExpertTrigger::WeaponInfo> atStart;
  const auto begun = [&atStart] {
    for (const auto& info : WeaponExpertTrigger::sm_weaponInfo) atStart.push_back(info);
  };
  const uint32_t grenade = testsupport::NameId("PlayerGrenade");
  const uint32_t bazooka = testsupport::NameId("PlayerBazooka");
  const uint32_t tankGun = testsupport::NameId("PlayerTankGun");
  // A grenade handed to him at frame 100 (to the grenades he starts with, which count
  // only once taken up) and put away again at frame 115 (the grenade button's switch
  // back), the map at frame 130, the medical kit at frame 155, the tank gun at frame
  // 168, the bazooka at frame 180.
  constexpr int kGrenadeFrame = 100;
  constexpr int kGrenadeAwayFrame = 115;
  constexpr int kMapFrame = 130;
  constexpr int kMedkitFrame = 155;
  constexpr int kTankGunFrame = 168;
  constexpr int kBazookaFrame = 180;
  const auto takeUp = [bazooka, grenade, tankGun](int frame, Player& player) {
    if (frame == kGrenadeFrame) player.Inventory().ForceEquip(grenade, 1, nullptr);
    if (frame == kGrenadeAwayFrame) player.Inventory().SwitchGrenade();
    if (frame == kMapFrame) player.Inventory().ForceEquip(PlayerInventory::kMapDefinition, 0, nullptr);
    if (frame == kMedkitFrame) player.Inventory().ForceEquip(PlayerWeaponObject::kMedkitDefinition, 1, nullptr);
    if (frame == kTankGunFrame) player.Inventory().ForceEquip(tankGun, 5, nullptr);
    if (frame == kBazookaFrame) player.Inventory().ForceEquip(bazooka, 1, nullptr);
  };
  const std::vector<MedalFrame> run =
      Play(0, KESTREL_SOURCE_DIR "/tests/app/swap_input.txt", &kSwapStart, 240, begun, takeUp);
  ASSERT_EQ(run.size(), 240u);
  // The level's weapons that count, in record order; the starting guns already held.
  ASSERT_EQ(atStart.size(), static_cast<size_t>(WeaponExpertTrigger::kMaxWeapons));
  EXPECT_EQ(atStart[0].id, rifle);
  EXPECT_EQ(atStart[1].id, pistol);
  EXPECT_EQ(atStart[2].id, carbine);
  EXPECT_EQ(atStart[3].id, grenade);
  EXPECT_EQ(atStart[4].id, PlayerInventory::kMapDefinition);
  EXPECT_EQ(atStart[5].id, bazooka);
  EXPECT_EQ(atStart[6].id, PlayerWeaponObject::kMedkitDefinition);
  EXPECT_EQ(atStart[7].id, tankGun);
  EXPECT_TRUE(atStart[0].pickedUp);
  EXPECT_TRUE(atStart[1].pickedUp);
  EXPECT_FALSE(atStart[2].pickedUp);
  // The carbine, then the grenade, the map, the medical kit, the tank gun and the
  // bazooka come to hand; only with the last of them the medal comes and the trigger
  // stops.
  size_t taken = 0;
  while (taken < run.size() && run[taken].current != carbine) ++taken;
  ASSERT_LT(taken, run.size());
  EXPECT_GT(taken, 79u) << "the carbine is taken at the press of frame 80";
  size_t inHand = taken;
  while (inHand < run.size() && run[inHand].current != grenade) ++inHand;
  ASSERT_LT(inHand, run.size());
  size_t map = inHand;
  while (map < run.size() && run[map].current != PlayerInventory::kMapDefinition) ++map;
  ASSERT_LT(map, run.size());
  size_t kit = map;
  while (kit < run.size() && run[kit].current != PlayerWeaponObject::kMedkitDefinition) ++kit;
  ASSERT_LT(kit, run.size());
  size_t gun = kit;
  while (gun < run.size() && run[gun].current != tankGun) ++gun;
  ASSERT_LT(gun, run.size());
  size_t last = gun;
  while (last < run.size() && run[last].current != bazooka) ++last;
  ASSERT_LT(last, run.size());
  for (size_t i = 0; i < static_cast<size_t>(kBazookaFrame); ++i) {
    EXPECT_EQ(run[i].medals.mission & WeaponExpertTrigger::kMedal, 0) << i;
    EXPECT_EQ(run[i].expertState, "ActiveState") << i;
  }
  EXPECT_NE(run.back().medals.mission & WeaponExpertTrigger::kMedal, 0);
  EXPECT_EQ(run.back().expertState, "PermanentlyDeactivatedState");
}

TEST_F(DemoMedals, FallingThroughTheWingsVolumeBeforeTheLandingEarnsTheWingsMedal) {
  const std::vector<MedalFrame> run =
      Play(1, KESTREL_SOURCE_DIR "/tests/app/parachute_input.txt", nullptr, 400, [] {}, [](int, Player&) {});
  ASSERT_EQ(run.size(), 400u);
  size_t awarded = 0;
  while (awarded < run.size() && (run[awarded].medals.campaign & WingsMedalTrigger::kMedal) == 0) ++awarded;
  size_t landed = 0;
  while (landed < run.size() && run[landed].parachuting) ++landed;
  ASSERT_LT(landed, run.size());
  ASSERT_LT(awarded, landed) << "the medal is earned on the way down";
  EXPECT_GT(awarded, 0u) << "the drop starts above the volume";
  EXPECT_EQ(run[awarded].wingsState, "PermanentlyDeactivatedState");
  EXPECT_EQ(run.back().wingsState, "PermanentlyDeactivatedState");
}

// A drop that misses the volume: the landing switches the trigger off, and no medal.
TEST_F(DemoMedals, TheLandingSwitchesTheWingsTriggerOff) {
  const std::vector<MedalFrame> run = Play(1, KESTREL_SOURCE_DIR "/tests/app/parachute_input.txt", nullptr, 400, [] {
    // The volume moved out of the drop's way, as a level whose wings volume the player
    // misses.
    for (TriggerObject* const* t = GetTriggersBegin(); t != GetTriggersEnd(); ++t) {
      if (std::string((*t)->GetName()) != "DropWings") continue;
      CMatrix far(true);
      far.SetPos(CVector3(500.0f, 500.0f, 0.0f));
      (*t)->SetMatrix(far);
    }
  }, [](int, Player&) {});
  ASSERT_EQ(run.size(), 400u);
  size_t landed = 0;
  while (landed < run.size() && run[landed].parachuting) ++landed;
  ASSERT_LT(landed, run.size());
  for (size_t i = 0; i < run.size(); ++i) {
    EXPECT_EQ(run[i].medals.campaign & WingsMedalTrigger::kMedal, 0) << i;
    EXPECT_EQ(run[i].wingsState, i < landed ? "ActiveState" : "InactiveState") << i;
  }
}

// The drop comes down in the drop zone's scoring cylinder: its 100 are counted as the
// player comes down, once.
TEST_F(DemoMedals, LandingInTheDropZoneCountsTheJumpScoreOnce) {
  const std::vector<MedalFrame> run =
      Play(1, KESTREL_SOURCE_DIR "/tests/app/parachute_input.txt", nullptr, 400, [] {}, [](int, Player&) {});
  ASSERT_EQ(run.size(), 400u);
  size_t landed = 0;
  while (landed < run.size() && run[landed].parachuting) ++landed;
  ASSERT_LT(landed, run.size());
  ASSERT_GT(landed, 0u);
  const uint32_t before = run[0].jumpScores;
  size_t scored = 0;
  while (scored < run.size() && run[scored].jumpScores == before) ++scored;
  ASSERT_LT(scored, run.size());
  // Counted as his feet come within the cylinder's 3 units of the floor, a moment
  // before he stands.
  EXPECT_LE(scored, landed);
  EXPECT_GE(scored + 15, landed);
  for (size_t i = 0; i < scored; ++i) EXPECT_EQ(run[i].jumpState, "Active") << i;
  EXPECT_EQ(run.back().jumpScores, before + 100);
  EXPECT_EQ(run.back().jumpState, "Done");
}

}  // namespace demo_medals_test
