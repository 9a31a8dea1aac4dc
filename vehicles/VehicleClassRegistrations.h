#pragma once
// The vehicle classes' start-up: one step, run once before the first level right after
// the object classes' (objects/ObjectClassRegistrations.h), that builds the vehicle
// pools (empty), registers the placed vehicle properties' callbacks, the vehicle
// record's field ids and the vehicle script-object classes, in that order. What it
// builds lives until the program's exit chain destroys it, in the reverse order.
//
// The game's main runs it after the object classes' step; the vehicle pools' getters
// run it (once) before handing a pool out. Main thread only.

#include <span>

#include "objects/ObjectClassRegistrations.h"

namespace VehicleClassRegistrations {

using Step = ObjectClassRegistrations::Step;

// The steps, in the order they run.
std::span<const Step> Steps();

// Runs the object classes' step if it has not run, then every step of the vehicles;
// later calls do nothing until Shutdown.
void StartUp();
// Destroys what the steps built, last step first; nothing unless started up.
void Shutdown();
bool HasStartedUp();

}  // namespace VehicleClassRegistrations
