#include "platform/wpad/KeyBindings.h"

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "platform/host/HostFile.h"
#include "platform/wpad/TextLines.h"
#include "platform/wpad/WPAD.h"

namespace kestrel::wpad {
namespace {

constexpr size_t kMaxKeyMapBytes = 1 << 20;

struct NamedControl {
  const char* name;
  Control control;
};

const std::array<NamedControl, 21>& ControlNames() {
  static const std::array<NamedControl, 21> names = {{
      {"A", {WPAD_BUTTON_A, {}, {}}},
      {"B", {WPAD_BUTTON_B, {}, {}}},
      {"1", {WPAD_BUTTON_1, {}, {}}},
      {"2", {WPAD_BUTTON_2, {}, {}}},
      {"minus", {WPAD_BUTTON_MINUS, {}, {}}},
      {"plus", {WPAD_BUTTON_PLUS, {}, {}}},
      {"home", {WPAD_BUTTON_HOME, {}, {}}},
      {"up", {WPAD_BUTTON_UP, {}, {}}},
      {"down", {WPAD_BUTTON_DOWN, {}, {}}},
      {"left", {WPAD_BUTTON_LEFT, {}, {}}},
      {"right", {WPAD_BUTTON_RIGHT, {}, {}}},
      {"C", {WPAD_BUTTON_C, {}, {}}},
      {"Z", {WPAD_BUTTON_Z, {}, {}}},
      {"stick-up", {0, StickDirection::Up, {}}},
      {"stick-down", {0, StickDirection::Down, {}}},
      {"stick-left", {0, StickDirection::Left, {}}},
      {"stick-right", {0, StickDirection::Right, {}}},
      {"swing", {0, {}, Motion::Swing}},
      {"turn", {0, {}, Motion::Turn}},
      {"stance-up", {0, {}, Motion::StanceUp}},
      {"stance-down", {0, {}, Motion::StanceDown}},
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

const char* ControlName(const Control& control) {
  for (const NamedControl& named : ControlNames()) {
    if (named.control == control) return named.name;
  }
  return "?";
}

std::optional<int32_t> KeyByName(const std::string& name) {
  for (const NamedMouseButton& mouse : kMouseButtons) {
    if (name == mouse.name) return MouseButtonKey(mouse.button);
  }
  const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
  if (key == SDLK_UNKNOWN) return std::nullopt;
  return static_cast<int32_t>(key);
}

std::string KeyName(int32_t key) {
  for (const NamedMouseButton& mouse : kMouseButtons) {
    if (key == MouseButtonKey(mouse.button)) return mouse.name;
  }
  return SDL_GetKeyName(static_cast<SDL_Keycode>(key));
}

KeyBinding Bind(int32_t key, const char* control) { return KeyBinding{key, *ControlByName(control)}; }

}  // namespace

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
      Bind(SDLK_PAGEUP, "stance-up"),
      Bind(SDLK_PAGEDOWN, "stance-down"),
  };
}

bool ParseKeyBindings(const std::string& text, const std::string& name, KeyBindings* bindings,
                      std::string* error) {
  KeyBindings parsed;
  TextLines lines(text);
  std::string_view line;
  while (lines.Next(&line)) {
    line = StripComment(line);
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      *error = lines.Where(name) + "a binding is KEY = CONTROL";
      return false;
    }
    const std::string key(Trim(line.substr(0, equals)));
    const std::string_view controlName = Trim(line.substr(equals + 1));
    const std::optional<int32_t> code = key.empty() ? std::nullopt : KeyByName(key);
    if (!code) {
      *error = lines.Where(name) + "no key is named \"" + key + "\"";
      return false;
    }
    const std::optional<Control> control = ControlByName(controlName);
    if (!control) {
      *error = lines.Where(name) + "no control is named \"" + std::string(controlName) + "\"";
      return false;
    }
    parsed.push_back(KeyBinding{*code, *control});
  }
  *bindings = std::move(parsed);
  return true;
}

bool LoadKeyBindings(const std::string& path, KeyBindings* bindings, std::string* error) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!host::ReadRegularFile(path.c_str(), false, kMaxKeyMapBytes, &bytes, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return ParseKeyBindings(std::string(bytes.begin(), bytes.end()), path, bindings, error);
}

std::string FormatKeyBindings(const KeyBindings& bindings) {
  std::string text;
  for (const KeyBinding& binding : bindings) {
    text += KeyName(binding.key) + " = " + ControlName(binding.control) + "\n";
  }
  return text;
}

std::string UserKeyBindingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] != '\0') return std::string(config) + "/kestrel/keys.txt";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/kestrel/keys.txt";
  return {};
}

}  // namespace kestrel::wpad
