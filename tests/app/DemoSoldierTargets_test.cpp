// The demo level's soldiers as the game loop runs them: each starts with the archetype
// his placed record names (the guard his own, the others the level's first); no
// soldier has the player in sight where he starts; once the player walks toward the guard (fight_input.txt) into
// his sight, the guard chooses him as his enemy, and two runs of the level choose alike,
// frame by frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CAnimObject.h"
#include "objects/CSoldierObject.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/SoldierObjectFactory.h"
#include "player/Player/TargetablePlayerObject.h"
#include "scriptobjects/BSObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

namespace demo_soldier_targets_test {
namespace {

// Per frame, for each soldier in placing order, whether he holds the player as his
// enemy.
std::vector<std::vector<bool>> PlayLevel(int frames) {
  kestrel::test::StartProgramOnDemoDisc();
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/fight_input.txt");
  Gameloop_BeginLevel();
  const std::vector<CSoldierObject*> soldiers = testsupport::LiveSoldiers();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<std::vector<bool>> targeted;
  for (int frame = 0; frame < frames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    std::vector<bool> row;
    for (CSoldierObject* soldier : soldiers) {
      const TargetableObject* target = soldier->GetAgent().Targeting().GetLastComputedTarget();
      row.push_back(dynamic_cast<const TargetablePlayerObject*>(target) != nullptr);
    }
    targeted.push_back(row);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return targeted;
}

// The soldiers the level makes at its start read their archetype from their placed
// records: the guard placed at (4, 18) names "Guard", the patrol at (-8, 32)
// "Patroller", the picket at (-10, 30) "Picket"; the others name none and take the
// level's first, "Paratrooper".
TEST(DemoSoldierTargets, EverySoldierStartsWithTheArchetypeHisPlacedRecordNames) {
  struct Placed {
    float x, y;
    const char* archetype;
  };
  constexpr Placed kNamed[] = {{4.0f, 18.0f, "Guard"}, {-8.0f, 32.0f, "Patroller"}, {-10.0f, 30.0f, "Picket"}};
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  const std::vector<CSoldierObject*> soldiers = testsupport::LiveSoldiers();
  ASSERT_FALSE(soldiers.empty());
  int named = 0;
  for (CSoldierObject* soldier : soldiers) {
    const BSObject* script = soldier->GetScriptObject();
    ASSERT_NE(script, nullptr);
    EXPECT_NE(script->GetTrigger(), nullptr);
    const AI::Archetype::Record* archetype = soldier->GetAgent().GetArchetype();
    ASSERT_NE(archetype, nullptr);
    const char* expected = "Paratrooper";
    for (const Placed& placed : kNamed) {
      if (soldier->GetPosition().x == placed.x && soldier->GetPosition().y == placed.y) expected = placed.archetype;
    }
    named += expected != std::string_view("Paratrooper") ? 1 : 0;
    EXPECT_EQ(archetype->archetypeId, testsupport::NameId(expected))
        << "soldier at " << soldier->GetPosition().x << ", " << soldier->GetPosition().y;
  }
  EXPECT_EQ(named, 3);
  kestrel::test::EndLevelByChangeRequest();
}

TEST(DemoSoldierTargets, TheGuardChoosesThePlayerWhoWalksIntoHisSightAndTwoRunsChooseAlike) {
  constexpr int kFrames = 200;
  const std::vector<std::vector<bool>> first = PlayLevel(kFrames);
  auto anyTargets = [&](int from, int to) {
    bool any = false;
    for (int frame = from; frame < to; ++frame) {
      for (const bool targeted : first[static_cast<size_t>(frame)]) any = any || targeted;
    }
    return any;
  };
  ASSERT_EQ(first.size(), static_cast<size_t>(kFrames));
  // Standing at his start, 18 units from the guard, the player is out of his sight.
  EXPECT_FALSE(anyTargets(0, 30)) << "a soldier chose the player where he starts";
  EXPECT_TRUE(anyTargets(30, kFrames)) << "no soldier chose the player in " << kFrames << " frames";
  EXPECT_EQ(PlayLevel(kFrames), first);
}

}  // namespace
}  // namespace demo_soldier_targets_test
