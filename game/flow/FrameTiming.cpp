/*
 * Stores the frame clock that the loop's code shares and derives seconds by scaling the
 * accumulated ticks with the screen's factor.
 */
#include "game/flow/FrameTiming.h"

#include "render/CScreen.h"

std::atomic<float> g_frameDel{1.0f};
float g_numTicks = 1.0f;
float g_GameTicks = 0.0f;
int32_t g_logicalFrameNum = 0;
int32_t g_LoopState = LOOP_STATE_NONE;

int32_t Gameloop_QueryState() { return g_LoopState; }
int32_t GetFrameCount() { return g_logicalFrameNum; }
float GetGameTime() { return g_GameTicks * CScreen::m_sTickPerSecondInv; }
