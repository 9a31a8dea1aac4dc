#include <cstdio>
// The demo level's soldiers fight at close range and keep their squad places, as the
// game loop runs the level from an input file (close_combat_input.txt): the player
// walks up to the guard, who strikes him with his rifle's butt once he stands within
// two units; meanwhile the path-finder tactic walks the squads' members to the places
// their squads give them, the player's own squad gathering round him. Two runs give
// the same frames.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/agent/CLocomotionAction.h"
#include "ai/tactics/CloseCombatTactic.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/ITactic.h"
#include "ai/agent/SoldierAI.h"
#include "ai/tactics/TacticPathFinder.h"
#include "ai/agent/WeaponController.h"
#include "core/MathRandom.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "player/Player/Player.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_close_combat_test {
namespace {

// What the demo rifle's butt takes off the player's health (level_weapons.txt).
constexpr float kRifleMeleeDamage = 20.0f;

struct SoldierFrame {
  CVector3 position;
  CVector3 place;             // his squad place; his position outside a squad
  bool inSquad = false;
  uint32_t tactic = 0;        // the name CRC of his current tactic; 0 for none
  uint32_t action = 0;        // the protocol of his running action; 0 for none
  uint32_t actionType = 0;    // its type
  int32_t strikes = 0;        // close combat's strikes queued
  bool impacted = false;      // a blow of his has landed
  float health = 0.0f;
};

struct CloseCombatFrame {
  CVector3 playerPosition;
  CVector3 playerFront;  // the way he faces
  float playerHealth = 0.0f;
  std::vector<SoldierFrame> soldiers;  // in placing order
};

SoldierFrame Observe(CSoldierObject& soldier) {
  SoldierAI& agent = soldier.GetAgent();
  SoldierFrame one;
  one.position = soldier.GetPosition();
  one.place = one.position;
  if (const GpsMemberController* member = agent.GetSquadMemberController()) {
    one.inSquad = true;
    member->GetMicroObjective(one.place);
  }
  one.tactic = agent.GetCurrentTactic() != nullptr ? agent.GetCurrentTactic()->GetNameCrc() : 0;
  if (const AIAction* running = agent.Actions().GetAction(0)) {
    one.action = running->GetProtocol();
    one.actionType = running->GetType();
  }
  one.strikes = agent.GetMeleeController().GetStrikeCount();
  one.impacted = agent.GetMeleeController().HasImpacted();
  one.health = agent.GetHealthController().GetHealth();
  return one;
}

// The seed the runs start the program's random generator from. Which of the riflemen's
// shots hit the walking player (40 a hit) is drawn from the one sequence everything the
// level makes at its start draws from too; under this seed one shot of the guard's hits
// him on his way, so he reaches the guard alive and the guard's blows take him down.
constexpr uint32_t kCloseCombatSeed = 7;

std::vector<CloseCombatFrame> Play(int frames) {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/close_combat_input.txt");
  MathFunSRandom(kCloseCombatSeed);
  Gameloop_BeginLevel();
  const std::vector<CSoldierObject*> soldiers = testsupport::LiveSoldiers();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<CloseCombatFrame> run;
  for (int frame = 0; frame < frames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    CloseCombatFrame now;
    now.playerPosition = player->GetPosition();
    player->GetForward(now.playerFront);
    now.playerHealth = player->GetHealth();
    for (CSoldierObject* soldier : soldiers) {
      // A dead soldier's body is left alone: it fades and goes.
      const size_t s = now.soldiers.size();
      const bool dead = !run.empty() && run.back().soldiers[s].health <= 0.0f;
      now.soldiers.push_back(dead ? run.back().soldiers[s] : Observe(*soldier));
    }
    run.push_back(now);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

bool SameFrames(const std::vector<CloseCombatFrame>& a, const std::vector<CloseCombatFrame>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    bool diff = std::memcmp(&a[i].playerPosition, &b[i].playerPosition, sizeof(CVector3)) != 0 || a[i].playerHealth != b[i].playerHealth;
    for (size_t s = 0; s < a[i].soldiers.size() && s < b[i].soldiers.size(); ++s) {
      const SoldierFrame& x = a[i].soldiers[s];
      const SoldierFrame& y = b[i].soldiers[s];
      if (std::memcmp(&x.position, &y.position, sizeof(CVector3)) != 0 || x.tactic != y.tactic || x.action != y.action) {
        std::fprintf(stderr, "DIFF frame %zu soldier %zu pos %.9g %.9g %.9g / %.9g %.9g %.9g tactic %x/%x action %d/%d\n", i, s, x.position.x, x.position.y, x.position.z, y.position.x, y.position.y, y.position.z, x.tactic, y.tactic, (int)x.action, (int)y.action);
        diff = true;
      }
    }
    if (diff) { std::fprintf(stderr, "DIFF at frame %zu player %f %f / %f %f h %f/%f\n", i, a[i].playerPosition.x, a[i].playerPosition.y, b[i].playerPosition.x, b[i].playerPosition.y, a[i].playerHealth, b[i].playerHealth); break; }
    if (std::memcmp(&a[i].playerPosition, &b[i].playerPosition, sizeof(CVector3)) != 0 ||
        std::memcmp(&a[i].playerFront, &b[i].playerFront, sizeof(CVector3)) != 0) {
      return false;
    }
    if (a[i].playerHealth != b[i].playerHealth || a[i].soldiers.size() != b[i].soldiers.size()) return false;
    for (size_t s = 0; s < a[i].soldiers.size(); ++s) {
      const SoldierFrame& x = a[i].soldiers[s];
      const SoldierFrame& y = b[i].soldiers[s];
      if (std::memcmp(&x.position, &y.position, sizeof(CVector3)) != 0 ||
          std::memcmp(&x.place, &y.place, sizeof(CVector3)) != 0 || x.tactic != y.tactic || x.action != y.action ||
          x.strikes != y.strikes || x.impacted != y.impacted) {
        return false;
      }
    }
  }
  return true;
}

constexpr int kFrames = 420;
const size_t kGuard = 0;  // the first soldier the level places

// The guard strikes the living player, close combat his tactic, standing before him
// (the player's melee rig's entry) rather than on his spot, and the blow takes the
// rifle's melee damage off the player's health; a second run strikes alike.
TEST(DemoCloseCombat, TheGuardStrikesThePlayerFromInFrontOfHimTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<CloseCombatFrame> run = Play(kFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  const uint32_t closeCombat = NameCrc(CloseCombatTactic::kName);
  EXPECT_EQ(run.front().playerHealth, 100.0f);
  bool struck = false;
  bool blowLanded = false;
  for (size_t frame = 1; frame < run.size(); ++frame) {
    const SoldierFrame& now = run[frame].soldiers[kGuard];
    const bool striking = now.action == WeaponController::kMeleeStrike || now.action == WeaponController::kMeleeRecovery;
    if (now.tactic == closeCombat && now.action == WeaponController::kMeleeStrike && now.strikes >= 1 &&
        run[frame].playerHealth > 0.0f) {
      struck = true;
    }
    const float lost = run[frame - 1].playerHealth - run[frame].playerHealth;
    if (striking && std::fabs(lost - kRifleMeleeDamage) < 0.01f) blowLanded = true;
    // He strikes only a player who stands within two units of him, and strikes from in
    // front of him, never from the player's own spot.
    if (now.action == WeaponController::kMeleeStrike && run[frame - 1].soldiers[kGuard].action != now.action) {
      EXPECT_LE(run[frame].playerPosition.DistanceXY(run[frame - 1].soldiers[kGuard].position), 2.0f) << frame;
    }
    if (striking) {
      CVector3 towardGuard = now.position - run[frame].playerPosition;
      towardGuard.z = 0.0f;
      EXPECT_GE(towardGuard.Length(), 1.0f) << frame;
      EXPECT_GT(towardGuard.Dot(run[frame].playerFront), 0.0f) << frame;
    }
  }
  EXPECT_TRUE(struck) << "the guard never struck the living player";
  EXPECT_TRUE(blowLanded) << "no blow took the rifle's melee damage";
  kestrel::test::StartProgramOnDemoDisc();
  EXPECT_TRUE(SameFrames(Play(kFrames), run)) << "the second run differs";
}

TEST(DemoCloseCombat, SquadMembersWalkToTheirPlacesWithThePathFinderTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<CloseCombatFrame> run = Play(kFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  const uint32_t pathFinder = NameCrc(TacticPathFinder::kName);
  // Every squad member is walked to his place by the path-finder tactic; the player's
  // own squad (the last two placed) gathers on him from 36 units away.
  const size_t last = run.back().soldiers.size();
  ASSERT_EQ(last, 9u);
  for (size_t s = 0; s < last; ++s) {
    if (!run.front().soldiers[s].inSquad) continue;
    bool walkedByPathFinder = false;
    for (const CloseCombatFrame& frame : run) {
      const SoldierFrame& one = frame.soldiers[s];
      walkedByPathFinder = walkedByPathFinder || (one.tactic == pathFinder && one.actionType == CLocomotionAction::kType);
    }
    EXPECT_TRUE(walkedByPathFinder) << "soldier " << s;
  }
  for (size_t s = last - 2; s < last; ++s) {
    const float before = run.front().soldiers[s].position.DistanceXY(run.front().playerPosition);
    const float after = run.back().soldiers[s].position.DistanceXY(run.back().playerPosition);
    EXPECT_GT(before, 30.0f) << s;
    EXPECT_LT(after, before * 0.5f) << s;
  }
  kestrel::test::StartProgramOnDemoDisc();
  EXPECT_TRUE(SameFrames(Play(kFrames), run)) << "the second run differs";
}

}  // namespace
}  // namespace demo_close_combat_test
