#include "input/GestureUtil.h"

#include <algorithm>

namespace {

constexpr uint16_t kButtonOrder[ZQ::Kalto::kNumButtons] = {
    kButtonPadLeft, kButtonPadRight, kButtonPadDown, kButtonPadUp, kButtonPlus, kButtonMinus, kButtonHome,
    kButtonA,       kButtonB,        kButton1,       kButton2,     kButtonC,    kButtonZ};

}  // namespace

int32_t CGestureUtil::GetAxisValue(int32_t value) { return std::clamp(value - 128, -127, 127); }

void CGestureUtil::FillInputs(ZQ::Kalto::Input& input, const SInputState& state) {
  for (int i = 0; i < ZQ::Kalto::kNumButtons; ++i) input.buttons[i] = (state.buttons & kButtonOrder[i]) != 0;
  input.sensors[0] = static_cast<int16_t>(GetAxisValue(state.analog[kAnalogStickX]));
  input.sensors[1] = static_cast<int16_t>(GetAxisValue(state.analog[kAnalogStickY]));
  for (int i = 0; i < 6; ++i) input.sensors[2 + i] = static_cast<int16_t>(state.accelerations[i]);
  input.pointCount = std::clamp(state.objectCount, 0, ZQ::Kalto::kMaxPoints);
  for (int i = 0; i < input.pointCount; ++i) input.points[i] = {state.objects[i].x, state.objects[i].y};
}
