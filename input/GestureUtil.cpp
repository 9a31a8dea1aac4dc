/*
 * Connects the game to the gesture library: it builds the melee gesture in code, registers the
 * callbacks and converts a device state into the library's input record. A machine refers to its
 * callback by name, so the name given when a sequence is attached must also be in the table that
 * RegisterCallbacksKalto registers. FillInputs depends on fixed positions for buttons and sensors,
 * and keeps no state.
 */
#include "input/GestureUtil.h"

#include <algorithm>

#include "input/GestureCallbacks.h"
#include "input/Kalto.h"
#include "input/KaltoSequenceEditor.h"
#include "input/PointerProcessing.h"

namespace {

// The position here is the index in the library's button array, so reordering the list would move
// every affected button to another slot.
constexpr uint16_t kButtonOrder[ZQ::Kalto::kNumButtons] = {
    kButtonPadLeft, kButtonPadRight, kButtonPadDown, kButtonPadUp, kButtonPlus, kButtonMinus, kButtonHome,
    kButtonA,       kButtonB,        kButton1,       kButton2,     kButtonC,    kButtonZ};

// The melee entry uses the same constant as MachineAddSequence, which keeps the two names equal.
const struct {
  const char* name;
  ZQ::Kalto::Callback callback;
} kNamedCallbacks[] = {
    {"ControllerReloadCB", ControllerReloadCB},
    {"ControllerActionCB", ControllerActionCB},
    {"ControllerCrouchCB", ControllerCrouchCB},
    {"ControllerFireCB", ControllerFireCB},
    {"ControllerGrenadeCB", ControllerGrenadeCB},
    {"ControllerJumpCB", ControllerJumpCB},
    {CGestureUtil::kMeleeCallback, ControllerMeleeCB},
    {"ControllerNextWeaponCB", ControllerNextWeaponCB},
    {"ControllerSprintCB", ControllerSprintCB},
    {"ControllerAdjustScopeCB", ControllerAdjustScopeCB},
    {"ControllerThrowGrenadeCB", ControllerThrowGrenadeCB},
    {"ControllerUpdateMasterCB", ControllerUpdateMasterCB},
    {"ControllerUpdateFreeGunModeCB", ControllerUpdateFreeGunModeCB},
    {"ControllerUpdateJoystickModeCB", ControllerUpdateJoystickModeCB},
    {"ControllerAimCB", ControllerAimCB},
    {"ControllerUpdateParachuteModeCB", ControllerUpdateParachuteModeCB},
    {"ControllerUpdateStickLookCB", ControllerUpdateStickLookCB},
};

}  // namespace

void CGestureUtil::NgcKaltoFakeLoadFiles(const char* const* names, int count) {
  ZQ::Kalto::SequenceEditor* editor = ZQ::Kalto::SequenceEditor::GetInstance();
  if (editor == nullptr) return;
  // The steps build on each other: the sequence must exist before its transition, and transition 0
  // before its settings are filled in.
  editor->SequenceNew(kMeleeSequence);
  editor->TransitionNew(kMeleeSequence, ZQ::Kalto::kTypeMagnitudeThreshold);
  editor->TransitionSetMagnitudeThreshold(kMeleeSequence, 0, ZQ::Kalto::kDeviceRemote, {0.0f, -100.0f, 0.0f}, false,
                                          false, 200.0f, 55.0f, 55.0f, false, false, false, {0.0f, 0.0f, 0.0f});
  for (int i = 0; i < count; ++i) editor->MachineNew(names[i]);
  // The machines are created first because the sequence is attached to one by name. The first
  // machine alone receives the melee sequence here.
  if (count > 0) editor->MachineAddSequence(names[0], kMeleeSequence, kMeleeCallback, false);
}

void CGestureUtil::RegisterCallbacksKalto(const char* const* names, int count, CDeviceManager* devices) {
  // The master dispatch is registered for each machine name here, and again under its own name by
  // the next loop.
  for (int i = 0; i < count; ++i) ZQ::Kalto::RegisterRealtimeCallback(names[i], ControllerUpdateMasterCB, devices);
  for (const auto& entry : kNamedCallbacks) ZQ::Kalto::RegisterCallback(entry.name, entry.callback, devices);
}

// The clamp keeps the range symmetric: 128 gives 0, 255 gives 127, and 0 gives -128, raised to
// -127.
int32_t CGestureUtil::GetAxisValue(int32_t value) { return std::clamp(value - 128, -127, 127); }

void CGestureUtil::FillInputs(ZQ::Kalto::Input& input, const SInputState& state) {
  for (int i = 0; i < ZQ::Kalto::kNumButtons; ++i) input.buttons[i] = (state.buttons & kButtonOrder[i]) != 0;
  input.sensors[0] = static_cast<int16_t>(GetAxisValue(state.analog[kAnalogStickX]));
  input.sensors[1] = static_cast<int16_t>(GetAxisValue(state.analog[kAnalogStickY]));
  // The stick fills sensors 0 and 1, so the six accelerations follow in 2 to 7.
  for (int i = 0; i < 6; ++i) input.sensors[2 + i] = static_cast<int16_t>(state.accelerations[i]);
  // The count is limited before it bounds the copy below, so a negative count copies nothing and a
  // large one stops at kMaxPoints. Points past the count keep their old contents.
  input.pointCount = std::clamp(state.objectCount, 0, ZQ::Kalto::kMaxPoints);
  for (int i = 0; i < input.pointCount; ++i) input.points[i] = {state.objects[i].x, state.objects[i].y};
}
