// The in-level restart: the level starts over in place (frame count and game time
// back to zero, nothing loaded again), and a restart from a checkpoint that cannot be
// restored becomes a restart from the level's start.

#include "game/flow/GameLoop.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/Registry.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/QorLoader.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/Game.h"
#include "game/flow/LevelLoad.h"
#include "platform/os/OSRestart.h"
#include "platform/vi/VI.h"

namespace {

// An object whose checkpoint names a handler nobody registered: the stream cannot be
// read back.
class Unrestorable : public ICheckpointable {
 public:
  void SaveState() override {
    Command command{0xDEADu, 0};
    command.SerializeValue(g_GameSettings);
  }
  void RestoreState(const Command&) override {}
  void PostRestoreState() override {}
};

class LevelRestart : public testing::Test {
 protected:
  void SetUp() override {
    VIInit();  // the restart waits for the screen
    System::Registry::Manager::InitClass();  // made at start-up
    QorLoaderRvl::DestroyInstanceForTests();
    std::memset(OSGetPersistentBlock(), 0, kOSPersistentBlockSize);
    g_GameSettings.AttachCoreSettings(static_cast<SCoreGameSettings*>(QorLoader::GameData()));
    CheckpointMgr::DestroyForTests();
    CheckpointMgr::InitClass();
    g_GameLoop.loadState.store(LOAD_STATE_DONE);
    g_GameLoop.fixupIndex.store(kFixupCount);
    g_logicalFrameNum = 500;
    g_GameTicks = 1000.0f;
  }
  void TearDown() override {
    Game::s_Game.gameFlow.restartFromCheckpoint = 0;
    CheckpointMgr::DestroyForTests();
    Gameloop_ResetLoadState();
    g_GameSettings.AttachCoreSettings(nullptr);
    QorLoaderRvl::DestroyInstanceForTests();
  }
};

TEST_F(LevelRestart, RestartFromTheStartBeginsTheLevelAgainInPlace) {
  Gameloop_RestartLevel();
  EXPECT_EQ(g_logicalFrameNum, 0);
  EXPECT_EQ(g_GameTicks, 0.0f);
  EXPECT_EQ(g_GameLoop.loadState.load(), LOAD_STATE_DONE);  // not loaded again
  EXPECT_EQ(g_GameLoop.fixupIndex.load(), kFixupCount);
  EXPECT_FALSE(Game::s_Game.gameFlow.levelFinished);
}

TEST_F(LevelRestart, ACheckpointThatCannotBeRestoredRestartsFromTheStart) {
  CheckpointMgr& checkpoints = *CheckpointMgr::GetSingleton();
  Unrestorable object;
  checkpoints.StoreCheckpoint();
  Game::s_Game.gameFlow.restartFromCheckpoint = 1;
  checkpoints.SetRestoringCheckpoint(true);
  Gameloop_RestartLevel();
  // Played on as a plain restart: the fade-in and the compartments are the start's.
  EXPECT_FALSE(checkpoints.RestoringCheckpoint());
  EXPECT_EQ(Game::s_Game.gameFlow.restartFromCheckpoint, 0);
  EXPECT_EQ(g_logicalFrameNum, 0);
  EXPECT_EQ(g_GameTicks, 0.0f);
  EXPECT_EQ(g_GameLoop.loadState.load(), LOAD_STATE_DONE);
}

}  // namespace
