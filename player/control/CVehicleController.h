#pragma once
// The control context that drives a vehicle from the local player's input: once a
// frame, before the vehicle's update, it reads the events of the driver's port (port
// 0 while no player sits in the seat) and hands the vehicle the steering, the
// accelerator (forward less back), the two aim axes and the three buttons (fire,
// second fire, and the handbrake, held while its key is). The vehicle decides what
// they mean and uses them only while a player drives. Main thread.

#include <cstdint>
#include <vector>

#include "core/ClassAllocation.h"
#include "platform/wpad/RemoteInput.h"
#include "vehicles/IControlContext.h"

class CVehicleController : public IControlContext {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // Input events read (the port's event table).
  static constexpr uint16_t kEventSteer = 0x51;
  static constexpr uint16_t kEventAimX = 0x53;
  static constexpr uint16_t kEventAimY = 0x54;
  static constexpr uint16_t kEventForward = 0x19;
  static constexpr uint16_t kEventBack = 0x1A;
  static constexpr uint16_t kEventFire = 0x0B;
  static constexpr uint16_t kEventSecondFire = 0x0C;
  static constexpr uint16_t kEventHandbrake = 0x0A;
  // The aim axes reach full deflection at 1 / sqrt(2) of the stick's travel.
  static constexpr float kAimGain = 1.414f;

  // What each event read does in a vehicle, with the part of the remote that gives it
  // in play, in the order the help lists them.
  static std::vector<kestrel::wpad::RemoteInputMeaning> DrivingInputs();

  void PreUpdate(IControlled* controlled, float frames) override;
  void PostUpdate(IControlled*) override {}

  // Installs the vehicles' step that gives a vehicle this controller.
  static void InstallStep();
};
