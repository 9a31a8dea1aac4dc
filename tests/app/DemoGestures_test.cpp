// Motions in play on the demo level: the remote's and the Nunchuk's acceleration
// traces (as the keyboard's motion keys and input files make them) go through the
// input update's gesture library and direction detection to the player's events and
// simulated motions, frame by frame as the game runs them.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "game/flow/FrameLoop.h"
#include "input/CInputManager.h"
#include "input/GestureCallbacks.h"
#include "input/GestureOptions.h"
#include "input/PortPlayer.h"
#include "input/PointerProcessing.h"
#include "input/SimulatedInput.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "platform/wpad/Motions.h"
#include "player/Player.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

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

TEST_F(DemoGestures, TheDemoPlayerIsDrivenByPortZero) { ASSERT_NE(PlayerOfPort(0), nullptr); }

TEST_F(DemoGestures, ASwingOfTheRemoteSetsTheMeleeEventForOneFrame) {
  StartMotion(wpad::Motion::Swing);
  EXPECT_EQ(Frames(20), 1);
  EXPECT_FALSE(simulatedInputDoing180(0));
  EXPECT_FALSE(processStanceUp(0));
  EXPECT_FALSE(processStanceDown(0));
}

TEST_F(DemoGestures, AJerkOfTheNunchukToItsLeftTurnsThePlayerAround) {
  Player* player = PlayerOfPort(0);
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
  Player* player = PlayerOfPort(0);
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
  Player* player = PlayerOfPort(0);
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
  Player* player = PlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  player->GetSimulatedRun() = Player::SimulatedRun{true, 2, 5};
  EXPECT_TRUE(processRunning(player));
  EXPECT_TRUE(processRunning(player));
  EXPECT_FALSE(processRunning(player));
  EXPECT_FALSE(player->GetSimulatedRun().active);
  EXPECT_EQ(player->GetSimulatedRun().motionType, 2);
}

}  // namespace
