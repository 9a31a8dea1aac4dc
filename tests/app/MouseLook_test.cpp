// Mouse look, played the way the program plays a level: an input file's mouse motion
// turns and pitches the local player's view by the motion's own amount, and the view
// holds once the motion stops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/MathFun.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/wpad/InputFile.h"
#include "platform/wpad/MouseLook.h"
#include "player/tuning/PlayerTuning.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace {

using kestrel::core::kRadiansToDegrees;

struct LookCase {
  const char* name;
  const char* held;        // the buttons held from frame 0 (A raises the rifle to the eye)
  const char* motion;      // the input file's mouse field at frame 20
  float turnDegrees;       // the heading's change it asks for (left positive)
  float pitchDegrees;      // the pitch's (up positive)
};

// Headings and pitches in degrees at each frame of play from 0 to `frames`, and the
// view's field of view over the unzoomed one.
struct Track {
  std::vector<float> yaw, pitch, fieldOfViewShare;
};

Track PlayMotion(const std::string& held, const std::string& motion, int frames) {
  std::vector<kestrel::wpad::InputChange> changes;
  std::string error;
  const std::string text = "kestrel-input 1\n0 0 buttons=" + held + "\n20 0 " + motion + "\n";
  EXPECT_TRUE(kestrel::wpad::ParseInputFile(text, "look.txt", &changes, &error)) << error;
  kestrel::test::StartProgramOnDemoDisc();
  kestrel::test::FramedInputFile input(std::move(changes));
  Gameloop_BeginLevel();
  kestrel::wpad::SetChannelSource(0, &input);
  Game::s_Game.gameFlow.inPlay = 1;
  Track track;
  for (input.frame = 0; input.frame <= frames; ++input.frame) {
    Gameloop_Update(&g_StaticScreen);
    const Player* player = kestrel::test::LocalPlayerOfPort(0);
    EXPECT_NE(player, nullptr);
    if (player == nullptr) break;
    track.yaw.push_back(player->GetYaw() * kRadiansToDegrees);
    track.pitch.push_back(player->GetPitch() * kRadiansToDegrees);
    track.fieldOfViewShare.push_back(player->GetFOV() / g_playerTuning.defaultFieldOfView);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return track;
}

TEST(MouseLook, MotionTurnsTheViewByItsAmountAndTheViewHoldsWhenItStops) {
  constexpr float kDegreesPerCount = kestrel::wpad::kLookRadiansPerCount * kRadiansToDegrees;
  const LookCase cases[] = {
      {"right", "none", "mouse=60,0", -60 * kDegreesPerCount, 0.0f},
      {"left and up", "none", "mouse=-150,-40", 150 * kDegreesPerCount, 40 * kDegreesPerCount},
      {"a large move", "none", "mouse=900,0", -900 * kDegreesPerCount, 0.0f},
      {"at the sight", "A", "mouse=-200,30", 200 * kDegreesPerCount, -30 * kDegreesPerCount},
  };
  constexpr int kFrames = 160;
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Track track = PlayMotion(c.held, c.motion, kFrames);
    ASSERT_EQ(track.yaw.size(), static_cast<size_t>(kFrames + 1));
    // At a sight a count turns the view by as much of what it shows as unzoomed (the
    // demo rifle's sight shows 40 degrees to the unzoomed 35).
    const float share = track.fieldOfViewShare[20];
    EXPECT_EQ(share != 1.0f, std::string(c.held) != "none");
    // Still before the motion; turned by its amount a second after it; and still held
    // there over the next second and a half.
    EXPECT_NEAR(track.yaw[19], track.yaw[0], 0.01f);
    const float turned = std::remainder(track.yaw[80] - track.yaw[19], 360.0f);
    EXPECT_NEAR(turned, c.turnDegrees * share, 0.3f + std::fabs(c.turnDegrees) * 0.02f);
    EXPECT_NEAR(track.pitch[80] - track.pitch[19], c.pitchDegrees * share, 0.3f);
    EXPECT_NEAR(std::remainder(track.yaw[kFrames] - track.yaw[80], 360.0f), 0.0f, 0.3f);
    EXPECT_NEAR(track.pitch[kFrames] - track.pitch[80], 0.0f, 0.3f);
  }
}

}  // namespace
