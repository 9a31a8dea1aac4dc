#pragma once
// A part of the remote that gives the game one input: some of its buttons, or one axis
// of the Nunchuk stick or of the pointer. The game says which gives what; --help-keys
// turns it into keys and a game controller's inputs.

#include <cstdint>

namespace kestrel::wpad {

enum class RemoteAxis : uint8_t { None, StickX, StickY, PointerX, PointerY };

struct RemoteInput {
  uint16_t buttons = 0;    // WPAD_BUTTON_* bits: any of them gives the input
  bool allHeld = false;    // only all of them together give it
  RemoteAxis axis = RemoteAxis::None;
  bool operator==(const RemoteInput&) const = default;
};

// An input with what it does.
struct RemoteInputMeaning {
  const char* meaning;
  RemoteInput input;
};

}  // namespace kestrel::wpad
