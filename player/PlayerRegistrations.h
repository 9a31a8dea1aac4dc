#pragma once
// The player module's start-up: one step, run once before the first level, that
// stores the tuning record's built-in defaults and registers the creation callback of
// property class "PlayerTuning" with the trigger system, lets the statistics code
// read and feed each local player's rally mode and lets a medal's bonus reach the
// first local player's health and sprint regeneration, and gives vehicles the
// driver's controller. What it builds lives until
// the program's exit chain destroys it. Main thread only.

namespace PlayerRegistrations {

// Runs the steps; later calls do nothing until Shutdown.
void StartUp();
// Undoes them, last first; nothing unless started up.
void Shutdown();
bool HasStartedUp();

}  // namespace PlayerRegistrations
