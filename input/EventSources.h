#pragma once
// What on the local player's remote gives an event in play, under the control scheme
// the game starts with: the key map's button or analog byte, after the scheme has
// rebound it, or the Nunchuk stick's or the pointer's axis that the gesture code
// writes into a signed event (nothing for the pointer's while the avatar's locks hold
// it at the centre, as a seat's do). Read from the tables that drive the game (the key map,
// the scheme's remap, the event template and the remote's button translation), so
// what the help says cannot drift from what the game does.

#include <cstdint>

#include "platform/wpad/RemoteInput.h"

// Nothing (no buttons, no axis) for an event no part of the remote gives.
kestrel::wpad::RemoteInput RemoteInputOfEvent(uint16_t event, bool avatarLocked);
