#pragma once
// One port's device state as the rest of the game reads it (the remote's buttons,
// analog bytes, pointer, accelerations and infrared objects), and the key codes of
// key maps: a button mask of `buttons`, or the index of an analog byte.

#include <cstdint>

// The game's button word.
enum : uint16_t {
  kButtonA = 0x0001,
  kButtonB = 0x0002,
  kButtonC = 0x0004,
  kButtonZ = 0x0008,
  kButtonMinus = 0x0010,
  kButtonPadDown = 0x0020,
  kButtonPadUp = 0x0040,
  kButtonPadLeft = 0x0080,
  kButtonPadRight = 0x0100,
  kButtonPlus = 0x0200,
  kButtonHome = 0x0400,
  kButton1 = 0x2000,
  kButton2 = 0x4000,
};

// Indices of the analog bytes.
enum : uint8_t {
  kAnalogA = 0,
  kAnalogB = 1,
  kAnalog1 = 2,
  kAnalog2 = 3,
  kAnalogC = 4,
  kAnalogZ = 5,
  kAnalogPadUp = 6,
  kAnalogPadDown = 7,
  kAnalogPadLeft = 8,
  kAnalogPadRight = 9,
  kAnalogPlus = 10,
  kAnalogMinus = 11,
  kAnalogHome = 12,
  kAnalogStickX = 15,   // the Nunchuk stick, 1 (left) to 255 (right), centre 128
  kAnalogStickY = 16,   // 1 (down) to 255 (up)
  kAnalogSecondStickX = 17,  // no second stick: always 0
  kAnalogSecondStickY = 18,
  kAnalogCount = 27,
};

struct SInputPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct SInputState {
  uint16_t buttons = 0;
  uint8_t analog[kAnalogCount] = {};  // 255 held / 0 for buttons; stick bytes as above
  float pointer[2] = {0.0f, 0.0f};    // the averaged pointer, camera pixels (mirrored)
  int32_t accelerations[6] = {};      // remote x, y, z, Nunchuk x, y, z, raw counts
  SInputPoint objects[4];             // the valid infrared objects, raw camera coordinates
  int32_t objectCount = 0;
};
