// Motions in play on the demo level: the remote's and the Nunchuk's acceleration
// traces (as the keyboard's motion keys and input files make them) go through the
// input update's gesture library and direction detection to the player's events and
// simulated motions, frame by frame as the game runs them; the first crouch by
// gesture pauses the game for a frame for the crouch tutorial.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/CInputManager.h"
#include "input/GestureCallbacks.h"
#include "input/GestureOptions.h"
#include "input/PointerProcessing.h"
#include "input/PortPlayer.h"
#include "input/SimulatedInput.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "platform/wpad/Motions.h"
#include "player/Player/Player.h"
#include "render/CCamera.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/CPauseMenu.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"
#include "ui/TutorialManager.h"

namespace {

namespace wpad = kestrel::wpad;

// The remote on channel 0: level and still, or making a motion, or played from an
// input file, one step a frame.
class TraceRemote : public wpad::InputSource {
 public:
  wpad::RemoteSample Sample(int32_t channel, int64_t) override {
    if (file) return file->Sample(channel, frame);
    wpad::RemoteSample sample = wpad::IdleRemote();
    if (motion) {
      const int64_t step = frame - motionStart;
      (wpad::MotionMovesRemote(*motion) ? sample.remote : sample.nunchuk) = wpad::MotionAcceleration(*motion, step);
    }
    sample.remote = remoteOverride.value_or(sample.remote);
    return sample;
  }
  int64_t frame = 0;
  std::optional<wpad::Motion> motion;
  int64_t motionStart = 0;
  std::optional<wpad::Acceleration> remoteOverride;
  std::optional<wpad::InputFileSource> file;
};

class DemoGestures : public testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    Gameloop_BeginLevel();
    wpad::SetChannelSource(0, &remote_);
    Game::s_Game.gameFlow.inPlay = 1;
    resetSimulatedInput();
    Frames(20);  // level and still: the filters settle
  }
  void TearDown() override {
    Game::s_Game.gameFlow.inPlay = 0;
    wpad::SetChannelSource(0, wpad::IdleRemoteSource());
    resetSimulatedInput();
    resetPointerRecovery();
    kestrel::test::EndLevelByChangeRequest();
  }
  // Frames of play; the frames on which the melee event read 1.
  int Frames(int count) {
    int meleeFrames = 0;
    for (int i = 0; i < count; ++i) {
      Gameloop_Update(&g_StaticScreen);
      ++remote_.frame;
      if (g_inputMgr.GetValue(0, kEventMeleeGesture, 0, 0) != 0) ++meleeFrames;
    }
    return meleeFrames;
  }
  void StartMotion(wpad::Motion motion) {
    remote_.motion = motion;
    remote_.motionStart = remote_.frame;
  }
  TraceRemote remote_;
};

TEST_F(DemoGestures, TheDemoPlayerIsDrivenByPortZero) { ASSERT_NE(kestrel::test::LocalPlayerOfPort(0), nullptr); }

TEST_F(DemoGestures, ASwingOfTheRemoteSetsTheMeleeEventForOneFrame) {
  StartMotion(wpad::Motion::Swing);
  EXPECT_EQ(Frames(20), 1);
  EXPECT_FALSE(simulatedInputDoing180(0));
  EXPECT_FALSE(processStanceUp(0));
  EXPECT_FALSE(processStanceDown(0));
}

TEST_F(DemoGestures, AJerkOfTheNunchukToItsLeftTurnsThePlayerAround) {
  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  const float before = player->GetYaw();
  StartMotion(wpad::Motion::Turn);
  bool turning = false;
  for (int frame = 0; frame < 40 && !(turning && !simulatedInputDoing180(0)); ++frame) {
    Frames(1);
    turning = turning || simulatedInputDoing180(0);
  }
  ASSERT_TRUE(turning);
  EXPECT_FALSE(simulatedInputDoing180(0));
  // The player's turn takes it half round, pi/10 a frame.
  const float turned = player->GetYaw() - before;
  EXPECT_NEAR(std::cos(turned), -1.0f, 1e-4f);
  EXPECT_NEAR(std::sin(turned), 0.0f, 1e-2f);
}

TEST_F(DemoGestures, JerksOfTheNunchukDownAndUpChangeStance) {
  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  StartMotion(wpad::Motion::StanceDown);
  Frames(10);
  EXPECT_EQ(player->GetStance(), Player::kStanceCrouching);
  StartMotion(wpad::Motion::StanceUp);
  Frames(10);
  EXPECT_EQ(player->GetStance(), Player::kStanceStanding);
  EXPECT_FALSE(processStanceUp(0)) << "the player's controller took it";
  EXPECT_FALSE(processStanceDown(0));
  EXPECT_FALSE(simulatedInputDoing180(0));
}

TEST_F(DemoGestures, ALockedPlayerOrAGameOutOfPlayMakesNoMotions) {
  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  player->Enable(IAvatarContext::kLockedFlag);
  StartMotion(wpad::Motion::Turn);
  Frames(8);
  player->Disable(IAvatarContext::kLockedFlag);
  EXPECT_FALSE(simulatedInputDoing180(0)) << "a locked player makes no motions";
  Game::s_Game.gameFlow.inPlay = 0;
  StartMotion(wpad::Motion::StanceDown);
  Frames(10);
  Game::s_Game.gameFlow.inPlay = 1;
  EXPECT_FALSE(processStanceDown(0)) << "out of play";
  set180Gesture(0, false, false);
  StartMotion(wpad::Motion::Turn);
  Frames(10);
  set180Gesture(0, false, true);
  EXPECT_FALSE(simulatedInputDoing180(0)) << "the turn-around gesture switched off";
}

TEST_F(DemoGestures, SlowTiltsAndSidewaysShakesAreNoGesture) {
  // The remote turned slowly onto its side and back, then shaken sideways.
  for (int step = 0; step <= 20; ++step) {
    remote_.remoteOverride = wpad::Acceleration{static_cast<int16_t>(step * 5), static_cast<int16_t>(-100 + step * 5), 0};
    EXPECT_EQ(Frames(1), 0) << step;
  }
  for (int step = 0; step < 6; ++step) {
    remote_.remoteOverride = wpad::Acceleration{static_cast<int16_t>(step % 2 ? 300 : -300), -100, 0};
    EXPECT_EQ(Frames(1), 0) << step;
  }
  remote_.remoteOverride.reset();
  EXPECT_EQ(Frames(10), 0);
  EXPECT_FALSE(simulatedInputDoing180(0));
  EXPECT_FALSE(processStanceUp(0));
  EXPECT_FALSE(processStanceDown(0));
}

TEST_F(DemoGestures, AnInputFilesSwingReachesTheMeleeEvent) {
  std::vector<wpad::InputChange> changes;
  std::string error;
  ASSERT_TRUE(wpad::ParseInputFile("kestrel-input 1\n"
                                   "0 0 pointer=320,240\n"
                                   "30 0 accel=0,-250,-50\n"
                                   "31 0 accel=0,-400,-100\n"
                                   "33 0 accel=0,-100,0\n",
                                   "swing.txt", &changes, &error))
      << error;
  remote_.file.emplace(std::move(changes));
  remote_.frame = 0;
  EXPECT_EQ(Frames(29), 0);
  EXPECT_EQ(Frames(10), 1);
}

TEST_F(DemoGestures, ASimulatedRunCountsDownItsFrames) {
  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  player->GetSimulatedRun() = Player::SimulatedRun{true, 2, 5};
  EXPECT_TRUE(processRunning(player));
  EXPECT_TRUE(processRunning(player));
  EXPECT_FALSE(processRunning(player));
  EXPECT_FALSE(player->GetSimulatedRun().active);
  EXPECT_EQ(player->GetSimulatedRun().motionType, 2);
}

// The first crouch by the stance gesture (on in a fresh profile) asks for the crouch
// tutorial: the frame's pause check pauses the game for it, the UI (which has no
// tutorial movie) ends it, and the game runs on after one frame whose simulation
// stood still and whose pointer cursor stayed where it was. The tutorial is marked
// seen, and the next crouch shows nothing.
TEST_F(DemoGestures, TheFirstCrouchByGesturePausesTheGameForOneFrameForTheCrouchTutorial) {
  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->GetCamera(), nullptr);
  const uint8_t* seen = &g_GameSettings.GetProfile().tutorialShown[TutorialManager::TUTORIAL_CROUCH];
  ASSERT_EQ(*seen, 0);
  TutorialManager* tutorials = TutorialManager::GetTutorialManager();
  ASSERT_NE(tutorials, nullptr);
  const auto framesUntilPaused = [this](wpad::Motion motion) {
    StartMotion(motion);
    for (int frame = 0; frame < 20; ++frame) {
      Frames(1);
      if (g_PauseScreen.GetPauseReasons() != 0) return true;
    }
    return false;
  };

  ASSERT_TRUE(framesUntilPaused(wpad::Motion::StanceDown));
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), CPauseMenu::PT_TUTORIAL);
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_TUTORIAL);
  EXPECT_NE(*seen, 0);
  EXPECT_EQ(tutorials->GetState(), TutorialManager::TS_HIDE_REQUESTED) << "the UI ended it at once";
  EXPECT_EQ(tutorials->GetCurrentTutorial(), TutorialManager::TUTORIAL_CROUCH);

  // The paused frame: the simulation stands still, the pointer leaves the cursor be.
  HudObject& crosshair = HudOf(player->GetCamera())->GetCrosshair();
  crosshair.m_position.x = -1000.0f;
  const float ticks = g_GameTicks;
  Frames(1);
  EXPECT_EQ(g_GameTicks, ticks);
  EXPECT_EQ(crosshair.m_position.x, -1000.0f) << "no cursor while a tutorial is up";
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), 0) << "resumed by the frame's pause check";
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_NONE);
  EXPECT_EQ(tutorials->GetState(), TutorialManager::TS_IDLE);
  EXPECT_EQ(tutorials->GetCurrentTutorial(), -1);

  Frames(1);
  EXPECT_GT(g_GameTicks, ticks) << "the game runs on";
  EXPECT_NE(crosshair.m_position.x, -1000.0f) << "the cursor follows the pointer again";
  Frames(10);
  EXPECT_EQ(player->GetStance(), Player::kStanceCrouching);

  // Up again, and down a second time: the tutorial has been seen.
  StartMotion(wpad::Motion::StanceUp);
  Frames(10);
  ASSERT_EQ(player->GetStance(), Player::kStanceStanding);
  EXPECT_FALSE(framesUntilPaused(wpad::Motion::StanceDown));
  EXPECT_EQ(player->GetStance(), Player::kStanceCrouching);
}

}  // namespace
