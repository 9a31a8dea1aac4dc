// The demo level's soldiers as the game loop runs them: an Axis soldier who sees the
// player standing at his start chooses him as his enemy, and two runs of the level
// choose alike, frame by frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ai/SoldierAI.h"
#include "ai/TargetableObject.h"
#include "game/flow/GameLoop.h"
#include "objects/CAnimObject.h"
#include "objects/CSoldierObject.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/SoldierObjectFactory.h"
#include "player/TargetablePlayerObject.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

namespace demo_soldier_targets_test {
namespace {

// Per frame, for each soldier in placing order, whether he holds the player as his
// enemy.
std::vector<std::vector<bool>> PlayLevel(int frames) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  const std::vector<CSoldierObject*> soldiers = testsupport::LiveSoldiers();
  std::vector<std::vector<bool>> targeted;
  for (int frame = 0; frame < frames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    std::vector<bool> row;
    for (CSoldierObject* soldier : soldiers) {
      const TargetableObject* target = soldier->GetAgent().Targeting().GetLastComputedTarget();
      row.push_back(dynamic_cast<const TargetablePlayerObject*>(target) != nullptr);
    }
    targeted.push_back(row);
  }
  kestrel::test::EndLevelByChangeRequest();
  return targeted;
}

TEST(DemoSoldierTargets, AnAxisSoldierWhoSeesThePlayerChoosesHimAndTwoRunsChooseAlike) {
  constexpr int kFrames = 120;
  const std::vector<std::vector<bool>> first = PlayLevel(kFrames);
  bool anyTargets = false;
  for (const std::vector<bool>& row : first) {
    for (const bool targeted : row) anyTargets = anyTargets || targeted;
  }
  EXPECT_TRUE(anyTargets) << "no soldier chose the player in " << kFrames << " frames";
  EXPECT_EQ(PlayLevel(kFrames), first);
}

}  // namespace
}  // namespace demo_soldier_targets_test
