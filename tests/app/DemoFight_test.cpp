// The demo level's soldiers fight the player, as the game loop runs the level from an
// input file (fight_input.txt): the rifleman who has the player in his sights turns,
// aims and fires at him, the player's health falls, and the player walks up and shoots
// the rifleman dead. Two runs give the same frames.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/SoldierAI.h"
#include "ai/TargetableObject.h"
#include "core/MathRandom.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/TargetablePlayerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_fight_test {
namespace {

struct SoldierFrame {
  CVector3 position;
  float health = 0.0f;
  int clip = -1;              // rounds in his rifle's clip; -1 without a rifle
  bool targetsPlayer = false;  // the player is his enemy
};

struct FightFrame {
  CVector3 playerPosition;
  float playerHealth = 0.0f;
  std::vector<SoldierFrame> soldiers;  // in placing order
};

std::vector<FightFrame> Fight(int frames) {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/fight_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  const std::vector<CSoldierObject*> soldiers = testsupport::LiveSoldiers();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<FightFrame> run;
  for (int frame = 0; frame < frames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    FightFrame now;
    now.playerPosition = player->GetPosition();
    now.playerHealth = player->GetHealth();
    for (CSoldierObject* soldier : soldiers) {
      SoldierFrame one;
      // A dead soldier's body is left alone: it fades and goes.
      const bool dead = !run.empty() && run.back().soldiers[now.soldiers.size()].health <= 0.0f;
      if (dead) {
        one = run.back().soldiers[now.soldiers.size()];
      } else {
        SoldierAI& agent = soldier->GetAgent();
        one.position = soldier->GetPosition();
        one.health = agent.GetHealthController().GetHealth();
        const CWeapon* rifle = soldier->GetWeaponSlot(CSoldierObject::kPrimaryWeapon);
        one.clip = rifle != nullptr ? rifle->GetClip() : -1;
        one.targetsPlayer =
            dynamic_cast<const TargetablePlayerObject*>(agent.Targeting().GetLastComputedTarget()) != nullptr;
      }
      now.soldiers.push_back(one);
    }
    run.push_back(now);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

bool SameFrames(const std::vector<FightFrame>& a, const std::vector<FightFrame>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i].playerPosition, &b[i].playerPosition, sizeof(CVector3)) != 0) return false;
    if (a[i].playerHealth != b[i].playerHealth || a[i].soldiers.size() != b[i].soldiers.size()) return false;
    for (size_t s = 0; s < a[i].soldiers.size(); ++s) {
      const SoldierFrame& x = a[i].soldiers[s];
      const SoldierFrame& y = b[i].soldiers[s];
      if (std::memcmp(&x.position, &y.position, sizeof(CVector3)) != 0 || x.health != y.health ||
          x.clip != y.clip || x.targetsPlayer != y.targetsPlayer) {
        return false;
      }
    }
  }
  return true;
}

TEST(DemoFight, ASoldierFiresAtThePlayerWhoseHealthFallsAndThePlayerKillsHimTwiceAlike) {
  constexpr int kFrames = 440;
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<FightFrame> run = Fight(kFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(run.front().playerHealth, 100.0f);
  // Rounds leave a soldier's clip while the player is his enemy: he fires at him.
  int shotsAtPlayer = 0;
  float lowestHealth = run.front().playerHealth;
  for (size_t frame = 1; frame < run.size(); ++frame) {
    for (size_t s = 0; s < run[frame].soldiers.size(); ++s) {
      const SoldierFrame& before = run[frame - 1].soldiers[s];
      const SoldierFrame& now = run[frame].soldiers[s];
      if (before.targetsPlayer && now.clip >= 0 && now.clip < before.clip) shotsAtPlayer += before.clip - now.clip;
    }
    lowestHealth = std::min(lowestHealth, run[frame].playerHealth);
  }
  EXPECT_GT(shotsAtPlayer, 0) << "no soldier fired at the player";
  EXPECT_LT(lowestHealth, run.front().playerHealth) << "the player was never hurt";
  EXPECT_GT(run.back().playerHealth, 0.0f) << "the player survives the fight";
  // The player kills a soldier who had fired at him.
  bool killed = false;
  for (const SoldierFrame& soldier : run.back().soldiers) killed = killed || soldier.health <= 0.0f;
  EXPECT_TRUE(killed) << "no soldier died";
  kestrel::test::StartProgramOnDemoDisc();
  EXPECT_TRUE(SameFrames(Fight(kFrames), run)) << "the second run differs";
}

}  // namespace
}  // namespace demo_fight_test
