// A soldier mans the level's mounted gun and fires at the player, as the game loop runs
// the level from an input file (still_input.txt: the player stands still): the player
// stands on the strip's floor ahead of the gun on the platform; the gunner made behind
// the gun walks into its rig, takes the gun and fires bursts at the player, whose
// health falls. A post gunner made there with the player behind the gun, out of its
// traverse, still mans it and holds it, never firing. Two runs give the same frames.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/nav/IRigInstance.h"
#include "ai/tactics/MMGTactic.h"
#include "ai/agent/SoldierAI.h"
#include "core/MathRandom.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/Player/TargetablePlayerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_gunner_test {
namespace {

struct GunnerFrame {
  CVector3 position;
  bool onGun = false;          // he holds a mounted-gun rig
  int gunClip = -1;            // rounds in the gun he mans; -1 without one
  bool targetsPlayer = false;  // the player is his enemy
  float playerHealth = 0.0f;
};

// On the strip's floor 17 east of the gun on the platform and a little north of its
// line, facing west.
const CVector3 kPlayerPlace(45.0f, -62.0f, 0.0f);
constexpr float kPlayerYaw = 90.0f;
// On the strip's floor 23 west of the gun, behind it, facing east.
const CVector3 kPlayerBehind(5.0f, -62.0f, 0.0f);
constexpr float kPlayerBehindYaw = 270.0f;

std::vector<GunnerFrame> Man(int frames, const char* soldier = "Gunner1", const CVector3& playerPlace = kPlayerPlace,
                             float playerYaw = kPlayerYaw) {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/still_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  CSoldierObject* gunner = testsupport::CreateLevelSoldier(soldier);
  EXPECT_NE(gunner, nullptr);
  // The player stands in the strip ahead of the gun, looking back at it.
  if (Player* player = kestrel::test::LocalPlayerOfPort(0)) {
    kestrel::test::PoseAvatar(*player, playerPlace, playerYaw);
  }
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<GunnerFrame> run;
  for (int frame = 0; frame < frames && gunner != nullptr; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    GunnerFrame now;
    SoldierAI& agent = gunner->GetAgent();
    now.position = gunner->GetPosition();
    const AI::RuntimeRig::IRigInstance* rig = agent.GetRigController().GetRig();
    now.onGun = rig != nullptr && rig->GetType() == AI::MMGTactic::kMMGRigType;
    const CWeapon* gun = gunner->GetWeaponSlot(CSoldierObject::kMountedGun);
    now.gunClip = gun != nullptr ? gun->GetClip() : -1;
    now.targetsPlayer =
        dynamic_cast<const TargetablePlayerObject*>(agent.Targeting().GetLastComputedTarget()) != nullptr;
    now.playerHealth = player->GetHealth();
    run.push_back(now);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

bool SameFrames(const std::vector<GunnerFrame>& a, const std::vector<GunnerFrame>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i].position, &b[i].position, sizeof(CVector3)) != 0 || a[i].onGun != b[i].onGun ||
        a[i].gunClip != b[i].gunClip || a[i].targetsPlayer != b[i].targetsPlayer ||
        a[i].playerHealth != b[i].playerHealth) {
      return false;
    }
  }
  return true;
}

TEST(DemoGunner, ASoldierMansTheGunAndFiresAtThePlayerTwiceAlike) {
  constexpr int kFrames = 480;
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<GunnerFrame> run = Man(kFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  EXPECT_FALSE(run.front().onGun) << "he starts behind the gun";
  int firstOnGun = -1;
  int roundsAtPlayer = 0;
  for (size_t frame = 1; frame < run.size(); ++frame) {
    if (firstOnGun < 0 && run[frame].onGun && run[frame].gunClip >= 0) firstOnGun = static_cast<int>(frame);
    const GunnerFrame& before = run[frame - 1];
    const GunnerFrame& now = run[frame];
    if (before.targetsPlayer && before.gunClip >= 0 && now.gunClip >= 0 && now.gunClip < before.gunClip) {
      roundsAtPlayer += before.gunClip - now.gunClip;
    }
  }
  EXPECT_GE(firstOnGun, 0) << "he never manned the gun";
  EXPECT_GT(roundsAtPlayer, 0) << "the gun never fired at the player";
  EXPECT_LT(run.back().playerHealth, run.front().playerHealth) << "the player was never hurt";
  kestrel::test::StartProgramOnDemoDisc();
  EXPECT_TRUE(SameFrames(Man(kFrames), run)) << "the second run differs";
}

TEST(DemoGunner, APostGunnerMansTheGunWithThePlayerBehindItAndNeverFiresTwiceAlike) {
  constexpr int kFrames = 480;
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<GunnerFrame> run = Man(kFrames, "PostGunner1", kPlayerBehind, kPlayerBehindYaw);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  int firstOnGun = -1;
  int rounds = 0;
  for (size_t frame = 1; frame < run.size(); ++frame) {
    if (firstOnGun < 0 && run[frame].onGun && run[frame].gunClip >= 0) firstOnGun = static_cast<int>(frame);
    if (run[frame - 1].gunClip >= 0 && run[frame].gunClip >= 0 && run[frame].gunClip < run[frame - 1].gunClip) {
      rounds += run[frame - 1].gunClip - run[frame].gunClip;
    }
  }
  ASSERT_GE(firstOnGun, 0) << "he never manned the gun";
  for (int frame = firstOnGun; frame < kFrames; ++frame) EXPECT_TRUE(run[frame].onGun) << "he left the gun, frame " << frame;
  EXPECT_EQ(rounds, 0) << "the gun fired at nothing it can reach";
  EXPECT_EQ(run.back().playerHealth, run.front().playerHealth);
  kestrel::test::StartProgramOnDemoDisc();
  EXPECT_TRUE(SameFrames(Man(kFrames, "PostGunner1", kPlayerBehind, kPlayerBehindYaw), run)) << "the second run differs";
}

}  // namespace
}  // namespace demo_gunner_test
