#include "player/control/CVehicleController.h"

#include <algorithm>

#include "input/CInputManager.h"
#include "input/EventSources.h"
#include "input/IInputPlayer.h"
#include "player/Player/PlayerExtension.h"
#include "scene/SceneNode.h"
#include "vehicles/CVehicle.h"
#include "vehicles/IControlled.h"
#include "vehicles/VehicleSteps.h"

namespace {

// Port 0 drives a vehicle whose driver reads no port of his own.
constexpr uint8_t kFirstPort = 0;

// The port of the player in the driver seat: in a split-screen match each player
// drives with his own remote.
uint8_t DriverPort(const CVehicle& vehicle) {
  const int32_t seat = vehicle.GetCurrentPosition();
  SceneNode* driver = seat >= 0 ? vehicle.GetSeat(seat).occupant : nullptr;
  const IInputPlayer* player = SceneNodeCast<IInputPlayer>(driver);
  const int port = player != nullptr ? player->GetControllerID() : -1;
  return port >= 0 && port < CInputManager::kNumPorts ? static_cast<uint8_t>(port) : kFirstPort;
}

float Value(uint8_t port, uint16_t event) {
  return static_cast<float>(g_inputMgr.GetValue(port, event, 0, 0)) * PlayerExtension::CNTRL_NORMALIZER;
}

struct DrivingEvent {
  uint16_t event;
  const char* meaning;
};
constexpr DrivingEvent kDrivingEvents[] = {
    {CVehicleController::kEventSteer, "steer"},
    {CVehicleController::kEventForward, "accelerate"},
    {CVehicleController::kEventBack, "brake, reverse"},
    {CVehicleController::kEventHandbrake, "handbrake, while held"},
    // Handed to the vehicle, which does nothing with them: the wheeled one reads only
    // the pedals, the steering and the handbrake, and the tank follows its crew alone.
    {CVehicleController::kEventAimX, "aim across, no vehicle uses it"},
    {CVehicleController::kEventAimY, "aim up, down, no vehicle uses it"},
    {CVehicleController::kEventFire, "fire, no vehicle uses it"},
    {CVehicleController::kEventSecondFire, "second fire, no vehicle uses it"},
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
  if (vehicle == nullptr) return;
  const uint8_t port = DriverPort(*vehicle);
  const float steer = Value(port, kEventSteer);
  const float aimX = std::clamp(Value(port, kEventAimX) * kAimGain, -1.0f, 1.0f);
  const float aimY = std::clamp(Value(port, kEventAimY) * kAimGain, -1.0f, 1.0f);
  // The pedals are unsigned bytes (0..255): a held one reads about 2 before the clamp.
  const float pedal = std::clamp(Value(port, kEventForward) - Value(port, kEventBack), -1.0f, 1.0f);
  const bool fire = g_inputMgr.GetValue(port, kEventFire, 0, 0) != 0;
  const bool secondFire = g_inputMgr.GetValue(port, kEventSecondFire, 0, 0) != 0;
  // The handbrake's event is the jump's, reported on the press alone: the brake holds
  // while its key does.
  const bool handbrake = g_inputMgr.GetHeldValue(port, kEventHandbrake) != 0;
  vehicle->DoVehicleInput(nullptr, steer, -pedal, aimX, aimY, fire, secondFire, handbrake);
}

void CVehicleController::InstallStep() { kestrel::vehicles::g_steps.makeVehicleController = &MakeVehicleController; }
