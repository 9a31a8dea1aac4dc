// The demo level's soldiers fight the player, as the game loop runs the level from an
// input file (fight_input.txt): the guard who has the player in his sights turns, aims
// and fires at him, the player's health falls, and the player walks up and shoots the
// guard dead; walking on north he comes into the patrol's sight, who breaks his walk
// off and fires at him, and the picket on his rig point, who watches that ground,
// fires too; the player backs away out of their sight (his own squad, gathering on
// him, with him), the patrol walks his route again and the picket, once he has seen
// no enemy for a while, stands in his rig point again. Two runs give the same frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ai/agent/CArchetypeManager.h"
#include "ai/rigs/RigManager.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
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

namespace demo_fight_test {
namespace {

struct SoldierFrame {
  uint32_t archetype = 0;  // his archetype's id
  CVector3 position;
  float health = 0.0f;
  int clip = -1;               // rounds in his rifle's clip; -1 without a rifle
  bool targetsPlayer = false;  // the player is his enemy
  bool holdsRigPoint = false;  // he holds the rig point the level placed him at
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
        one.archetype = agent.GetArchetype() != nullptr ? agent.GetArchetype()->archetypeId : 0;
        one.position = soldier->GetPosition();
        one.health = agent.GetHealthController().GetHealth();
        const CWeapon* rifle = soldier->GetWeaponSlot(CSoldierObject::kPrimaryWeapon);
        one.clip = rifle != nullptr ? rifle->GetClip() : -1;
        one.targetsPlayer =
            dynamic_cast<const TargetablePlayerObject*>(agent.Targeting().GetLastComputedTarget()) != nullptr;
        const AI::RuntimeRig::RigManager* rigs = AI::RuntimeRig::RigManager::GetSingleton();
        one.holdsRigPoint = agent.GetRigPoint() != 0 && rigs != nullptr &&
                            agent.GetRigController().GetRig() == rigs->GetLevelRig(agent.GetRigPoint());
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
      if (x.archetype != y.archetype || std::memcmp(&x.position, &y.position, sizeof(CVector3)) != 0 ||
          x.health != y.health || x.clip != y.clip || x.targetsPlayer != y.targetsPlayer ||
          x.holdsRigPoint != y.holdsRigPoint) {
        return false;
      }
    }
  }
  return true;
}

// The frames of the soldier of the archetype, in the run's order.
std::vector<SoldierFrame> FramesOf(const std::vector<FightFrame>& run, const char* archetype) {
  std::vector<SoldierFrame> frames;
  for (const FightFrame& frame : run) {
    for (const SoldierFrame& soldier : frame.soldiers) {
      if (soldier.archetype == testsupport::NameId(archetype)) frames.push_back(soldier);
    }
  }
  return frames;
}

// The rounds that left his clip while the player was his enemy, and the last frame
// one did (-1 for none).
struct ShotsAtPlayer {
  int rounds = 0;
  int lastFrame = -1;
};
ShotsAtPlayer ShotsOf(const std::vector<SoldierFrame>& frames) {
  ShotsAtPlayer shots;
  for (size_t frame = 1; frame < frames.size(); ++frame) {
    const SoldierFrame& before = frames[frame - 1];
    const SoldierFrame& now = frames[frame];
    if (before.targetsPlayer && now.clip >= 0 && now.clip < before.clip) {
      shots.rounds += before.clip - now.clip;
      shots.lastFrame = static_cast<int>(frame);
    }
  }
  return shots;
}

float GroundDistance(const CVector3& a, const CVector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(DemoFight, TheGuardThePatrolAndThePicketFireAtThePlayerWhoKillsTheGuardTwiceAlike) {
  constexpr int kFrames = 1300;
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<FightFrame> run = Fight(kFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(run.front().playerHealth, 100.0f);
  // Rounds leave each soldier's clip while the player is his enemy: he fires at him.
  for (const char* archetype : {"Guard", "Patroller", "Picket"}) {
    const std::vector<SoldierFrame> frames = FramesOf(run, archetype);
    ASSERT_EQ(frames.size(), run.size()) << "no soldier of the archetype " << archetype;
    EXPECT_GT(ShotsOf(frames).rounds, 0) << "the " << archetype << " never fired at the player";
  }
  float lowestHealth = run.front().playerHealth;
  for (const FightFrame& frame : run) lowestHealth = std::min(lowestHealth, frame.playerHealth);
  EXPECT_LT(lowestHealth, run.front().playerHealth) << "the player was never hurt";
  EXPECT_GT(run.back().playerHealth, 0.0f) << "the player survives the fight";
  // The player kills the guard, who had fired at him.
  EXPECT_LE(FramesOf(run, "Guard").back().health, 0.0f) << "the guard did not die";
  // The patrol, who broke his walk off to fight, walks his route again once the player
  // is out of his sight.
  const std::vector<SoldierFrame> patrol = FramesOf(run, "Patroller");
  const int lastShot = ShotsOf(patrol).lastFrame;
  ASSERT_GE(lastShot, 0);
  EXPECT_GT(GroundDistance(patrol[static_cast<size_t>(lastShot)].position, patrol.back().position), 5.0f)
      << "the patrol did not walk on after the fight";
  // The picket holds his rig point before the fight and again after it, where it stands.
  const std::vector<SoldierFrame> picket = FramesOf(run, "Picket");
  EXPECT_TRUE(picket.front().holdsRigPoint);
  EXPECT_TRUE(picket.back().holdsRigPoint);
  EXPECT_LT(GroundDistance(picket.back().position, CVector3(-10.0f, 30.0f, 0.0f)), 0.5f);
  kestrel::test::StartProgramOnDemoDisc();
  EXPECT_TRUE(SameFrames(Fight(kFrames), run)) << "the second run differs";
}

}  // namespace
}  // namespace demo_fight_test
