#include "input/Keymap.h"

#include <initializer_list>

#include "game/CGameSettings.h"
#include "input/SInputState.h"

namespace {

// The single-player table, in its order. The driver's pedals (events 25 forward and 26
// back) read the pad's up and down bytes: every remote, controller and input file has
// them, where the home button is the system's.
constexpr KEYMAP kSinglePlayer[] = {
    {0, 0x10},   {4, 0x10},   {5, 0x0f},   {6, 0x11},   {7, 0x12},   {8, 0x200},  {9, 0x200},
    {10, 0x4},   {11, 0x4000}, {12, 0},    {86, 0},     {15, 0x2},   {16, 0x20},  {17, 0x400},
    {18, 0x12},  {19, 0x11},  {20, 0x8},   {21, 0xffff}, {22, 0xffff}, {87, 0x1}, {34, 0x8},
    {35, 0x8},   {36, 0x4},   {37, 0x4},   {38, 0x13},  {39, 0x14},  {40, 0x2000}, {41, 0x400},
    {43, 0x80},  {44, 0x10},  {45, 0x80},  {46, 0x100}, {47, 0x40},  {48, 0x20},  {25, kAnalogPadUp},
    {26, kAnalogPadDown}, {13, 0x2000}, {14, 0x400}, {23, 0x40}, {27, 0x100}, {28, 0x40},  {29, 0x40},
    {24, 0x10},  {62, 0x200}, {64, 0x40},  {65, 0x20},  {66, 0x80},  {67, 0x100}, {68, 0x4},
    {69, 0x1},   {70, 0x4000}, {71, 0x8},  {72, 0x10},  {73, 0x2},   {74, 0x10},  {75, 0x2},
    {77, 0x2000}, {81, 0x0f}, {82, 0x10},  {83, 0x11},  {84, 0x12},  {85, 0x16},
};

// The multiplayer tables hold the single-player events with these keys instead.
constexpr KEYMAP kMultiplayerKeys[] = {{16, 0x4}, {17, 0x10}, {18, 0x4000}, {19, 0x4},
                                       {23, 0x2000}, {24, 0x200}, {27, 0x4}};

constexpr bool OneOf(uint16_t event, std::initializer_list<uint16_t> events) {
  for (uint16_t one : events) {
    if (one == event) return true;
  }
  return false;
}

constexpr KeymapTable BuildSinglePlayer() {
  KeymapTable map{};
  int n = 0;
  for (const KEYMAP& pair : kSinglePlayer) map[n++] = pair;
  while (n < kKeymapCapacity) map[n++] = KEYMAP{kKeymapEnd, 0};
  return map;
}

constexpr KeymapTable BuildMultiplayer(int port) {
  KeymapTable map{};
  int n = 0;
  for (const KEYMAP& pair : kSinglePlayer) {
    // Events 13 and 14 are the single player's alone. The pedals (25, 26) stay: a
    // split-screen player drives with the pad's bytes as a single player does.
    if (OneOf(pair.event, {13, 14})) continue;
    if (port == 1 && OneOf(pair.event, {38, 39})) continue;
    KEYMAP entry = pair;
    for (const KEYMAP& changed : kMultiplayerKeys) {
      if (changed.event == pair.event) entry.key = changed.key;
    }
    if (port != 0 && OneOf(pair.event, {12, 86})) entry.key = 1;
    map[n++] = entry;
  }
  if (port == 3) map[n++] = KEYMAP{85, 0x16};  // port 3 lists event 85 twice
  while (n < kKeymapCapacity) map[n++] = KEYMAP{kKeymapEnd, 0};
  return map;
}

}  // namespace

constinit KeymapTable g_keymap = BuildSinglePlayer();
constinit std::array<KeymapTable, 4> g_config_keymap = {BuildMultiplayer(0), BuildMultiplayer(1),
                                                        BuildMultiplayer(2), BuildMultiplayer(3)};

KeymapTable SinglePlayerKeymap() { return BuildSinglePlayer(); }

void ResetKeymaps() {
  g_keymap = BuildSinglePlayer();
  for (int port = 0; port < 4; ++port) g_config_keymap[port] = BuildMultiplayer(port);
}

KEYMAP* GetConfiguredKeymap(int player) {
  if (player < 0 || player >= 4) return nullptr;
  return g_GameSettings.IsMultiplayer() ? g_config_keymap[player].data() : g_keymap.data();
}
