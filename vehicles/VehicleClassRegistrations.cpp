/*
 * Brings the vehicle classes up and down through one ordered table of steps, run by
 * ObjectClassRegistrations. A single flag makes repeated StartUp or Shutdown calls do nothing.
 */
#include "vehicles/VehicleClassRegistrations.h"

#include <array>

#include "vehicles/VehicleDataHandler.h"
#include "vehicles/VehicleFactory.h"

namespace VehicleClassRegistrations {
namespace {

bool s_startedUp = false;

// A null second function marks a step with nothing to undo, as with the field ids.
constexpr std::array<Step, 4> kSteps = {{
    {"vehicle pools", VehicleFactory::ConstructPools, VehicleFactory::DestroyPools},
    {"vehicle trigger properties", VehicleFactory::RegisterPropertyCallbacks,
     VehicleFactory::UnregisterPropertyCallbacks},
    {"ResourceManager::VehicleDataHandler field ids", ResourceManager::VehicleDataHandler::InitFieldIds, nullptr},
    {"vehicle script-object classes", VehicleFactory::RegisterScriptClasses, VehicleFactory::UnregisterScriptClasses},
}};

}  // namespace

std::span<const Step> Steps() { return kSteps; }

void StartUp() {
  if (s_startedUp) return;
  // The object classes start first, so the vehicle steps can build on them; Shutdown here undoes
  // only the vehicle steps.
  ObjectClassRegistrations::StartUp();
  s_startedUp = true;
  ObjectClassRegistrations::ConstructSteps(kSteps, "VehicleClassRegistrations");
}

void Shutdown() {
  if (!s_startedUp) return;
  s_startedUp = false;
  ObjectClassRegistrations::DestroySteps(kSteps);
}

bool HasStartedUp() { return s_startedUp; }

}  // namespace VehicleClassRegistrations
