#pragma once
// Key maps: tables of {event, key} pairs ended by the event 0xFFFF. For a digital
// event the key is a mask of the device state's button word, for an analog event the
// index of one of its analog bytes (SInputState.h); the key 0xFFFF (never set in a
// state) leaves its event 0.
//
// g_keymap is the single-player map, g_config_keymap the four multiplayer ports'
// maps. Control schemes rebind their keys (CGameSettings::BindKeyToEvent).

#include <array>
#include <cstdint>

struct KEYMAP {
  uint16_t event;
  uint16_t key;
};
static_assert(sizeof(KEYMAP) == 2 * sizeof(uint16_t), "a key map is a list of 16-bit pairs");

inline constexpr uint16_t kKeymapEnd = 0xFFFF;
inline constexpr uint16_t kKeyNone = 0xFFFF;
// Pairs a map has room for, its end included.
inline constexpr int kKeymapCapacity = 68;

using KeymapTable = std::array<KEYMAP, kKeymapCapacity>;
extern KeymapTable g_keymap;
extern std::array<KeymapTable, 4> g_config_keymap;

// The built-in single-player table, before any control scheme rebinds it.
KeymapTable SinglePlayerKeymap();

// Puts the four maps back to the built-in tables.
void ResetKeymaps();

// The key map of a local player (0 to 3): its multiplayer map in a multiplayer game,
// else g_keymap; null for another player.
KEYMAP* GetConfiguredKeymap(int player);

// A key map as the list of 16-bit words the settings rebind (CGameSettings).
inline uint16_t* KeymapWords(KEYMAP* keymap) { return reinterpret_cast<uint16_t*>(keymap); }
