#pragma once
// The player module's start-up: one step, run once before the first level, that
// stores the tuning record's built-in defaults and registers the creation callback of
// property class "PlayerTuning" with the trigger system, lets the statistics code
// read and feed each local player's rally mode and lets a medal's bonus reach the
// first local player's health and sprint regeneration, and gives vehicles the
// driver's controller. What it builds lives until
// the program's exit chain destroys it. Main thread only.

#include <vector>

#include "platform/wpad/RemoteInput.h"

namespace PlayerRegistrations {

// Runs the steps; later calls do nothing until Shutdown.
void StartUp();
// Undoes them, last first; nothing unless started up.
void Shutdown();
bool HasStartedUp();

// What each input the driver's controller reads does in a vehicle, with the part of
// the remote that gives it in play (the program's help lists them); needs no start-up.
std::vector<kestrel::wpad::RemoteInputMeaning> DrivingInputs();

}  // namespace PlayerRegistrations
