// The tank gun on the demo level as the game plays it: the test stands the player in
// the trigger beside the Allied tank, facing west, and the trigger hands him the tank
// gun. Its script swaps it in on its one-tick timer, hides the arms and makes him aim
// along it; tank_gun_input.txt presses the trigger (B): a shell leaves the gun and
// flies straight on, frame by frame, until it bursts on the room's west wall; a press
// while the refire delay runs fires nothing, and one after it the second shell.
// Switched away, the gun shows the arms again and stops the player aiming. The run is
// played twice and gives the same frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeapon.h"
#include "platform/wpad/HostInput.h"
#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/WeaponClass.h"
#include "scriptobjects/BSObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "tests/support/PoolBullets.h"
#include "ui/CStaticScreen.h"

namespace player_tank_gun_test {

namespace {

using TankGunRemote = kestrel::test::FramedInputFile;

// The handing-over trigger's centre (level.txt's TankGunTrigger), 6 west of the tank.
const CVector3 kTrigger(-136.0f, 40.0f, 0.0f);
// The west wall of the room he stands in (level.txt's grid starts at x -150).
constexpr float kWestWall = -150.0f;
// The frame the test switches the player's weapon away from the tank gun.
constexpr int kSwitchAwayFrame = 300;

struct TankGunFrame {
  uint32_t held = 0;  // the definition of the model in hand
  uint32_t heldClass = 0;
  std::string script;  // the tank gun's script's state, in hand or not
  int clip = -1;
  float fireTimer = 0.0f;  // the held weapon's refire delay
  bool armsHidden = false;
  bool aiming = false;  // the player's aiming flag
  CVector3 position;  // the player's feet
  std::vector<CVector3> shells;  // the player's shells in flight
};

std::vector<CVector3> ShellsOf(const Player& player) {
  std::vector<CVector3> shells;
  for (const CThrownBullet* thrown : testsupport::ThrownBulletsFiredBy(&player)) shells.push_back(thrown->GetPosition());
  return shells;
}

std::vector<TankGunFrame> TakeAndFireTheTankGun(int frames) {
  TankGunRemote remote(KESTREL_SOURCE_DIR "/tests/app/tank_gun_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  if (Player* player = kestrel::test::LocalPlayerOfPort(0)) kestrel::test::PoseAvatar(*player, kTrigger, 90.0f);
  kestrel::wpad::SetChannelSource(0, &remote);
  std::vector<TankGunFrame> run;
  for (int frame = 0; frame < frames; ++frame) {
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    if (frame == kSwitchAwayFrame) player->Inventory().Switch();
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    TankGunFrame now;
    if (const PlayerWeaponObject* model = player->GetCurrentPlayerWeapon()) {
      now.held = model->GetDefinitionCrc();
      now.heldClass = model->GetWeaponTypeCrc();
      now.clip = model->GetClip();
      if (const CWeapon* weapon = model->GetWeapon()) now.fireTimer = weapon->GetFireTimer();
    }
    if (const PlayerWeaponObject* gun = player->Inventory().GetByCRC(testsupport::NameId("PlayerTankGun"))) {
      if (const BSObject* object = gun->GetScriptObject(); object != nullptr && object->GetStateMachine(0)) {
        now.script = object->GetStateMachine(0)->GetStateName();
      }
    }
    now.armsHidden = player->GetArms() != nullptr && player->GetArms()->IsHidden();
    now.aiming = player->IsEnabled(IAvatarContext::kAimingFlag);
    now.position = player->GetPosition();
    now.shells = ShellsOf(*player);
    run.push_back(now);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

// Every frame's weapon, script state, rounds, flags and shells, bit for bit.
uint64_t Hash(const std::vector<TankGunFrame>& run) {
  uint64_t hash = 1469598103934665603ull;
  const auto mix = [&hash](const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  };
  for (const TankGunFrame& frame : run) {
    const int32_t values[5] = {static_cast<int32_t>(frame.held), frame.clip, frame.armsHidden, frame.aiming,
                               static_cast<int32_t>(frame.shells.size())};
    mix(values, sizeof values);
    mix(frame.script.data(), frame.script.size());
    mix(&frame.fireTimer, sizeof frame.fireTimer);
    for (const CVector3& shell : frame.shells) {
      const float at[3] = {shell.x, shell.y, shell.z};
      mix(at, sizeof at);
    }
  }
  return hash;
}

TEST(PlayerTankGun, ThePlayerTakesTheTankGunFiresShellsUnderItsRefireDelayAndSwitchesAwayTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const uint32_t tankGun = testsupport::NameId("PlayerTankGun");
  const uint32_t pistol = testsupport::NameId("PlayerPistol");
  constexpr int kFrames = 310;
  const std::vector<TankGunFrame> run = TakeAndFireTheTankGun(kFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  // The trigger hands him the gun with its clip of 5 in the first frame; its script
  // swaps it in on its one-tick timer: raising in the first frame, at rest the next,
  // the arms out of view and the player aiming along the gun.
  EXPECT_EQ(run[0].held, tankGun);
  EXPECT_EQ(run[0].heldClass, WeaponClass::kTankMainGunModel);
  EXPECT_EQ(run[0].script, "SwappingIn");
  EXPECT_FALSE(run[0].aiming);
  EXPECT_EQ(run[1].script, "Idle");
  EXPECT_TRUE(run[1].armsHidden);
  EXPECT_TRUE(run[1].aiming);
  EXPECT_EQ(run[99].clip, 5);
  EXPECT_TRUE(run[99].shells.empty());
  // The trigger (frame 100) fires: the script is Firing, a shell leaves the gun
  // westwards along his view, above his feet, and the clip holds 4.
  EXPECT_EQ(run[100].script, "Firing");
  EXPECT_EQ(run[100].clip, 4);
  ASSERT_EQ(run[100].shells.size(), 1u);
  const CVector3 shell = run[100].shells[0];
  EXPECT_LT(shell.x, run[100].position.x - 1.0f);
  EXPECT_NEAR(shell.y, run[100].position.y, 0.5f);
  EXPECT_GT(shell.z, run[100].position.z);
  EXPECT_LT(shell.z, run[100].position.z + 2.0f);
  // It flies on over the next frames, straight and level, and bursts where it strikes
  // the west wall: gone in the frame after.
  int last = 100;
  while (last < 150 && run[last + 1].shells.size() == 1) ++last;
  EXPECT_GT(last, 101) << "the shell burst within a frame of the shot";
  for (int frame = 101; frame <= last; ++frame) {
    EXPECT_LT(run[frame].shells[0].x, run[frame - 1].shells[0].x) << frame;
    EXPECT_EQ(run[frame].shells[0].y, shell.y) << frame;
    EXPECT_EQ(run[frame].shells[0].z, shell.z) << frame;
  }
  EXPECT_NEAR(run[last].shells[0].x, kWestWall, 0.1f);
  EXPECT_TRUE(run[last + 1].shells.empty());
  // Pressed again while the refire delay (60 ticks, 30 frames) runs, the gun fires
  // nothing; the delay's end returns the script to Idle.
  EXPECT_GT(run[110].fireTimer, 0.0f);
  for (int frame = 101; frame < 130; ++frame) {
    EXPECT_EQ(run[frame].script, "Firing") << frame;
    EXPECT_EQ(run[frame].clip, 4) << frame;
  }
  EXPECT_EQ(run[130].script, "Idle");
  // Pressed after it (frame 200), the second shell leaves.
  EXPECT_EQ(run[200].script, "Firing");
  EXPECT_EQ(run[200].clip, 3);
  EXPECT_EQ(run[200].shells.size(), 1u);
  // Switched away: the gun is lowered on its timer within the frame, the pistol comes
  // up, the arms show again and the player no longer aims.
  EXPECT_EQ(run[kSwitchAwayFrame - 1].script, "Idle");
  EXPECT_EQ(run[kSwitchAwayFrame].held, pistol);
  EXPECT_EQ(run[kSwitchAwayFrame].script, "Inactive");
  EXPECT_FALSE(run[kSwitchAwayFrame].armsHidden);
  EXPECT_FALSE(run[kSwitchAwayFrame].aiming);
  // Played again, the run is the same, frame by frame.
  EXPECT_EQ(Hash(TakeAndFireTheTankGun(kFrames)), Hash(run));
}

}  // namespace

}  // namespace player_tank_gun_test
