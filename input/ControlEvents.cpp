#include "input/ControlEvents.h"

#include <algorithm>
#include <array>

const SControlEvent g_ControlEvents[kNumControlEvents] = {
    {0x98cf0d72, 0, 4},   // movement axis (stick vertical)
    {0x810464ad, 1, 7},   // axis
    {0x5991f5ae, 2, 6},   // axis
    {0xddd8ca68, 3, 5},   // movement axis (stick horizontal)
    {0xf7fc9df1, 4, 10},  // jump
    {0xf6948cb0, 5, 11},  // crouch
    {0x7b826e7e, 6, 17},  // aim
    {0x4e7ac4fe, 7, 15},  // shoot
    {0xd45ab1fd, 8, 16},  // reload
    {0x80c3bed0, 9, 20},  // next weapon
    {0xef9706e5, 10, 21},
    {0x0e147961, 11, 22},
    {0xf1d943e1, 12, 23},  // melee
    {0x312ef33a, 13, 12},  // action (use)
    {0xb414f855, 14, 24},
    {0x063bf2a8, 15, 13},
    {0x557d2d67, 16, 14},  // call squad
    {0xb9005a02, 17, 28},
    {0xcd571f99, 18, 29},
    {0x55934314, 19, 27},
    {0x99622a1f, 20, 8},  // sprint
    {0xb2408e1b, 21, 9},
    {0, 0, 0},
    {0, 0, 0},
};

const SControllerKey g_ControllerKeys[kNumControllerKeys] = {
    {0x106c8c3a, 0x10, 1},    // Nunchuk stick vertical
    {0xea63b159, 0x12, 1},    // second stick vertical (always centred)
    {0x0977bd7b, 0x0f, 1},    // Nunchuk stick horizontal
    {0xf3788018, 0x11, 1},    // second stick horizontal (always centred)
    {0xc2a07197, 0x2000, 0},  // remote 1
    {0x5ba9202d, 0x4000, 0},  // remote 2
    {0x92a500ab, 0x0001, 0},  // remote A
    {0x0bac5111, 0x0002, 0},  // remote B
    {0x7cab6187, 0x0004, 0},  // Nunchuk C
    {0x18c0c947, 0x0008, 0},  // Nunchuk Z
    {0x663c6411, 0x0040, 0},  // pad up
    {0x6d74854b, 0x0020, 0},  // pad down
    {0x0becf218, 0x0080, 0},  // pad left
    {0xe4be8f3d, 0x0100, 0},  // pad right
    {0x09100656, 0x0010, 0},  // remote minus
};

namespace {

constexpr std::array<uint32_t, 16> kAnalogAxisIds = {
    0x0977bd7b, 0x106c8c3a, 0x2ce4d5fc, 0x35ffe4bd, 0x6088bd37, 0x66abfd35, 0x79938c76, 0x7fb0cc74,
    0x839cb115, 0x85bff117, 0x9a878054, 0x9ca4c056, 0xcff0d9de, 0xd6ebe89f, 0xea63b159, 0xf3788018};
constexpr std::array<uint32_t, 5> kAnalogIds = {0x2f0be9cd, 0x37316073, 0x686e96cb, 0x77d128ea, 0xf22f45db};

}  // namespace

const SControllerKey* FindControllerKey(uint32_t keyId) {
  for (const SControllerKey& key : g_ControllerKeys) {
    if (key.keyId == keyId) return &key;
  }
  return nullptr;
}

bool IsAnalogAxisKeyId(uint32_t keyId) {
  return std::find(kAnalogAxisIds.begin(), kAnalogAxisIds.end(), keyId) != kAnalogAxisIds.end();
}

bool IsAnalogKeyId(uint32_t keyId) { return std::find(kAnalogIds.begin(), kAnalogIds.end(), keyId) != kAnalogIds.end(); }
