// The demo level's basic trigger as the game plays it: the demo's own input walks the
// player a few steps north from the start through the gate trigger's volume (then on
// into the level's mission); entering it, the trigger sends Activate to its group, and
// the gate lamp of that group answers by making its green light. The trigger fires
// once: the light is made once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/wpad/HostInput.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LiveLights.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_gate_trigger_test {
namespace {

namespace wpad = kestrel::wpad;

// The gate trigger's volume: a cylinder of radius 1 about (0, 1.5).
constexpr float kGateY = 1.5f;
constexpr float kGateRadius = 1.0f;

struct GateFrame {
  float playerY = 0.0f;
  float fromGate = 0.0f;  // the player's distance on the floor from the volume's axis
  int gateLights = 0;
};

TEST(DemoGateTrigger, ThePlayersWalkIntoTheGateTriggerLightsTheGateLampOnce) {
  kestrel::test::StartProgramOnDemoDisc();
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/demo/demo_input.txt");
  kestrel::test::PlayWithTutorialPopUps();
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<GateFrame> frames;
  for (int frame = 0; frame < 290; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const auto* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    const CVector3 at = player->GetPosition();
    frames.push_back({at.y, std::hypot(at.x, at.y - kGateY), kestrel::test::LiveLightsOf("GateLampLight")});
  }
  kestrel::test::EndLevelPlayedFromInput();

  ASSERT_EQ(frames.size(), 290u);
  int entered = -1;
  for (int frame = 0; frame < 290 && entered < 0; ++frame) {
    if (frames[frame].playerY > kGateY - kGateRadius) entered = frame;
  }
  ASSERT_GE(entered, 25) << "the demo's walk north begins at frame 25, after the tutorial's pause";
  for (int frame = 0; frame < entered; ++frame) EXPECT_EQ(frames[frame].gateLights, 0) << "frame " << frame;
  // Seen entering within a proximity test or two (a tracker tests again once it has
  // moved 0.3), the trigger's message makes the light.
  int lit = -1;
  for (int frame = entered; frame < 290 && lit < 0; ++frame) {
    if (frames[frame].gateLights > 0) lit = frame;
  }
  ASSERT_GE(lit, entered);
  EXPECT_LE(lit, entered + 4);
  // The player walks on into the volume and out of it (to the right, and away back
  // south); the light, made once, stays one light.
  float farthest = 0.0f;
  for (int frame = lit; frame < 290; ++frame) farthest = std::max(farthest, frames[frame].fromGate);
  EXPECT_GT(farthest, kGateRadius);
  for (int frame = lit; frame < 290; ++frame) EXPECT_EQ(frames[frame].gateLights, 1) << "frame " << frame;
}

}  // namespace
}  // namespace demo_gate_trigger_test
