#pragma once
// Global slow motion, started by scripts: the time scale ramps from 1 down to a
// scalar, holds, and ramps back to 1. Durations are in ticks. Main thread only.

class BSObject;

extern float g_slowQorRampIn;      // default 10
extern float g_slowQorHold;        // default 450
extern float g_slowQorRampOut;     // default 10
extern float g_slowQorScalar;      // default 0.1
extern float g_slowQorCrntScalar;  // current time scale, 1.0 when idle
extern float g_slowQorTimer;       // ticks left, 0 when idle
extern BSObject* g_pSlowQorBSObject;

// Starts (or replaces) the slow motion; the script object that started a running
// one is told that it ended. rampIn and rampOut are clamped to 0..600, hold to
// 0..90,000, the scalar to 0.001..1.
void SlowQOR_Start(float rampIn, float hold, float rampOut, float scalar, BSObject* requester);
// Ends it at once (the requester is told).
void SlowQOR_Stop();
// One simulated frame: steps the timer by the unscaled dt and scales dt.
void SlowQOR_Update(float& dt);
