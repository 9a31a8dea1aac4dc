#pragma once
// One frame of a level: the update (simulation only while the game is not paused),
// the draw (always), and the wait for the screen that ends it. Main thread.

#include <cstdint>

class CStaticScreen;

extern bool g_bGameLoopDrawNeedsWait;
// While set, WaitScreen also draws the loading text and services the HOME menu.
extern bool g_DrawLoadingBeforeWaitScreenRVL;
// Multiplayer end of match.
extern bool g_bMPEndLevel;
extern float g_MPShowScoreTimer;
extern bool g_bBeginMPEndGameFadeOut;
// Idle timer that starts the front end's demo.
extern float g_countTickPlayDemoMovie;
extern float g_autoPlayDemoMovie;

// Ends the run through the exit chain before the frame when --frames N frames have
// run (none for N = 0).
void Gameloop_Update(CStaticScreen* screen);
// Counts one frame towards --frames and ends the run when the limit is reached: each
// frame of the loop, and each pass of a disc-change wait (core's countWaitFrame).
void CountFrameTowardsLimit();
// Frames counted towards --frames so far: the number of the frame being played, from
// 0.
int64_t FramesTowardsLimit();
// The frame the remotes are sampled in: the frame being played, or before the first
// frame of play the start-up frame of the frames presented so far (wpad's
// StartUpFrame), so that input given during the start-up keeps its frame.
int64_t InputFrame();
void Gameloop_Draw(float dt);
// Ends a frame: flips, waits for the screen and measures the frame time.
void WaitScreen();
// The next frame delta is 1.0: loading time never reaches the simulation.
void ClearTimer();
void PlayDemoMovie_Reset();
