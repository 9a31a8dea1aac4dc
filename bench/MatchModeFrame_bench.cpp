// A frame of the demo level as a four-player split-screen match (`kestrel --players 4`)
// in each of its multiplayer modes: the map variation the rotation would name, the
// level begun in it and run until the rooms around the players have streamed in. The
// players stand at their starts, each in his quarter of the screen; the software GPU
// draws with 8 pixel threads. The modes are measured one after the other, each level
// ended as a requested level change ends it before the next begins. An iteration is
// one frame as the frame loop runs it (the update of the four players, the mode's
// placed pieces, the world and the soldiers, the four views drawn, the wait for the
// screen):
//   frame_ms      host time of the frame
//   frame_budget  the same as a share of one video retrace at 59.94 Hz (16.68 ms)
// The argument is the map variation, which is the mode's objective type.
//   BM_FourPlayerWeaponScripts  the weapon scripts of the four players' guns alone, in
//                               the deathmatch: per iteration each player's state
//                               machine gets a frame's requests (a pull of the trigger
//                               or none, a change of movement) and hands them to his
//                               gun's script, and the script timers advance one tick
//                               (time per iteration: a frame's worth for all four).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench/support/BenchMain.h"
#include "core/GameTicks.h"
#include "core/Vesk.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "game/flow/GameMain.h"
#include "game/flow/StartUp.h"
#include "game/Timer.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/host/HostOptions.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"
#include "ui/CStaticScreen.h"

namespace {

constexpr double kRetraceMs = 1000.0 / kTicksPerSecond;
constexpr int kPlayers = 4;
constexpr int kGpuThreads = 8;
constexpr int kNoVariation = -1;
// Frames run before measuring: the rooms round the players stream in.
constexpr int kSettleFrames = 120;

kestrel::gx::GpuPipeline& Gpu() {
  static kestrel::gx::EmbeddedFrameBuffer buffer;
  static kestrel::gx::GpuPipeline pipeline(buffer, kGpuThreads);
  return pipeline;
}

// The game started once with four local players on the demo disc; the error, if any.
const std::string& StartGame() {
  static const std::string error = [] {
    DVDSetDiscFolderForTest(KESTREL_DEMO_DISC);
    kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
    options.players = kPlayers;
    options.noReminders = true;
    kestrel::host::SetHostOptions(options);
    kestrel::gx::SetCommandSink(&Gpu());
    GameMain_Prepare();
    kestrel::bench::g_endProgram = VESK_restore;  // the exit chain, as the program's end runs it
    if (!DVDIsDiscPresent()) return std::string("no disc found in ") + DVDGetDiscFolder();
    GameStartUp();
    return std::string();
  }();
  return error;
}

// The level begun in the variation and settled (the level of another variation is
// ended first); the error, if any.
std::string BeginVariation(int variation) {
  static int begun = kNoVariation;
  if (!StartGame().empty()) return StartGame();
  if (begun == variation) return std::string();
  if (begun != kNoVariation) {
    Game::s_Game.gameFlow.changeRequested = 1;
    Gameloop_PlayLevel();
    Gameloop_EndLevel();
    Game::s_Game.levelInfo.SelectLevel(0);  // the disc's first level again
  }
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  core.checkpoint.checkpointFlags = static_cast<uint8_t>((core.checkpoint.checkpointFlags & 0x0F) | variation << 4);
  Gameloop_BeginLevel();
  begun = variation;
  if (g_GameSettings.GetLocalPlayerCount() != kPlayers || CScene::g_scene.GetNumCameras() != kPlayers) {
    return "the level did not start four players with a view each";
  }
  if (g_GameSettings.GetMapVariation() != variation) return "the level did not start in its variation";
  for (int frame = 0; frame < kSettleFrames; ++frame) Gameloop_Update(&g_StaticScreen);
  return std::string();
}

void BM_FourPlayerModeFrame(benchmark::State& state) {
  const std::string error = BeginVariation(static_cast<int>(state.range(0)));
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  double frameMs = 0.0;
  for (auto _ : state) {
    kestrel::gx::CommandProcessorWaitIdle();
    const auto start = std::chrono::steady_clock::now();
    Gameloop_Update(&g_StaticScreen);
    kestrel::gx::CommandProcessorWaitIdle();
    frameMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = frameMs / frames;
  state.counters["frame_budget"] = frameMs / frames / kRetraceMs;
}
// Deathmatch, team deathmatch, face to face, the bomb site, artillery flag, stolen
// flag, catch me, capture the flag, hills, king of the hill, elimination, BES, the
// scavenger hunt, then the territories' and the command posts' variations.
BENCHMARK(BM_FourPlayerModeFrame)
    ->ArgName("variation")
    ->DenseRange(1, 15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A frame's requests of a player's gun, as his controller and update send them to his
// state machine, which hands them to the gun's weapon script: the trigger pulled or
// not pulled, and a change of movement.
constexpr int kEventFire = 4;
constexpr int kEventNotShot = 74;
constexpr int kEventMovementChange = 15;

void BM_FourPlayerWeaponScripts(benchmark::State& state) {
  constexpr int kDeathmatch = 1;
  const std::string error = BeginVariation(kDeathmatch);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (CScene::g_scene.GetNumAvatars() != kPlayers) {
    state.SkipWithError("the match has not four players");
    return;
  }
  int64_t frame = 0;
  for (auto _ : state) {
    const int fire = (frame & 1) == 0 ? kEventFire : kEventNotShot;
    for (int player = 0; player < kPlayers; ++player) {
      SceneNode* avatar = CScene::g_scene.GetAvatar(player);
      if (avatar == nullptr) continue;
      avatar->TriggerScriptEvent(fire, nullptr);
      avatar->TriggerScriptEvent(kEventMovementChange, nullptr);
    }
    ESM::Timer::UpdateTimers(1.0f);
    ++frame;
  }
}
BENCHMARK(BM_FourPlayerWeaponScripts)->Unit(benchmark::kMicrosecond);

}  // namespace
