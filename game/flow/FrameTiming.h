#pragma once
// The frame loop's clock. Time counts ticks of one video retrace (1/59.94 s).
// g_frameDel is written by the main thread at the end of every frame and read by
// the loading bar on the "Background" worker, hence atomic; the rest is main
// thread only.

#include <atomic>
#include <cstdint>

// Ticks that passed during the last frame: retraces waited times the screen's tick
// value.
extern std::atomic<float> g_frameDel;
// The frame delta as the current update started.
extern float g_numTicks;
// Unscaled frame deltas of the frames whose simulation ran since the level
// (re)started.
extern float g_GameTicks;
// Frames updated since the level (re)started.
extern int32_t g_logicalFrameNum;

// What the loop is doing, as Gameloop_QueryState reports it.
enum ELoopState : int32_t {
  LOOP_STATE_NONE = 0,
  LOOP_STATE_RESTARTING = 1,
  LOOP_STATE_UPDATING = 2,
  LOOP_STATE_WAITED = 3,
  LOOP_STATE_SHUTTING_DOWN = 5,
};
extern int32_t g_LoopState;

int32_t Gameloop_QueryState();
int32_t GetFrameCount();
// Game time in seconds.
float GetGameTime();
