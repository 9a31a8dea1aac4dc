#pragma once
// Controller status records in the layout of the platform's pad library.

#include <cstdint>

struct PADStatus {
  uint16_t button;
  int8_t stickX;
  int8_t stickY;
  int8_t substickX;
  int8_t substickY;
  uint8_t triggerL;
  uint8_t triggerR;
  uint8_t analogA;
  uint8_t analogB;
  int8_t err;
  uint8_t padding;
};
static_assert(sizeof(PADStatus) == 12);

inline constexpr int kPadPorts = 4;
extern PADStatus gPadStatus[kPadPorts];

// The port's record; null for a port that does not exist.
PADStatus* PAD_getdataptr(int port);
