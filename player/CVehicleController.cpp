#include "player/CVehicleController.h"

#include <algorithm>

#include "input/CInputManager.h"
#include "player/PlayerExtension.h"
#include "vehicles/CVehicle.h"
#include "vehicles/IControlled.h"
#include "vehicles/VehicleSteps.h"

namespace {

constexpr uint8_t kPort = 0;

float Value(uint16_t event) {
  return static_cast<float>(g_inputMgr.GetValue(kPort, event, 0, 0)) * PlayerExtension::CNTRL_NORMALIZER;
}

IControlContext* MakeVehicleController() { return new CVehicleController; }

}  // namespace

void CVehicleController::PreUpdate(IControlled* controlled, float) {
  CVehicle* vehicle = controlled != nullptr ? controlled->AsVehicle() : nullptr;
  if (vehicle == nullptr) return;
  const float steer = Value(kEventSteer);
  const float aimX = std::clamp(Value(kEventAimX) * kAimGain, -1.0f, 1.0f);
  const float aimY = std::clamp(Value(kEventAimY) * kAimGain, -1.0f, 1.0f);
  // The pedals are unsigned bytes (0..255): a held one reads about 2 before the clamp.
  const float pedal = std::clamp(Value(kEventForward) - Value(kEventBack), -1.0f, 1.0f);
  const bool fire = g_inputMgr.GetValue(kPort, kEventFire, 0, 0) != 0;
  const bool secondFire = g_inputMgr.GetValue(kPort, kEventSecondFire, 0, 0) != 0;
  const bool handbrake = g_inputMgr.GetValue(kPort, kEventHandbrake, 0, 0) != 0;
  vehicle->DoVehicleInput(nullptr, steer, -pedal, aimX, aimY, fire, secondFire, handbrake);
}

void CVehicleController::InstallStep() { kestrel::vehicles::g_steps.makeVehicleController = &MakeVehicleController; }
