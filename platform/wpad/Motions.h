#pragma once
// The motions the game recognises from the accelerometers, as the keyboard's motion
// keys and the game controller make them: short acceleration traces in the remote's
// counts (kWpadCountsPerG to one g, gravity included), one step a frame, after which
// the controller is level and still again.
// - a melee swing: the remote jerks down (its -y) to 4 g and back;
// - a quick turn: the Nunchuk jerks to its left (-x) at 3 g;
// - a stance change: the Nunchuk jerks up (-y, to 4 g: stand up) or down (+y, to 2.5 g
//   against gravity: crouch or lie down);
// - a throw: the remote swings forward (its -z) at a steady 2 g, gravity along -y, for
//   a third of a second; a grenade let go during it is thrown with the swing's
//   strength.

#include <cstdint>

#include "platform/wpad/RemoteSample.h"

namespace kestrel::wpad {

enum class Motion : uint8_t { Swing, Turn, StanceUp, StanceDown, Throw };

// Frames a motion lasts.
int32_t MotionLength(Motion motion);
// Whether the remote moves (else the Nunchuk).
bool MotionMovesRemote(Motion motion);
// The moving controller's acceleration at a step of the motion; level and still
// outside 0 .. MotionLength - 1.
Acceleration MotionAcceleration(Motion motion, int64_t step);

}  // namespace kestrel::wpad
