// A frame of the demo level as a four-player split-screen match in its capture-the-flag
// variation (`kestrel --players 4`, the map variation the rotation names): the mode
// with the most placed pieces at work every frame (the mode object, both sides' flags,
// both bases' triggers, the flag spawns and the sides' respawn points). The game is
// started on the demo disc the build makes with four local players, each in his
// quarter of the screen, the level begun and run until the rooms around the players
// have streamed in; the players stand at their starts. The software GPU draws with 8
// pixel threads. An iteration is one frame as the frame loop runs it (the update of
// the four players, the mode, the world and the soldiers, the four views drawn, the
// wait for the screen):
//   frame_ms      host time of the frame
//   frame_budget  the same as a share of one video retrace at 59.94 Hz (16.68 ms)

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/support/BenchMain.h"
#include "core/GameTicks.h"
#include "core/Vesk.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "game/flow/GameMain.h"
#include "game/flow/StartUp.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/host/HostOptions.h"
#include "scene/CScene.h"
#include "script/ObjectiveCTF.h"
#include "ui/CStaticScreen.h"

namespace {

constexpr double kRetraceMs = 1000.0 / kTicksPerSecond;
constexpr int kPlayers = 4;
constexpr int kGpuThreads = 8;
// The map variation of a mode is its objective type.
constexpr uint8_t kCaptureTheFlagVariation = static_cast<uint8_t>(ObjectiveCTF::kObjectiveType);
// Frames run before measuring: the rooms round the players stream in.
constexpr int kSettleFrames = 120;

kestrel::gx::GpuPipeline& Gpu() {
  static kestrel::gx::EmbeddedFrameBuffer buffer;
  static kestrel::gx::GpuPipeline pipeline(buffer, kGpuThreads);
  return pipeline;
}

// The game started with four local players on the demo disc and the level begun in
// the variation and settled, once; the error, if any.
const std::string& BeginMatch() {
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
    SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
    core.checkpoint.checkpointFlags =
        static_cast<uint8_t>((core.checkpoint.checkpointFlags & 0x0F) | kCaptureTheFlagVariation << 4);
    Gameloop_BeginLevel();
    if (g_GameSettings.GetLocalPlayerCount() != kPlayers || CScene::g_scene.GetNumCameras() != kPlayers) {
      return std::string("the level did not start four players with a view each");
    }
    if (g_GameSettings.GetMPLevelObjectiveType() != ObjectiveCTF::kObjectiveType) {
      return std::string("the level did not start its capture the flag");
    }
    for (int frame = 0; frame < kSettleFrames; ++frame) Gameloop_Update(&g_StaticScreen);
    return std::string();
  }();
  return error;
}

void BM_FourPlayerCaptureTheFlagFrame(benchmark::State& state) {
  if (!BeginMatch().empty()) {
    state.SkipWithError(BeginMatch().c_str());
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
BENCHMARK(BM_FourPlayerCaptureTheFlagFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
