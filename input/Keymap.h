#pragma once
// Key maps: lists of {event id, button mask} pairs ended by the event id 0xFFFF.
// The single-player map g_keymap holds no pairs (only its end), since no
// controller events are read.

#include <cstdint>

struct SKeymapEntry {
  uint16_t eventId;
  uint16_t buttonMask;
};

inline constexpr uint16_t kKeymapEnd = 0xFFFF;

extern SKeymapEntry g_keymap[];

// The key map configured for a local player (0 to 3). One map serves every player
// until per-player maps are configured.
SKeymapEntry* GetConfiguredKeymap(int player);

// Sets the button mask of the first pair with that event id; false when the map has
// no such pair.
bool BindKeyToEvent(SKeymapEntry* keymap, uint16_t eventId, uint16_t buttonMask);
