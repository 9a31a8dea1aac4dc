// A frame of the demo level as a two-player split-screen match (`kestrel --players 2`):
// the game started on the demo disc the build makes with two local players, each in
// his half of the screen and each seeing the other's third-person body, the level
// begun and run until the rooms around the players have streamed in. The players
// stand at their starts facing each other. An iteration is one frame:
//   BM_SplitScreenFrame  the whole frame as the frame loop runs it (the update of
//                        both players, the world and the soldiers, both views drawn,
//                        the wait for the screen), with one GPU pixel thread:
//     frame_ms   host time of the frame
//   BM_SplitScreenDraw   the frame's draw alone (Gameloop_Draw: both views, the bar
//                        between them, the overlays) and the wait for the screen:
//     cpu_ms     the main thread's processor time in the draw
//     gpu_ms     the software GPU's time drawing it (one pixel thread)
//     primitives primitive packets the GPU drew
// The *_budget counters give the figures as a share of the console's frame of two
// video retraces (33.4 ms).

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <string>

#include "bench/support/BenchMain.h"
#include "core/GameTicks.h"
#include "core/Vesk.h"
#include "game/CGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/host/HostOptions.h"
#include "scene/CScene.h"
#include "tools/gfxview/LevelView.h"

namespace {

constexpr double kConsoleFrameMs = 2.0 * 1000.0 / kTicksPerSecond;
constexpr int kPlayers = 2;
// Frames run before measuring: the rooms round both players stream in.
constexpr int kSettleFrames = 120;

kestrel::gx::GpuPipeline& Gpu() {
  static kestrel::gx::EmbeddedFrameBuffer buffer;
  static kestrel::gx::GpuPipeline pipeline(buffer, 1);
  return pipeline;
}

// The game started with two local players on the demo disc and its level begun and
// settled, once; the error, if any.
const std::string& BeginMatch() {
  static const std::string error = [] {
    DVDSetDiscFolderForTest(KESTREL_DEMO_DISC);
    kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
    options.players = kPlayers;
    kestrel::host::SetHostOptions(options);
    kestrel::gx::SetCommandSink(&Gpu());
    std::string message;
    const bool begun = gfxview::BeginLevel(&message);
    kestrel::bench::g_endProgram = VESK_restore;  // the exit chain, as the program's end runs it
    if (!begun) return message;
    if (g_GameSettings.GetLocalPlayerCount() != kPlayers || CScene::g_scene.GetNumCameras() != kPlayers) {
      return std::string("the level did not start two players with a view each");
    }
    for (int frame = 0; frame < kSettleFrames; ++frame) gfxview::RunLevelFrame();
    return std::string();
  }();
  return error;
}

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_SplitScreenFrame(benchmark::State& state) {
  if (!BeginMatch().empty()) {
    state.SkipWithError(BeginMatch().c_str());
    return;
  }
  double frameMs = 0.0;
  for (auto _ : state) {
    kestrel::gx::CommandProcessorWaitIdle();
    const auto start = std::chrono::steady_clock::now();
    gfxview::RunLevelFrame();
    kestrel::gx::CommandProcessorWaitIdle();
    frameMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = frameMs / frames;
  state.counters["frame_budget"] = frameMs / frames / kConsoleFrameMs;
}
BENCHMARK(BM_SplitScreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SplitScreenDraw(benchmark::State& state) {
  if (!BeginMatch().empty()) {
    state.SkipWithError(BeginMatch().c_str());
    return;
  }
  kestrel::gx::GpuPipeline& pipeline = Gpu();
  double cpuMs = 0.0, gpuMs = 0.0, primitives = 0.0;
  for (auto _ : state) {
    kestrel::gx::CommandProcessorWaitIdle();
    pipeline.ResetTimes();
    const double cpuStart = ThreadCpuMs();
    Gameloop_Draw(1.0f);
    cpuMs += ThreadCpuMs() - cpuStart;
    WaitScreen();
    kestrel::gx::CommandProcessorWaitIdle();
    const kestrel::gx::GpuPipeline::StageTimes& times = pipeline.Times();
    gpuMs += static_cast<double>(times.settingsNs + times.verticesNs + times.drawNs) / 1e6;
    primitives += static_cast<double>(times.primitives);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = cpuMs / frames;
  state.counters["gpu_ms"] = gpuMs / frames;
  state.counters["primitives"] = primitives / frames;
  state.counters["cpu_budget"] = cpuMs / frames / kConsoleFrameMs;
  state.counters["gpu_budget"] = gpuMs / frames / kConsoleFrameMs;
}
BENCHMARK(BM_SplitScreenDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
