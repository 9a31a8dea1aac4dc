#pragma once
// What on the remote gives an event in play in a one-player game, under the control
// scheme the game starts with: the key map's button or analog byte, as the scheme's
// own steps rebind it, or the Nunchuk stick's or the pointer's axis that the gesture
// code writes into a signed event (nothing for the pointer's while the avatar's locks
// hold it at the centre, as a seat's do). Read from the tables that drive the game, so
// what the help says cannot drift from what the game does.

#include <cstdint>

#include "platform/wpad/RemoteInput.h"

// Nothing (no buttons, no axis) for an event no part of the remote gives.
kestrel::wpad::RemoteInput RemoteInputOfEvent(uint16_t event, bool avatarLocked);
