#pragma once
// The keyboard and mouse key map: which key or mouse button works which control of
// the remote and Nunchuk. A key map file holds one binding a line, `KEY = CONTROL`
// (`#` starts a comment); it changes only the keys it names: each named key loses
// its built-in controls and works the controls its lines give (`KEY = none` leaves it
// doing nothing), every other key keeps its built-in controls. A line
// `mouse-sensitivity = X` sets how far the captured mouse moves the pointer: X
// pointer pixels (of the 640 x 480 screen) a count of the mouse's motion, 0.05 to 20.
// Keys are named as the
// window system names them ("W", "Space", "Left Ctrl", "Page Up"), mouse buttons
// "Mouse Left", "Mouse Middle", "Mouse Right", "Mouse X1", "Mouse X2". A key may work
// several controls; a control may have several keys.
//
// Controls: the buttons A, B, 1, 2, minus, plus, home, up, down, left, right (the
// pad), C, Z (the Nunchuk's); the Nunchuk stick's stick-up, stick-down, stick-left,
// stick-right (full deflection); and the motions swing (a melee swing of the remote),
// turn (a quick turn), stance-up, stance-down and throw (Motions.h); release-mouse, which
// lets the window's captured mouse go (a click in the window captures it again).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/HostOptions.h"
#include "platform/wpad/Motions.h"

namespace kestrel::wpad {

enum class StickDirection : uint8_t { Up, Down, Left, Right };

// What a binding works: at most one of a button (WPAD_BUTTON_* bit), a stick
// direction, a motion or the mouse's release; none of them is `none`.
struct Control {
  uint16_t button = 0;
  std::optional<StickDirection> stick;
  std::optional<Motion> motion;
  bool releasesMouse = false;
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

using host::kDefaultMouseSensitivity;
using host::kLeastMouseSensitivity;
using host::kMostMouseSensitivity;

// The key map of the keyboard and mouse.
struct KeyMap {
  KeyBindings bindings;
  float mouseSensitivity = kDefaultMouseSensitivity;
};

KeyBindings DefaultKeyBindings();

// What a key map file says: its bindings in the file's order (a `none` line is a
// binding to Control{}), and the sensitivity when it gives one.
struct KeyMapFile {
  KeyBindings bindings;
  std::optional<float> mouseSensitivity;
};

// Reads a key map file's text; `name` names it in messages. False with
// "NAME:LINE: what is wrong" in *error.
bool ParseKeyBindings(const std::string& text, const std::string& name, KeyMapFile* file, std::string* error);
// Reads a key map file (at most 1 MiB).
bool LoadKeyBindings(const std::string& path, KeyMapFile* file, std::string* error);
// The built-in map changed by a file: each key the file names works only what the
// file gives it, the others keep their built-in controls.
KeyMap ApplyKeyMapFile(const KeyMapFile& file);
// A control with its name in a key map file and what it does in the game, in the
// order --help-keys lists them (`none` left out).
struct ControlDescription {
  const char* name;
  const char* action;
  Control control;
};
std::vector<ControlDescription> ControlDescriptions();
// A key's or mouse button's name, as a key map file names it.
std::string KeyName(int32_t key);

// The key map in the file's format.
std::string FormatKeyBindings(const KeyBindings& bindings);

// The user's key map file: $XDG_CONFIG_HOME/kestrel/keys.txt, else
// $HOME/.config/kestrel/keys.txt; empty when neither variable is set.
std::string UserKeyBindingsPath();

}  // namespace kestrel::wpad
