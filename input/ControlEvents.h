#pragma once
// The game's control actions and the controller keys that can be bound to them.
//
// g_ControlEvents: per control index (0 to 21, the place of an action in a control
// scheme) the action's id (the CRC-32 of its name) and the event it drives; 24 rows,
// the last two empty (all zero, so they address event 0).
// g_ControllerKeys: the keys level data and definitions name by id, with their key
// map code (a button mask, or an analog byte's index) and whether they are analog.

#include <cstdint>

struct SControlEvent {
  uint32_t actionId;
  uint32_t controlIndex;
  uint32_t event;
};

struct SControllerKey {
  uint32_t keyId;
  uint32_t keyCode;
  uint8_t analog;
};

inline constexpr int kNumControlEvents = 24;
inline constexpr int kNumControllerKeys = 15;

extern const SControlEvent g_ControlEvents[kNumControlEvents];
extern const SControllerKey g_ControllerKeys[kNumControllerKeys];

// The controller key with that id, or null.
const SControllerKey* FindControllerKey(uint32_t keyId);

// Key ids that name analog axes, and analog keys that are not axes.
bool IsAnalogAxisKeyId(uint32_t keyId);
bool IsAnalogKeyId(uint32_t keyId);
