#pragma once
// What a port's controller gives the player beyond its event table, read here so that
// the player never looks at button bits or at the remote's own samples: the direction
// pad's sidestep, the Nunchuk's sideways jerk and the remote's recent accelerations.
// Main thread.

#include <cstdint>

#include "core/CVector3.h"

// -1 while the port's pad left is held, else +1 while its pad right is held, else 0
// (also for a port without a connected device).
float PadStrafe(int port);
// The Nunchuk's sideways acceleration, g, in the newest sample recorded for the port's
// channel; 0 for a port without a channel.
float NunchukSideways(int port);
// Copies the remote's raw accelerations (counts) of the port's gesture history, newest
// first, at most `capacity` of them; returns how many were copied (0 for a port without
// a channel or before the gesture library starts).
int RecentRemoteAccelerations(int port, CVector3* newestFirst, int capacity);
