// Level 2_1's rain as the program runs it: the player starts inside the start's weather
// trigger, which switches his outdoor weather to "Rain", a system that follows him and
// shows in his view only. He walks out of the trigger, the checkpoint is stored, the
// weather is switched off, and a restart from the checkpoint brings the rain back (the
// trigger is out of his reach then: the checkpoint's weather does it). The run is
// played twice and gives the same frames and the same picture of the rain.

#include <gtest/gtest.h>

#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "effects/CParticleSystem.h"
#include "effects/WeatherManager.h"
#include "game/CheckpointMgr.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"

namespace demo_rain_test {
namespace {

const uint32_t kRain = ZQ::CRC32::CalcString("Rain");
// Out of the start trigger's sphere (radius 2 at the origin), looking north along the
// yard.
const CVector3 kAway(0.0f, 5.0f, 0.0f);
constexpr float kYaw = 0.0f;

// What the weather looks like after a frame.
struct Seen {
  int mode = -1;             // player 0's weather mode; -1 without a manager
  uint32_t exteriorA = 0;    // its first exterior definition
  int activeRain = 0;        // rain systems emitting
  bool followsAvatar = false;  // the emitting one hangs under player 0's avatar
  int viewPlayer = -2;       // the view the emitting one is drawn in
  bool operator==(const Seen&) const = default;
};

Seen Look() {
  Seen seen;
  if (const WeatherManager* weather = WeatherManager::GetSingleton()) {
    seen.mode = weather->GetState(0).mode;
    seen.exteriorA = weather->GetState(0).idA[0];
  }
  for (CParticleSystem* system = CParticleSystem::GetFirst(); system != nullptr; system = system->GetNext()) {
    if (system->GetCrc() != kRain || !system->IsActive()) continue;
    ++seen.activeRain;
    seen.followsAvatar = system->GetParent() != nullptr && system->GetParent() == CScene::g_scene.GetAvatar(0);
    seen.viewPlayer = system->GetViewPlayer();
  }
  return seen;
}

struct Played {
  std::vector<Seen> steps;
  std::vector<uint8_t> picture;
};

void Frames(SceneNode& avatar, const CVector3& where, int count) {
  for (int frame = 0; frame < count; ++frame) {
    kestrel::test::PoseAvatar(avatar, where, kYaw);
    Gameloop_Update(&g_StaticScreen);
  }
}

Played Play() {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  Played run;
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  EXPECT_NE(avatar, nullptr);
  EXPECT_NE(checkpoints, nullptr);
  if (avatar != nullptr && checkpoints != nullptr) {
    Frames(*avatar, CVector3(0.0f, 0.0f, 0.0f), 3);
    run.steps.push_back(Look());  // 0: raining at the start
    Frames(*avatar, kAway, 10);
    checkpoints->StoreCheckpoint();
    EXPECT_TRUE(checkpoints->IsCheckpointValid());
    WeatherManager::GetSingleton()->SetExteriorWeather(0, 0, 0);
    Frames(*avatar, kAway, 3);
    run.steps.push_back(Look());  // 1: dry
    Game::s_Game.gameFlow.restartFromCheckpoint = 1;
    EXPECT_TRUE(Gameloop_RestartLevel());
    Game::s_Game.gameFlow.inPlay = 1;
    avatar = CScene::g_scene.GetAvatar(0);
    EXPECT_NE(avatar, nullptr);
    if (avatar != nullptr) {
      Frames(*avatar, kAway, 30);
      run.steps.push_back(Look());  // 2: raining again
      kestrel::gx::EmbeddedFrameBuffer frameBuffer;
      kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
      run.picture = kestrel::test::DrawnPicture(pipeline, *avatar, kAway, kYaw);
    }
  }
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(DemoRain, TheStartTriggersRainThatFollowsThePlayerAndACheckpointRestartBringsItBack) {
  const Played first = Play();
  ASSERT_EQ(first.steps.size(), 3u);
  const Seen raining{WeatherState::kExterior, kRain, 1, true, 0};
  EXPECT_EQ(first.steps[0], raining);
  const Seen dry{WeatherState::kNone, 0, 0, false, -2};
  EXPECT_EQ(first.steps[1], dry);
  EXPECT_EQ(first.steps[2], raining);
  ASSERT_FALSE(first.picture.empty());
  testsupport::ExpectPicture(first.picture, KESTREL_SOURCE_DIR "/tests/app/images/demo_rain.png");

  const Played second = Play();
  EXPECT_EQ(second.steps, first.steps);
  EXPECT_TRUE(second.picture == first.picture);
}

}  // namespace
}  // namespace demo_rain_test
