// A whole frame of the demo level (level 2_1 of the demo disc the build makes) drawn
// by the game from three places, as gfxview's level mode draws it: the game started
// on the disc, the level loaded, the player stood at the place and frames run until
// the world has streamed the rooms around it. Then each iteration is one frame's
// draw and the wait for the screen that ends it, split three ways against the
// console's frame of two video retraces (33.4 ms):
//   cpu_ms     the main thread's processor time in the game's draw (Gameloop_Draw:
//              the scene draw with compartment culling, lights and fades, the render
//              methods, the overlays), the time the game takes to hand the GPU its
//              commands; waits for the GPU are not counted
//   gpu_ms     the software GPU's time drawing those commands (GpuPipeline's stage
//              times: settings, vertices, rasterising through the pixel engine; FIFO
//              decoding and the display copy are left out); counted with one pixel
//              thread, since pixel workers' time is not counted
//   frame_ms   host time of the whole frame, draw to screen, with the GPU's pixel
//              threads of the run (1, or --gpu-threads' default)
//   primitives primitive packets the GPU drew in the frame
// The *_budget counters give cpu_ms and gpu_ms as a share of the console's frame.
//
// The threaded rows give `speedup`, the frame rate over the one-thread row's at the same
// place. BM_DemoLevelFrameLoaded measures the same with the process's other cores kept
// busy by spinning threads.
//
// A frame with the player firing every frame: see BM_DemoLevelFiringFrame.
//
// Beside the frame, the level's physics step alone: the level's world as the game
// leaves it after settling at the level's start (the compartments' meshes, the props,
// the characters' proxies and hit spheres), stepped by one tick (1/59.94 s) an
// iteration, as the scene's update steps it.

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <iterator>
#include <memory>
#include <string>

#include "bench/support/BenchMain.h"
#include "bench/support/GpuBench.h"
#include "core/GameTicks.h"
#include "core/Vesk.h"
#include "game/flow/FrameLoop.h"
#include "objects/CWeapon.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/host/HostOptions.h"
#include "platform/physics/Physics.h"
#include "player/interfaces/ILocalPlayer.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "tools/gfxview/LevelView.h"
#include "vehicles/IControlled.h"
#include "world/CWorldObject.h"
#include "world/HavokBase.h"

namespace {

// Two video retraces a frame.
constexpr double kConsoleFrameMs = 2.0 * 1000.0 / kTicksPerSecond;
// Frames the held rooms must stay the same before the world counts as streamed.
constexpr int kSteadyFrames = 10;
constexpr int kMostSettleFrames = 600;

struct Place {
  const char* name;
  gfxview::CameraStop stop;
};
// The three places whose frames the program's tests compare with pictures: the
// level's start looking north at the crates across the rooms, the north-east corner
// looking into it, and the big crate seen from the next room.
const Place kPlaces[] = {
    {"start_looking_north", {0.0f, -20.0f, 0.0f, 0.0f, 0.0f}},
    {"north_east_corner", {115.0f, 35.0f, 0.0f, 45.0f, 0.0f}},
    {"big_crate", {-14.0f, 18.0f, 0.0f, 330.0f, 0.0f}},
};

struct Gpu {
  kestrel::gx::EmbeddedFrameBuffer buffer;
  std::unique_ptr<kestrel::gx::GpuPipeline> pipeline;
};
Gpu& TheGpu() {
  static Gpu gpu;
  return gpu;
}

// Draws through a pipeline of `threads` pixel threads from here on.
kestrel::gx::GpuPipeline& UseGpu(uint32_t threads) {
  Gpu& gpu = TheGpu();
  kestrel::gx::CommandProcessorWaitIdle();
  if (gpu.pipeline == nullptr || gpu.pipeline->Threads() != threads) {
    kestrel::gx::SetCommandSink(nullptr);
    gpu.pipeline = std::make_unique<kestrel::gx::GpuPipeline>(gpu.buffer, threads);
  }
  kestrel::gx::SetCommandSink(gpu.pipeline.get());
  return *gpu.pipeline;
}

// The game started on the demo disc and its level begun, once; the error, if any.
const std::string& BeginDemoLevel() {
  static const std::string error = [] {
    DVDSetDiscFolderForTest(KESTREL_DEMO_DISC);
    UseGpu(1);
    std::string message;
    const bool begun = gfxview::BeginLevel(&message);
    kestrel::bench::g_endProgram = VESK_restore;  // the exit chain, as the program's end runs it
    return begun ? std::string() : message;
  }();
  return error;
}

// Stands the player at the place and runs frames until the rooms the world holds
// have stayed the same for a while.
void SettleAt(const gfxview::CameraStop& stop) {
  gfxview::PlaceView(stop);
  size_t held = static_cast<size_t>(-1);
  for (int frame = 0, steady = 0; frame < kMostSettleFrames && steady < kSteadyFrames; ++frame) {
    gfxview::RunLevelFrame();
    const size_t now = g_pWorld != nullptr ? g_pWorld->GetDetailCompartments().size() : 0;
    steady = now == held ? steady + 1 : 0;
    held = now;
  }
}

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One-thread frame times of this run, per place, for the speed-ups of the threaded rows.
double g_oneThreadFrameMs[std::size(kPlaces)] = {};
double g_oneThreadLoadedFrameMs[std::size(kPlaces)] = {};

// The frames of BM_DemoLevelFrame and BM_DemoLevelFrameLoaded at the argument's place,
// with one pixel thread or the default count; `oneThreadMs` keeps the one-thread frame
// time per place and gives the threaded row its speed-up.
void MeasureFrames(benchmark::State& state, double* oneThreadMs) {
  const size_t placeIndex = static_cast<size_t>(state.range(0));
  const Place& place = kPlaces[placeIndex];
  const uint32_t threads =
      state.range(1) == 1 ? 1u : kestrel::host::GpuThreadCount(kestrel::host::GetHostOptions());
  state.SetLabel(place.name);
  if (!BeginDemoLevel().empty()) {
    state.SkipWithError(BeginDemoLevel().c_str());
    return;
  }
  kestrel::gx::GpuPipeline& pipeline = UseGpu(threads);
  SettleAt(place.stop);
  double cpuMs = 0.0, frameMs = 0.0, gpuMs = 0.0, primitives = 0.0;
  for (auto _ : state) {
    kestrel::gx::CommandProcessorWaitIdle();
    pipeline.ResetTimes();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuMs();
    Gameloop_Draw(1.0f);
    cpuMs += ThreadCpuMs() - cpuStart;
    WaitScreen();
    kestrel::gx::CommandProcessorWaitIdle();
    frameMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const kestrel::gx::GpuPipeline::StageTimes& times = pipeline.Times();
    gpuMs += static_cast<double>(times.settingsNs + times.verticesNs + times.drawNs) / 1e6;
    primitives += static_cast<double>(times.primitives);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["threads"] = threads;
  state.counters["cpu_ms"] = cpuMs / frames;
  state.counters["frame_ms"] = frameMs / frames;
  state.counters["primitives"] = primitives / frames;
  state.counters["cpu_budget"] = cpuMs / frames / kConsoleFrameMs;
  if (state.range(1) == 1) {
    state.counters["gpu_ms"] = gpuMs / frames;
    state.counters["gpu_budget"] = gpuMs / frames / kConsoleFrameMs;
    oneThreadMs[placeIndex] = frameMs / frames;
  } else if (oneThreadMs[placeIndex] > 0.0 && frameMs > 0.0) {
    // Frame rate with the pixel threads over the frame rate with one.
    state.counters["speedup"] = oneThreadMs[placeIndex] / (frameMs / frames);
  }
}

void BM_DemoLevelFrame(benchmark::State& state) { MeasureFrames(state, g_oneThreadFrameMs); }
// Arguments: the place, then 1 for one pixel thread (the split) or 0 for the default.
BENCHMARK(BM_DemoLevelFrame)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->ArgNames({"place", "one_thread"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// BM_DemoLevelFrame on a machine whose other cores are busy: a spinning thread for every
// CPU of the process but one, as other programs would keep them, while the frames run.
// Its speed-up is what the pixel threads still give when they must share the cores.
void BM_DemoLevelFrameLoaded(benchmark::State& state) {
  const uint32_t cpus = kestrel::bench::ProcessCpuCount();
  kestrel::bench::BusyThreads busy(cpus > 1 ? cpus - 1 : 0);
  state.counters["busy_threads"] = cpus > 1 ? cpus - 1 : 0;
  MeasureFrames(state, g_oneThreadLoadedFrameMs);
}
BENCHMARK(BM_DemoLevelFrameLoaded)
    ->ArgsProduct({{0}, {1, 0}})
    ->ArgNames({"place", "one_thread"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DemoLevelPhysicsStep(benchmark::State& state) {
  if (!BeginDemoLevel().empty()) {
    state.SkipWithError(BeginDemoLevel().c_str());
    return;
  }
  UseGpu(1);
  SettleAt(kPlaces[0].stop);
  if (Physics::g_phkWorld == 0) {
    state.SkipWithError("the demo level made no physics world");
    return;
  }
  for (auto _ : state) kestrel::physics::StepDeltaTime(Physics::g_phkWorld, kSecondsPerTick);
}
BENCHMARK(BM_DemoLevelPhysicsStep)->Unit(benchmark::kMicrosecond);

// The local player's whole per-frame update (its begin and post updates, the
// character proxy's move through the level's world included) on the demo level, one
// frame of two ticks an iteration: the player walks a circle near the level's start,
// the stick held forward and half turned. Its controller is set aside, so that the
// input stays as written, and its physics, which the level view froze, runs.
void BM_DemoLevelPlayerUpdate(benchmark::State& state) {
  if (!BeginDemoLevel().empty()) {
    state.SkipWithError(BeginDemoLevel().c_str());
    return;
  }
  UseGpu(1);
  SettleAt(kPlaces[0].stop);
  auto* player = SceneNodeCast<ILocalPlayer>(CScene::g_scene.GetAvatar(0));
  if (player == nullptr) {
    state.SkipWithError("the demo level has no player");
    return;
  }
  struct SetAside : IControlled {
  } controllers;
  controllers.InheritControllers(player->GetControlled());
  player->SetPhysicsFrozen(false);  // the level view froze it in place
  for (auto _ : state) {
    player->SetMovementInput(1.0f, 0.0f, 0.0f);
    player->SetLookInput(0.0f, 0.5f);
    player->GetAvatarNode()->BeginUpdate(2.0f);
    player->GetAvatarNode()->PostUpdate(2.0f);
  }
  player->GetControlled().InheritControllers(controllers);
}
BENCHMARK(BM_DemoLevelPlayerUpdate)->Unit(benchmark::kMicrosecond);

// A whole frame of the demo level (the frame loop's update, draw and wait for the
// screen) with the player firing its rifle every frame, one frame an iteration: before
// each frame the rifle's fire timer is run out and its clip refilled, and the player
// shoots (the weapon script fires the shot, the rifle's bullet flies through the world
// and strikes the level). The view stands at the level's start looking north.
//   frame_ms   host time of the whole frame
//   shots      shots the rifle fired an iteration (1 when every frame fires)
void BM_DemoLevelFiringFrame(benchmark::State& state) {
  if (!BeginDemoLevel().empty()) {
    state.SkipWithError(BeginDemoLevel().c_str());
    return;
  }
  UseGpu(1);
  SettleAt(kPlaces[0].stop);
  auto* player = SceneNodeCast<ILocalPlayer>(CScene::g_scene.GetAvatar(0));
  CWeapon* rifle = player != nullptr ? player->GetAvatarContext().GetCurrentWeapon() : nullptr;
  if (rifle == nullptr) {
    state.SkipWithError("the demo level's player holds no weapon");
    return;
  }
  double frameMs = 0.0;
  int shots = 0;
  for (auto _ : state) {
    rifle->SetFireTimer(0.0f);
    rifle->SetAmmo(5, 35);
    const auto start = std::chrono::steady_clock::now();
    player->ShootWeapon();
    gfxview::RunLevelFrame();
    frameMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    shots += rifle->GetClip() < 5 ? 1 : 0;
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = frameMs / frames;
  state.counters["shots"] = shots / frames;
}
BENCHMARK(BM_DemoLevelFiringFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
