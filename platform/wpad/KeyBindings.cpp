/*
 * Turns a key map's text into bindings from host key codes to remote controls, and back into text.
 * LoadKeyBindings reads the bytes and hands them to ParseKeyBindings, which looks up both sides of
 * a line by name and fills a KeyMapFile; ApplyKeyMapFile then lays that over DefaultKeyBindings to
 * give the map for play. One table of controls serves parsing, formatting, the built-in map and
 * the help list, so a name means the same in each. Nothing here keeps state between calls apart
 * from that constant table.
 */
#include "platform/wpad/KeyBindings.h"

#include <SDL.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/host/HostFile.h"
#include "platform/host/MessageText.h"
#include "platform/wpad/TextLines.h"
#include "platform/wpad/WPAD.h"

namespace kestrel::wpad {
namespace {

constexpr size_t kMaxKeyMapBytes = 1 << 20;

struct NamedControl {
  const char* name;
  const char* action;  // what the control does in the game, for --help-keys
  Control control;
};

// Stands where a key name would in a line, so ParseKeyBindings tests for it before it asks for a
// key of that name.
constexpr std::string_view kSensitivityName = "mouse-sensitivity";

// The order here is the order ControlDescriptions returns. Each control value must appear once,
// since ControlName returns the first match. The array size must equal the number of rows: a size
// too large would leave rows with a null name, which ControlByName would then compare against.
const std::array<NamedControl, 24>& ControlNames() {
  static const std::array<NamedControl, 24> names = {{
      {"stick-up", "walk forward", {0, StickDirection::Up, {}}},
      {"stick-down", "walk back", {0, StickDirection::Down, {}}},
      {"stick-left", "step left", {0, StickDirection::Left, {}}},
      {"stick-right", "step right", {0, StickDirection::Right, {}}},
      {"B", "fire", {WPAD_BUTTON_B, {}, {}}},
      {"A", "aim (rifle to the eye)", {WPAD_BUTTON_A, {}, {}}},
      {"C", "jump, stand up", {WPAD_BUTTON_C, {}, {}}},
      {"Z", "crouch, go prone", {WPAD_BUTTON_Z, {}, {}}},
      {"2", "reload", {WPAD_BUTTON_2, {}, {}}},
      {"1", "melee", {WPAD_BUTTON_1, {}, {}}},
      {"minus", "use", {WPAD_BUTTON_MINUS, {}, {}}},
      {"left", "next weapon", {WPAD_BUTTON_LEFT, {}, {}}},
      {"up", "sprint", {WPAD_BUTTON_UP, {}, {}}},
      {"right", "grenade", {WPAD_BUTTON_RIGHT, {}, {}}},
      {"down", "pad down", {WPAD_BUTTON_DOWN, {}, {}}},
      {"plus", "pause", {WPAD_BUTTON_PLUS, {}, {}}},
      {"home", "HOME menu", {WPAD_BUTTON_HOME, {}, {}}},
      {"swing", "melee swing of the remote", {0, {}, Motion::Swing}},
      {"turn", "quick turn (Nunchuk jerked left)", {0, {}, Motion::Turn}},
      {"stance-up", "stance up (Nunchuk jerked up)", {0, {}, Motion::StanceUp}},
      {"stance-down", "stance down (Nunchuk jerked down)", {0, {}, Motion::StanceDown}},
      {"throw", "grenade throw: the remote swung forward (let fire go during it)", {0, {}, Motion::Throw}},
      {"release-mouse", "let the mouse go (a click takes it back)", {0, {}, {}, true}},
      {"none", "nothing", {}},
  }};
  return names;
}

struct NamedMouseButton {
  const char* name;
  uint8_t button;
};
constexpr std::array<NamedMouseButton, 5> kMouseButtons = {{{"Mouse Left", SDL_BUTTON_LEFT},
                                                            {"Mouse Middle", SDL_BUTTON_MIDDLE},
                                                            {"Mouse Right", SDL_BUTTON_RIGHT},
                                                            {"Mouse X1", SDL_BUTTON_X1},
                                                            {"Mouse X2", SDL_BUTTON_X2}}};

std::optional<Control> ControlByName(std::string_view name) {
  for (const NamedControl& named : ControlNames()) {
    if (name == named.name) return named.control;
  }
  return std::nullopt;
}

// Compares the whole control, so one that combines, say, a button and a stick direction matches no
// row and gives "?".
const char* ControlName(const Control& control) {
  for (const NamedControl& named : ControlNames()) {
    if (named.control == control) return named.name;
  }
  return "?";
}

// The sensitivity a key map line gives, when it is a number within the range.
std::optional<float> SensitivityValue(std::string_view text) {
  float value = 0.0f;
  const char* end = text.data() + text.size();
  const auto [rest, status] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it can't use, so "1.5x" leaves rest short of end and
  // is refused. It also accepts "nan", which has to be caught here: both range comparisons below
  // are false for NaN and would let it through.
  if (text.empty() || status != std::errc() || rest != end || !std::isfinite(value)) return std::nullopt;
  if (value < kLeastMouseSensitivity || value > kMostMouseSensitivity) return std::nullopt;
  return value;
}

// Mouse names are tried first and must match exactly, capitals and spaces included; everything
// else goes to SDL. Mouse codes are negative, so they can't collide with SDL's key codes.
std::optional<int32_t> KeyByName(const std::string& name) {
  for (const NamedMouseButton& mouse : kMouseButtons) {
    if (name == mouse.name) return MouseButtonKey(mouse.button);
  }
  const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
  if (key == SDLK_UNKNOWN) return std::nullopt;
  return static_cast<int32_t>(key);
}

}  // namespace

// Returns a copy, because SDL may reuse the buffer behind the name on its next call. A key SDL has
// no name for gives an empty string.
std::string KeyName(int32_t key) {
  for (const NamedMouseButton& mouse : kMouseButtons) {
    if (key == MouseButtonKey(mouse.button)) return mouse.name;
  }
  return SDL_GetKeyName(static_cast<SDL_Keycode>(key));
}

namespace {

// Dereferences the lookup unchecked, so the control must be a name from ControlNames: renaming a
// row there means changing DefaultKeyBindings too.
KeyBinding Bind(int32_t key, const char* control) { return KeyBinding{key, *ControlByName(control)}; }

}  // namespace

std::vector<ControlDescription> ControlDescriptions() {
  std::vector<ControlDescription> descriptions;
  for (const NamedControl& named : ControlNames()) {
    if (named.control == Control{}) continue;
    descriptions.push_back(ControlDescription{named.name, named.action, named.control});
  }
  return descriptions;
}

KeyBindings DefaultKeyBindings() {
  return {
      Bind(SDLK_w, "stick-up"),
      Bind(SDLK_s, "stick-down"),
      Bind(SDLK_a, "stick-left"),
      Bind(SDLK_d, "stick-right"),
      Bind(MouseButtonKey(SDL_BUTTON_LEFT), "B"),
      Bind(MouseButtonKey(SDL_BUTTON_RIGHT), "A"),
      Bind(SDLK_SPACE, "C"),
      Bind(SDLK_LCTRL, "Z"),
      Bind(SDLK_r, "2"),
      Bind(SDLK_f, "1"),
      Bind(SDLK_e, "minus"),
      Bind(SDLK_q, "left"),
      Bind(SDLK_LSHIFT, "up"),
      Bind(SDLK_g, "right"),
      Bind(SDLK_TAB, "down"),
      Bind(SDLK_ESCAPE, "plus"),
      Bind(SDLK_h, "home"),
      Bind(SDLK_v, "swing"),
      Bind(MouseButtonKey(SDL_BUTTON_MIDDLE), "swing"),
      Bind(SDLK_x, "turn"),
      Bind(SDLK_t, "throw"),
      Bind(SDLK_PAGEUP, "stance-up"),
      Bind(SDLK_PAGEDOWN, "stance-down"),
      Bind(SDLK_RCTRL, "release-mouse"),
  };
}

bool ParseKeyBindings(const std::string& text, const std::string& name, KeyMapFile* file, std::string* error) {
  // Filled apart and moved out only at the end, so a file with one bad line leaves *file as it
  // was.
  KeyMapFile parsed;
  TextLines lines(text);
  std::string_view line;
  while (lines.Next(&line)) {
    // Tested before the comment is stripped, so a NUL inside a comment is refused as well. Further
    // on, the key goes to SDL as a C string, which would end at the NUL and match on the part
    // before it.
    if (line.find('\0') != std::string_view::npos) {
      *error = lines.Where(name) + "the line holds a NUL byte";
      return false;
    }
    line = StripComment(line);
    if (line.empty()) continue;
    // Splits at the first '=', so "W = A = B" has the value "A = B" and fails as an unknown
    // control.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      *error = lines.Where(name) + "a binding is KEY = CONTROL, not " + host::QuoteForMessage(line);
      return false;
    }
    const std::string key(Trim(line.substr(0, equals)));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (key.empty() || value.empty()) {
      *error = lines.Where(name) + "a binding is KEY = CONTROL, with neither left empty";
      return false;
    }
    if (key == kSensitivityName) {
      // A later sensitivity line replaces an earlier one.
      parsed.mouseSensitivity = SensitivityValue(value);
      if (!parsed.mouseSensitivity) {
        *error = lines.Where(name) + "the mouse sensitivity is a number from 0.05 to 20, not " +
                 host::QuoteForMessage(value);
        return false;
      }
      continue;
    }
    const std::optional<int32_t> code = KeyByName(key);
    if (!code) {
      *error = lines.Where(name) + "no key is named " + host::QuoteForMessage(key);
      return false;
    }
    const std::optional<Control> control = ControlByName(value);
    if (!control) {
      *error = lines.Where(name) + "no control is named " + host::QuoteForMessage(value);
      return false;
    }
    // Repeated keys are kept, in file order: "Space = C" and "Space = Z" make Space work both.
    parsed.bindings.push_back(KeyBinding{*code, *control});
  }
  *file = std::move(parsed);
  return true;
}

bool LoadKeyBindings(const std::string& path, KeyMapFile* file, std::string* error) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!host::ReadRegularFile(path.c_str(), false, kMaxKeyMapBytes, &bytes, &why)) {
    *error = path + ": " + why;
    return false;
  }
  // Built from the iterator range, not as a C string, so NUL bytes survive for the parser to
  // report.
  return ParseKeyBindings(std::string(bytes.begin(), bytes.end()), path, file, error);
}

KeyMap ApplyKeyMapFile(const KeyMapFile& file) {
  KeyMap map;
  // Counts `none` lines too, which is why the parser keeps them as empty controls: with "W = none"
  // the built-in stick-up is dropped here, and the second loop adds nothing in its place.
  const auto named = [&file](int32_t key) {
    for (const KeyBinding& binding : file.bindings) {
      if (binding.key == key) return true;
    }
    return false;
  };
  for (const KeyBinding& binding : DefaultKeyBindings()) {
    if (!named(binding.key)) map.bindings.push_back(binding);
  }
  for (const KeyBinding& binding : file.bindings) {
    if (!(binding.control == Control{})) map.bindings.push_back(binding);
  }
  if (file.mouseSensitivity) map.mouseSensitivity = *file.mouseSensitivity;
  return map;
}

// Writes bindings only, not the sensitivity. The built-in map starts with "W = stick-up".
std::string FormatKeyBindings(const KeyBindings& bindings) {
  std::string text;
  for (const KeyBinding& binding : bindings) {
    text += KeyName(binding.key) + " = " + ControlName(binding.control) + "\n";
  }
  return text;
}

std::string UserKeyBindingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A variable set but empty counts as unset. Only the path is built; whether the file exists is
  // left to the caller.
  if (config != nullptr && config[0] != '\0') return std::string(config) + "/kestrel/keys.txt";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/kestrel/keys.txt";
  return {};
}

}  // namespace kestrel::wpad
