#include "input/Keymap.h"

SKeymapEntry g_keymap[] = {{kKeymapEnd, 0}};

bool BindKeyToEvent(SKeymapEntry* keymap, uint16_t eventId, uint16_t buttonMask) {
  for (SKeymapEntry* entry = keymap; entry->eventId != kKeymapEnd; ++entry) {
    if (entry->eventId == eventId) {
      entry->buttonMask = buttonMask;
      return true;
    }
  }
  return false;
}

SKeymapEntry* GetConfiguredKeymap(int) { return g_keymap; }
