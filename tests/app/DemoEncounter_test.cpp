// The demo level's encounter as the game loop runs it: the level's soldiers are listed
// by side when they are made, the level's voice tuning is read, the director's pending
// calls and the calls it chooses come out alike over two runs, and a shot the player
// makes turns the axis soldiers who hear it on him.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "core/MathRandom.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "objects/DialogueManager.h"
#include "objects/EncounterManager.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

namespace demo_encounter_test {
namespace {

using AI::DialogueManager;
using AI::EncounterManager;

struct Frame {
  uint32_t flags = 0;
  int voiced = 0;  // lines voiced since the level began
  int32_t lastCall = -1;
  bool operator==(const Frame&) const = default;
};

struct LevelRun {
  int allies = 0, axis = 0;
  int32_t reloadPeriod = 0, playerGrenadePeriod = 0;
  std::vector<Frame> frames;
};

LevelRun PlayLevel(int frames) {
  DialogueManager::InitTunableParameters();
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  // Speakers and coin tosses draw from the random sequence: each run starts it alike.
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  LevelRun run;
  run.allies = EncounterManager::GetNumSoldiers(EncounterManager::kAlliedTeam);
  run.axis = EncounterManager::GetNumSoldiers(EncounterManager::kAxisTeam);
  run.reloadPeriod = DialogueManager::GetTuning(AI::VoiceCall::kReloading).period;
  run.playerGrenadePeriod = DialogueManager::GetTuning(AI::VoiceCall::kPlayerGrenadeClose).period;
  const int voicedBefore = DialogueManager::GetNumVoiced();
  for (int frame = 0; frame < frames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    const int voiced = DialogueManager::GetNumVoiced() - voicedBefore;
    run.frames.push_back(Frame{EncounterManager::m_encounterFlags, voiced,
                               voiced > 0 ? DialogueManager::GetLastVoiced().call : -1});
  }
  kestrel::test::EndLevelByChangeRequest();
  DialogueManager::InitTunableParameters();
  return run;
}

TEST(DemoEncounter, TheLevelsSoldiersAreListedItsTuningReadAndTwoRunsSpeakAlike) {
  constexpr int kFrames = 120;
  const LevelRun first = PlayLevel(kFrames);
  // The level places Allied sentries and Axis riflemen.
  EXPECT_GE(first.allies, 2);
  EXPECT_GE(first.axis, 4);
  // RLOD=50 and GRNP=33 in the level's tuning record.
  EXPECT_EQ(first.reloadPeriod, 2);
  EXPECT_EQ(first.playerGrenadePeriod, 3);
  // The arrivals are weighed at the first update: the first-contact checks clear them.
  ASSERT_FALSE(first.frames.empty());
  EXPECT_EQ(first.frames[0].flags & (EncounterManager::kAllyArrived | EncounterManager::kAxisArrived), 0u);
  const LevelRun second = PlayLevel(kFrames);
  EXPECT_EQ(second.frames, first.frames);
}

TEST(DemoEncounter, APlayersShotIsHeardByTheAxisSoldiersWithoutATargetWhoTurnOnHim) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  Gameloop_Update(&g_StaticScreen);
  SceneNode* player = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(player, nullptr);
  const TargetableObject* playerTarget = SceneNodeCast<TargetableObject>(player);
  // The axis soldiers with no target, and those of them near enough to take the player.
  std::vector<CSoldierObject*> idle;
  for (int i = 0; i < EncounterManager::GetNumSoldiers(EncounterManager::kAxisTeam); ++i) {
    CSoldierObject* soldier = EncounterManager::GetSoldier(EncounterManager::kAxisTeam, i);
    if (soldier != nullptr && soldier->GetAgent().Targeting().GetLastComputedTarget() == nullptr) idle.push_back(soldier);
  }
  ASSERT_FALSE(idle.empty());
  EncounterManager::AISoundEventNotify(player, player->GetPosition(), 100.0f, true);
  int turned = 0;
  for (CSoldierObject* soldier : idle) {
    if (soldier->GetAgent().Targeting().GetLastComputedTarget() == playerTarget) ++turned;
  }
  EXPECT_GT(turned, 0);
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
}  // namespace demo_encounter_test
