#pragma once
// The multiplayer match clock: counts the time limit down in ticks, has the announcer
// call out 60, 30, 10 and 5 seconds left, and ends the round when it runs out.
// Main thread.

extern float g_mpTimeLimit;  // ticks left; 0: no limit; -1 once the round ended

// One simulated frame of dt ticks (only while g_mpTimeLimit > 0).
void UpdateMultiplayerClock(float dt);
// Starts a match of `minutes` (0: no limit) and resets the announcements.
void StartMultiplayerClock(int minutes);
