/*
 * Turns the input of port 0 into one driving command per update for the vehicle under control.
 * PreUpdate reads the current event values, scales and clamps them, and hands them over in a
 * single call. DrivingInputs lists the same events with their meanings and the remote inputs that
 * give them. InstallStep stores the factory in the vehicle steps, through which a controller can
 * be made.
 */
#include "player/CVehicleController.h"

#include <algorithm>

#include "input/CInputManager.h"
#include "input/EventSources.h"
#include "player/PlayerExtension.h"
#include "vehicles/CVehicle.h"
#include "vehicles/IControlled.h"
#include "vehicles/VehicleSteps.h"

namespace {

constexpr uint8_t kPort = 0;

float Value(uint16_t event) {
  return static_cast<float>(g_inputMgr.GetValue(kPort, event, 0, 0)) * PlayerExtension::CNTRL_NORMALIZER;
}

struct DrivingEvent {
  uint16_t event;
  const char* meaning;
};
// These are the eight events PreUpdate reads; one added there needs a row here to show up in
// DrivingInputs.
constexpr DrivingEvent kDrivingEvents[] = {
    {CVehicleController::kEventSteer, "steer"},
    {CVehicleController::kEventForward, "accelerate"},
    {CVehicleController::kEventBack, "brake, reverse"},
    {CVehicleController::kEventHandbrake, "handbrake"},
    {CVehicleController::kEventAimX, "aim a vehicle's gun across"},
    {CVehicleController::kEventAimY, "aim a vehicle's gun up, down"},
    {CVehicleController::kEventFire, "fire a vehicle's gun"},
    {CVehicleController::kEventSecondFire, "a vehicle's second fire"},
};

IControlContext* MakeVehicleController() { return new CVehicleController; }

}  // namespace

std::vector<kestrel::wpad::RemoteInputMeaning> CVehicleController::DrivingInputs() {
  // A seat locks its driver (CVehicle::kLockedFlags).
  constexpr bool kSeatLocks = true;
  std::vector<kestrel::wpad::RemoteInputMeaning> inputs;
  for (const DrivingEvent& driving : kDrivingEvents) {
    inputs.push_back({driving.meaning, RemoteInputOfEvent(driving.event, kSeatLocks)});
  }
  return inputs;
}

void CVehicleController::PreUpdate(IControlled* controlled, float) {
  CVehicle* vehicle = controlled != nullptr ? controlled->AsVehicle() : nullptr;
  // Null, or a controlled object that is not a vehicle, gets no input.
  if (vehicle == nullptr) return;
  const float steer = Value(kEventSteer);
  // Clamped after the gain, so the gain cannot push the aim beyond 1 either way.
  const float aimX = std::clamp(Value(kEventAimX) * kAimGain, -1.0f, 1.0f);
  const float aimY = std::clamp(Value(kEventAimY) * kAimGain, -1.0f, 1.0f);
  // The pedals are unsigned bytes (0..255): a held one reads about 2 before the clamp.
  const float pedal = std::clamp(Value(kEventForward) - Value(kEventBack), -1.0f, 1.0f);
  const bool fire = g_inputMgr.GetValue(kPort, kEventFire, 0, 0) != 0;
  const bool secondFire = g_inputMgr.GetValue(kPort, kEventSecondFire, 0, 0) != 0;
  const bool handbrake = g_inputMgr.GetValue(kPort, kEventHandbrake, 0, 0) != 0;
  // Forward goes out as negative: accelerate alone reads about 2, clamps to 1 and is passed as -1,
  // while both pedals held fully cancel to 0.
  vehicle->DoVehicleInput(nullptr, steer, -pedal, aimX, aimY, fire, secondFire, handbrake);
}

void CVehicleController::InstallStep() { kestrel::vehicles::g_steps.makeVehicleController = &MakeVehicleController; }
