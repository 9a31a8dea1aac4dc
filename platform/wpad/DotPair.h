#pragma once
// The sensor bar as the remote's camera sees it when the remote points at a place on
// the screen: two dots 200 camera pixels apart (the bar about 2 m away), level, on
// either side of the point the aim maps to.
//
// The camera is mirrored against the screen (pointing right moves the dots left), and
// the aim maps into the camera so that the game's joystick pointer (the dots' centre
// mirrored back, scaled by 1.15 across and 1.1 down about the camera's centre, then
// the inner 820 x 448 frame at (102, 160) stretched over the screen) lands on the
// aimed point again.

#include "platform/wpad/RemoteSample.h"
#include "platform/wpad/WPAD.h"

namespace kestrel::wpad {

inline constexpr int32_t kDotSeparation = 200;
inline constexpr uint16_t kDotSize = 3;

// Fills the four object slots: two dots for an aim on the screen, none for an aim
// away from it (slots left empty have size 0).
void AimToDots(const PointerAim& aim, DPDObject objects[WPAD_DPD_MAX_OBJECTS]);

}  // namespace kestrel::wpad
