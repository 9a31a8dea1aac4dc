#pragma once
// The input layer's side of the gesture library: a port's device state as the
// library's input sample.

#include <cstdint>

#include "input/KaltoTypes.h"
#include "input/SInputState.h"

class CGestureUtil {
 public:
  // The sample of a device state: the buttons in the library's order (pad left, right,
  // down, up, plus, minus, HOME, A, B, 1, 2, C, Z), the stick bytes as axes, the six
  // accelerations and the infrared objects.
  static void FillInputs(ZQ::Kalto::Input& input, const SInputState& state);
  // An analog byte about 128 as an axis: clamp(value - 128, -127, 127).
  static int32_t GetAxisValue(int32_t value);
};
