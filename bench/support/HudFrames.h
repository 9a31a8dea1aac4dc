#pragma once
// What the HUD benchmarks share: the game started on the demo disc with a number of
// local players and its first level begun and settled as the game loop runs it, and
// one frame of the heads-up displays alone as the loop runs them, each view with its
// timed messages showing: every player's display updated through the player's HUD
// step, then drawn in its view's 2D pass (the multiplayer global display too when the
// screen is split), and the frame handed to the software GPU. Header only: each benchmark program that includes it links the
// game's libraries. Main thread.

#include <benchmark/benchmark.h>
#include <time.h>

#include <string>

#include "bench/support/BenchMain.h"
#include "core/Vesk.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "game/flow/GameMain.h"
#include "game/flow/SplitScreenLayouts.h"
#include "game/flow/StartUp.h"
#include "game/flow/Views.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/host/HostOptions.h"
#include "player/interfaces/PlayerSteps.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "ui/CStaticScreen.h"
#include "ui/hud/HeadsUpDisplays.h"

namespace kestrel::bench {

inline constexpr int kHudSettleFrames = 120;

// The software GPU with one pixel thread, or with eight.
inline gx::GpuPipeline& HudGpu(int threads) {
  static gx::EmbeddedFrameBuffer oneBuffer, eightBuffer;
  static gx::GpuPipeline one(oneBuffer, 1);
  static gx::GpuPipeline eight(eightBuffer, 8);
  return threads <= 1 ? one : eight;
}

// The game started once with `players` local players, its first level begun in the
// map variation (a multiplayer level's mode; -1 keeps the disc's) and settled; the
// error, if any.
inline const std::string& BeginHudLevel(int players, int variation) {
  static const std::string error = [players, variation] {
    DVDSetDiscFolderForTest(KESTREL_DEMO_DISC);
    host::HostOptions options = host::GetHostOptions();
    options.players = players;
    options.noReminders = true;
    host::SetHostOptions(options);
    gx::SetCommandSink(&HudGpu(1));
    GameMain_Prepare();
    g_endProgram = VESK_restore;  // the exit chain, as the program's end runs it
    if (!DVDIsDiscPresent()) return std::string("no disc found in ") + DVDGetDiscFolder();
    GameStartUp();
    if (variation >= 0) {
      SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
      core.checkpoint.checkpointFlags = static_cast<uint8_t>((core.checkpoint.checkpointFlags & 0x0F) | variation << 4);
    }
    Gameloop_BeginLevel();
    if (CScene::g_scene.GetNumAvatars() < players) return std::string("the level did not start its players");
    for (int frame = 0; frame < kHudSettleFrames; ++frame) Gameloop_Update(&g_StaticScreen);
    return std::string();
  }();
  return error;
}

inline double HudThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The camera of local player `index`'s view; null without one.
inline CCamera* HudCameraOf(int index) {
  IAvatarContext* avatar = SceneNodeCast<IAvatarContext>(CScene::g_scene.GetAvatar(index));
  return avatar != nullptr ? avatar->GetCamera() : nullptr;
}

// A timed message lives 239.76 frames; one more in every view each this many frames
// keeps about four on screen in each, as in a busy match. Outside the measured time.
inline constexpr int kHudMessageEvery = 60;
inline void AddHudMessages(int frame) {
  if (frame % kHudMessageEvery != 0 || player::g_steps.showMessage == nullptr) return;
  for (int index = 0; index < g_GameSettings.GetLocalPlayerCount(); ++index) {
    CCamera* camera = HudCameraOf(index);
    if (camera != nullptr) player::g_steps.showMessage(*camera, frame / kHudMessageEvery % 4, "Gamer 1 shot Gamer 2", 0);
  }
}

// One frame of every display, updated and drawn as the game loop runs them; the main
// thread's processor time it took, in milliseconds. The GPU draws it afterwards.
inline double HudFrameCpuMs() {
  const int players = g_GameSettings.GetLocalPlayerCount();
  const bool split = g_GameSettings.IsMultiplayer();
  const double start = HudThreadCpuMs();
  for (int index = 0; index < players; ++index) {
    if (CCamera* camera = HudCameraOf(index)) player::g_steps.updateHud(*camera, 1.0f);
  }
  if (split) {
    if (players > 1) HeadsUpDisplays::UpdateMPGlobal(1.0f);
    for (int index = 0; index < players; ++index) {
      CCamera* camera = HudCameraOf(index);
      if (camera != nullptr) HeadsUpDisplays::DrawView(*camera, g_mpViewports[SplitScreenLayoutOfPlayer(index, players)], 1.0f);
    }
    if (players > 1) HeadsUpDisplays::DrawMPGlobal(1.0f);
  } else {
    HeadsUpDisplays::Draw(1.0f);
  }
  return HudThreadCpuMs() - start;
}

// The GPU's time, in milliseconds, drawing what was handed to it since its times were
// reset, once the screen's wait has flushed it; its primitive packets in `primitives`.
inline double HudGpuMs(gx::GpuPipeline& pipeline, double& primitives) {
  WaitScreen();
  gx::CommandProcessorWaitIdle();
  const gx::GpuPipeline::StageTimes& times = pipeline.Times();
  primitives = static_cast<double>(times.primitives);
  return static_cast<double>(times.settingsNs + times.verticesNs + times.drawNs) / 1e6;
}

// The benchmark's iterations, each one frame of the displays of the game begun with
// `players` in `variation`, on the GPU with the state's argument's pixel threads:
// cpu_ms, gpu_ms and primitives a frame.
inline void MeasureHudFrames(benchmark::State& state, int players, int variation) {
  const std::string& error = BeginHudLevel(players, variation);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  gx::GpuPipeline& pipeline = HudGpu(static_cast<int>(state.range(0)));
  gx::CommandProcessorWaitIdle();
  gx::SetCommandSink(&pipeline);
  double cpuMs = 0.0, gpuMs = 0.0, primitives = 0.0;
  int frame = 0;
  for (auto _ : state) {
    AddHudMessages(frame++);
    gx::CommandProcessorWaitIdle();
    pipeline.ResetTimes();
    cpuMs += HudFrameCpuMs();
    double drawn = 0.0;
    gpuMs += HudGpuMs(pipeline, drawn);
    primitives += drawn;
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = cpuMs / frames;
  state.counters["gpu_ms"] = gpuMs / frames;
  state.counters["primitives"] = primitives / frames;
}

}  // namespace kestrel::bench
