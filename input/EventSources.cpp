/*
 * Answers a lookup by replaying the start of a game on a local copy of the key map: the starting
 * scheme's remap rows become button words, these are written into the copy, and the scheme's fixed
 * keys are bound last. The event is then searched for in that copy, and its type decides whether
 * the key found is an analog byte or button bits. Signed axes written by the gesture code are
 * answered before any of this. Nothing is kept between calls.
 */
#include "input/EventSources.h"

#include "core/BigEndian.h"
#include "game/CGameSettings.h"
#include "input/CControllerConfigProfile.h"
#include "input/CRevDevice.h"
#include "input/ControlEvents.h"
#include "input/EventTable.h"
#include "input/Keymap.h"
#include "input/PointerProcessing.h"
#include "input/SInputState.h"

namespace {

using kestrel::wpad::RemoteAxis;
using kestrel::wpad::RemoteInput;

// The scheme every game starts with (the input manager activates it on port 0).
constexpr int kStartingScheme = 0;

// The signed axes the gesture code writes every frame of play.
RemoteAxis GestureAxisOfEvent(uint16_t event) {
  switch (event) {
    case kEventStickX: return RemoteAxis::StickX;
    case kEventStickY: return RemoteAxis::StickY;
    case kEventTurn: return RemoteAxis::PointerX;
    case kEventLook: return RemoteAxis::PointerY;
    default: return RemoteAxis::None;
  }
}

}  // namespace

RemoteInput RemoteInputOfEvent(uint16_t event, bool avatarLocked) {
  RemoteInput input;
  if (event >= kNumEvents) return input;
  const RemoteAxis axis = GestureAxisOfEvent(event);
  if (axis != RemoteAxis::None) {
    const bool pointer = axis == RemoteAxis::PointerX || axis == RemoteAxis::PointerY;
    // An axis held at the centre stays unset but still returns below, so the key map is not
    // searched for it.
    if (!(pointer && PointerHeldCentred(avatarLocked, false))) input.axis = axis;
    return input;
  }
  // The key map as the starting scheme leaves it, by the scheme's own steps.
  KeymapTable keymap = SinglePlayerKeymap();
  uint8_t type = masterEventTable[event].type;
  if (const CControllerConfigProfile* scheme = CControllerConfigProfile::GetProfile(kStartingScheme)) {
    SButtonRemap remap[kNumControlEvents];
    scheme->BuildRemap(remap);
    kestrel::be_u16 buttons[kNumControlEvents];
    for (int row = 0; row < kNumControlEvents; ++row) buttons[row] = static_cast<uint16_t>(remap[row].keyCode);
    CGameSettings::ButtonArrayToKeymap(buttons, KeymapWords(keymap.data()));
    scheme->BindFixedKeys(KeymapWords(keymap.data()));
    // A remap row can change the type as well as the key. The loop does not stop at a match, so
    // the last control listed for the event decides.
    for (const SControlEvent& control : g_ControlEvents) {
      if (control.event == event) type = remap[control.controlIndex].type;
    }
  }
  const KEYMAP* pair = nullptr;
  // The first pair found for the event is the one reported.
  for (const KEYMAP& candidate : keymap) {
    if (candidate.event == kKeymapEnd) break;
    if (candidate.event == event) {
      pair = &candidate;
      break;
    }
  }
  if (pair == nullptr) return input;
  const uint16_t key = pair->key;
  // The key map leaves the other signed events alone (ApplyKeymap).
  const bool keymapWrites = (type & (kEventSigned | kEventNotFromKeymap)) == 0 ||
                            (event >= kEventFirstKeymapSigned && event <= kEventLastKeymapSigned);
  // Event 38, for example, has type 0x05 in the template: signed and outside 113 to 116, so with
  // that type its pair gives nothing.
  if (!keymapWrites || key == kKeyNone) return input;
  if (type & kEventAnalog) {
    input.buttons = key < kAnalogCount ? CRevDevice::RemoteButtonOfAnalog(static_cast<uint8_t>(key)) : 0;
  } else {
    input.buttons = CRevDevice::RemoteButtonsOf(static_cast<uint16_t>(key));
    input.allHeld = (type & kEventAllBits) != 0;
  }
  return input;
}
