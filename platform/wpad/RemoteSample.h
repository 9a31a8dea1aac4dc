#pragma once
// What a host input source gives for one remote at one moment: the remote's state in
// the remote's own units (WPAD.h), before the library turns it into its statuses.

#include <cstdint>

#include "platform/wpad/WPAD.h"

namespace kestrel::wpad {

enum class Extension : uint8_t { None, Nunchuk, Classic };

// Where the remote points: a point of a 640 x 480 screen (x 0..639 right, y 0..479
// down), or nowhere (the camera sees no dot).
struct PointerAim {
  bool onScreen = true;
  int16_t x = 320;
  int16_t y = 240;
  bool operator==(const PointerAim&) const = default;
};
inline constexpr int16_t kAimWidth = 640;
inline constexpr int16_t kAimHeight = 480;

struct Acceleration {
  int16_t x = 0;
  int16_t y = -kWpadCountsPerG;  // held level and still: gravity along -y
  int16_t z = 0;
  bool operator==(const Acceleration&) const = default;
};

struct RemoteSample {
  bool connected = false;
  Extension extension = Extension::Nunchuk;
  uint16_t buttons = 0;           // WPAD_BUTTON_* bits (C and Z are the Nunchuk's)
  bool classicHome = false;       // the Classic Controller's HOME button
  // A key or button of the host held that works neither a button nor the stick: a key
  // the key map leaves unbound (or gives only a motion, the mouse's release or none), a
  // game controller's spare button. Play ignores it; a wait for any input ends on it.
  bool otherKey = false;
  int8_t stickX = 0, stickY = 0;  // the Nunchuk stick, right and up positive
  PointerAim pointer;
  Acceleration remote;
  Acceleration nunchuk;
  bool operator==(const RemoteSample&) const = default;
};

// A connected remote with a Nunchuk, nothing held, level and still, aimed at the
// screen's centre.
inline RemoteSample IdleRemote() {
  RemoteSample sample;
  sample.connected = true;
  return sample;
}

}  // namespace kestrel::wpad
