// The in-level restart as the program runs it: the scene gets back the same players,
// cameras and sky, the world is asked for the same compartments, and nothing the
// restart makes is left behind; a checkpoint restart asks for the checkpoint's.

#include <gtest/gtest.h>

#include <vector>

#include "core/MemoryLibrary.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "render/CScene.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/SavedHooks.h"
#include "world/CWorldObject.h"

namespace {

using kestrel::test::StartProgramOnDemoDisc;

struct SceneContents {
  std::vector<const void*> avatars;
  std::vector<const void*> cameras;
  const void* skyBox = nullptr;
  std::vector<CWorldObject::CompartmentRequest> requests;
  bool operator==(const SceneContents&) const = default;
};

SceneContents Contents() {
  const CScene& scene = CScene::g_scene;
  SceneContents contents;
  for (int i = 0; i < scene.GetNumAvatars(); ++i) contents.avatars.push_back(scene.GetAvatar(i));
  for (int i = 0; i < scene.GetNumCameras(); ++i) contents.cameras.push_back(scene.GetCamera(i));
  contents.skyBox = scene.GetSkyBox();
  if (g_pWorld != nullptr) {
    contents.requests.assign(g_pWorld->GetRequests(), g_pWorld->GetRequests() + g_pWorld->GetNumRequests());
  }
  return contents;
}

TEST(LevelRestart, TheSceneAndTheRequestedCompartmentsAreTheSameAfterARestart) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  const SceneContents before = Contents();
  ASSERT_EQ(before.avatars.size(), 1u);
  ASSERT_EQ(before.cameras.size(), 1u);
  EXPECT_FALSE(before.requests.empty());
  const int32_t freeBefore = MEM_totalunused(0);
  Gameloop_RestartLevel();
  EXPECT_EQ(Contents(), before);
  EXPECT_EQ(MEM_totalunused(0), freeBefore);
  kestrel::test::EndLevelByChangeRequest();
}

// A restart from a checkpoint: the restart sees the restoring flag and asks the world
// for the checkpoint's compartments (those around the stored position, then the first
// compartment and the two the player stood in); the restore clears the flag.
TEST(LevelRestart, ACheckpointRestartAsksForTheCheckpointsCompartmentsInOrder) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  kestrel::test::SavedHooks hooks(kestrel::game::g_services);
  kestrel::game::g_services.checkpointStorePlayer = [](SCheckpointPlayerDetails* details) {
    details->position = CVector3(1.0f, 2.0f, 3.0f);
    details->compartments[0] = 11;
    details->compartments[1] = 12;
    return true;
  };
  CheckpointMgr& checkpoints = *CheckpointMgr::GetSingleton();
  checkpoints.StoreCheckpoint();
  Game::s_Game.gameFlow.restartFromCheckpoint = 1;
  EXPECT_TRUE(checkpoints.RestoringCheckpoint());
  EXPECT_TRUE(Gameloop_RestartLevel());
  using Request = CWorldObject::CompartmentRequest;
  const std::vector<Request> expected = {
      {6, CVector3(1.0f, 2.0f, 3.0f), 0}, {0, CVector3(), 0}, {0, CVector3(), 11}, {0, CVector3(), 12}};
  EXPECT_EQ(Contents().requests, expected);
  EXPECT_EQ(Game::s_Game.gameFlow.restartFromCheckpoint, 0);
  EXPECT_FALSE(checkpoints.RestoringCheckpoint());
  kestrel::test::EndLevelByChangeRequest();
}

// A split-screen restart gives the scene back every local player, in order.
TEST(LevelRestart, AMultiplayerRestartGivesBackEveryLocalPlayer) {
  StartProgramOnDemoDisc();
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const SCoreGameSettings saved = core;
  core.mpGameFlags |= SCoreGameSettings::kMultiplayer;
  core.mpPlayerCount = 2;
  Gameloop_BeginLevel();
  const SceneContents before = Contents();
  EXPECT_EQ(before.avatars.size(), 2u);
  Gameloop_RestartLevel();
  EXPECT_EQ(Contents(), before);
  kestrel::test::EndLevelByChangeRequest();
  core = saved;
}

}  // namespace
