// The controller checks of a single player: a remote that goes pauses the game, and the
// pause ends when it is back; a remote without its Nunchuk pauses for that.

#include <gtest/gtest.h>

#include "tests/input/InputFixture.h"
#include "ui/CPauseMenu.h"

namespace {

using kestrel::test::InputTest;

class ControllerPause : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    g_PauseScreen.Init();
    g_PauseScreen.EnablePauseGame();
    CPauseMenu::sm_bPauseCtrlDisconnect = true;
  }
  void TearDown() override {
    g_PauseScreen.UnpauseGame(0xFFFF, 0);
    g_PauseScreen.DisablePauseGame();
    g_PauseScreen.Shutdown();
    CPauseMenu::sm_bPauseCtrlDisconnect = false;
    InputTest::TearDown();
  }
  // Frames of the game: the input update, then the pause logic.
  static void GameFrames(int count) {
    for (int i = 0; i < count; ++i) {
      g_inputMgr.Update(1.0f);
      g_PauseScreen.Update(1.0f);
    }
  }
};

TEST_F(ControllerPause, AnUnpluggedRemotePausesTheGameUntilItIsBack) {
  Connect({0});
  GameFrames(1);
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), 0);
  source.remotes[0].connected = false;
  GameFrames(7);
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), 0) << "a short drop-out does not pause";
  GameFrames(1);
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), CPauseMenu::PT_CONTROLLER_LOST);
  EXPECT_TRUE(g_inputMgr.IsWaitingForController());
  source.remotes[0].connected = true;
  GameFrames(9);
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), 0);
  EXPECT_FALSE(g_inputMgr.IsWaitingForController());
}

TEST_F(ControllerPause, ARemoteWithoutItsNunchukPausesForTheNunchuk) {
  Connect({0});
  source.remotes[0].extension = kestrel::wpad::Extension::None;
  GameFrames(1);
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), CPauseMenu::PT_NUNCHUK_MISSING);
  source.remotes[0].extension = kestrel::wpad::Extension::Nunchuk;
  GameFrames(1);
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), 0);
}

TEST_F(ControllerPause, WithoutArmedChecksNothingPauses) {
  CPauseMenu::sm_bPauseCtrlDisconnect = false;
  GameFrames(10);
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), 0);
}

}  // namespace
