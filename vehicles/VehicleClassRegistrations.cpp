#include "vehicles/VehicleClassRegistrations.h"

#include <array>

#include "core/VOP.h"
#include "vehicles/VehicleDataHandler.h"
#include "vehicles/VehicleFactory.h"

namespace VehicleClassRegistrations {
namespace {

bool s_startedUp = false;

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
  ObjectClassRegistrations::StartUp();
  s_startedUp = true;
  const char* previousLabel = VOP_getallocid();
  VOP_setallocid("VehicleClassRegistrations");
  for (const Step& step : kSteps) step.construct();
  VOP_setallocid(previousLabel);
}

void Shutdown() {
  if (!s_startedUp) return;
  s_startedUp = false;
  for (auto step = kSteps.rbegin(); step != kSteps.rend(); ++step) {
    if (step->destroy != nullptr) step->destroy();
  }
}

bool HasStartedUp() { return s_startedUp; }

}  // namespace VehicleClassRegistrations
