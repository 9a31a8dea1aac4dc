#pragma once
// The input layer's side of the gesture library: the game's gesture configuration
// built in code ("MainProfile" with the melee swing), the game's callbacks registered
// by name, and a port's device state as the library's input sample.

#include <cstdint>

#include "input/KaltoTypes.h"
#include "input/SInputState.h"

class CDeviceManager;

class CGestureUtil {
 public:
  // The configuration names, and the one built-in sequence with its callback.
  static constexpr const char* kMainProfile = "MainProfile";
  static constexpr const char* kMeleeSequence = "ControllerMeleeCBSequence";
  static constexpr const char* kMeleeCallback = "ControllerMeleeCB";

  // Builds the configuration through the sequence editor: the melee sequence (one
  // magnitude threshold on the remote: down its -y, 200 counts past gravity within 55
  // degrees), a machine definition per name, the melee sequence on the first.
  static void NgcKaltoFakeLoadFiles(const char* const* names, int count);
  // The master dispatch as each configuration's per-sample callback, then the game's
  // named callbacks, each with the device manager as user data.
  static void RegisterCallbacksKalto(const char* const* names, int count, CDeviceManager* devices);
  // The sample of a device state: the buttons in the library's order (pad left, right,
  // down, up, plus, minus, HOME, A, B, 1, 2, C, Z), the stick bytes as axes, the six
  // accelerations and the infrared objects.
  static void FillInputs(ZQ::Kalto::Input& input, const SInputState& state);
  // An analog byte about 128 as an axis: clamp(value - 128, -127, 127).
  static int32_t GetAxisValue(int32_t value);
};
