#pragma once
// The keyboard and mouse key map: which key or mouse button works which control of
// the remote and Nunchuk. A key map file holds one binding a line, `KEY = CONTROL`
// (`#` starts a comment); it replaces the built-in map whole. Keys are named as the
// window system names them ("W", "Space", "Left Ctrl", "Page Up"), mouse buttons
// "Mouse Left", "Mouse Middle", "Mouse Right", "Mouse X1", "Mouse X2". A key may work
// several controls; a control may have several keys.
//
// Controls: the buttons A, B, 1, 2, minus, plus, home, up, down, left, right (the
// pad), C, Z (the Nunchuk's); the Nunchuk stick's stick-up, stick-down, stick-left,
// stick-right (full deflection); and the motions swing (a melee swing of the remote),
// turn (a quick turn), stance-up and stance-down (Motions.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/wpad/Motions.h"

namespace kestrel::wpad {

enum class StickDirection : uint8_t { Up, Down, Left, Right };

// What a binding works: exactly one of a button (WPAD_BUTTON_* bit), a stick
// direction or a motion.
struct Control {
  uint16_t button = 0;
  std::optional<StickDirection> stick;
  std::optional<Motion> motion;
  bool operator==(const Control&) const = default;
};

// Mouse buttons share the key codes' space as negative numbers: -1 left, -2 middle,
// -3 right, -4 X1, -5 X2 (minus the window system's button number).
inline constexpr int32_t MouseButtonKey(uint8_t button) { return -static_cast<int32_t>(button); }

struct KeyBinding {
  int32_t key = 0;  // the window system's key code, or a mouse button's
  Control control;
  bool operator==(const KeyBinding&) const = default;
};

using KeyBindings = std::vector<KeyBinding>;

KeyBindings DefaultKeyBindings();

// Reads a key map file's text; `name` names it in messages. False with
// "NAME:LINE: what is wrong" in *error.
bool ParseKeyBindings(const std::string& text, const std::string& name, KeyBindings* bindings,
                      std::string* error);
// Reads a key map file (at most 1 MiB).
bool LoadKeyBindings(const std::string& path, KeyBindings* bindings, std::string* error);
// The key map in the file's format.
std::string FormatKeyBindings(const KeyBindings& bindings);

// The user's key map file: $XDG_CONFIG_HOME/kestrel/keys.txt, else
// $HOME/.config/kestrel/keys.txt; empty when neither variable is set.
std::string UserKeyBindingsPath();

}  // namespace kestrel::wpad
