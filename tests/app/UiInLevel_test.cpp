// The front end's UI inside a level, as the frame loop runs it: a pause for a tutorial
// starts the UI (its commands and the level and tutorial handlers registered) on the
// frame it pauses, the resume shuts it down, and every later pause starts it again,
// in the same level and in the next one.

#include <gtest/gtest.h>

#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CPauseMenu.h"
#include "ui/CUIManager.h"
#include "ui/TutorialManager.h"
#include "ui/frontend/MovieCommandMaps.h"
#include "ui/CStaticScreen.h"

namespace {

// "playMovie" of the UI manager, "levelQuitLevel" of the level handler and the
// tutorial handler's end.
constexpr uint32_t kHandlerKeys[] = {0x8ABF53A1, 0xD76D6C34, 0x319A6F9F};

bool HandlersRegistered() {
  for (uint32_t key : kHandlerKeys) {
    if (!MovieCommandMaps::HasFSCommandHandler(key)) return false;
  }
  return true;
}

class UiInLevel : public testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    BeginLevel();
  }
  void TearDown() override { EndLevel(); }

  void BeginLevel() {
    Gameloop_BeginLevel();
    Game::s_Game.gameFlow.inPlay = 1;
    Frames(5);
  }
  void EndLevel() {
    Game::s_Game.gameFlow.inPlay = 0;
    kestrel::test::EndLevelByChangeRequest();
  }
  static void Frames(int count) {
    for (int i = 0; i < count; ++i) Gameloop_Update(&g_StaticScreen);
  }
  // Asks for the grenade tutorial as the player's switch to a grenade does and runs
  // frames until the game pauses for it (at most 10); whether it did.
  static bool PauseForATutorial() {
    TutorialManager::GetTutorialManager()->ShowTutorial(TutorialManager::TUTORIAL_GRENADE, 0);
    for (int frame = 0; frame < 10; ++frame) {
      Frames(1);
      if ((g_PauseScreen.GetPauseReasons() & CPauseMenu::PT_TUTORIAL) != 0) return true;
    }
    return false;
  }
  // Checks the UI during the tutorial's pause and after the frame that resumes.
  static void ExpectTheUiOnlyWhilePaused() {
    EXPECT_TRUE(CUIManager::IsInitialized());
    EXPECT_TRUE(HandlersRegistered());
    EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_TUTORIAL);
    Frames(2);
    EXPECT_EQ(g_PauseScreen.GetPauseReasons(), 0) << "the tutorial's end resumes the game";
    EXPECT_FALSE(CUIManager::IsInitialized());
    EXPECT_FALSE(HandlersRegistered());
  }
};

TEST_F(UiInLevel, EveryTutorialPauseStartsTheUiAndTheNextLevelsDoesToo) {
  ASSERT_TRUE(PauseForATutorial());
  ExpectTheUiOnlyWhilePaused();

  // The HUD's options screen, opened from its pause menu, starts the UI again.
  CUIManager::SetGameStateInGame(CUIManager::GS_PAUSE_OPTIONS);
  Frames(1);
  EXPECT_TRUE(HandlersRegistered());
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_PAUSE_OPTIONS);
  CUIManager::Shutdown();

  // A level begun after one that showed a tutorial.
  EndLevel();
  BeginLevel();
  EXPECT_FALSE(CUIManager::IsInitialized());
  ASSERT_TRUE(PauseForATutorial());
  ExpectTheUiOnlyWhilePaused();
}

}  // namespace
