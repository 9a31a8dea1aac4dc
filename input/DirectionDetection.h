#pragma once
// The direction detector's record of the remotes' processed samples: the last three
// of every channel, as the device reads hand them over, and the run key of every
// port. Main thread.

#include <cstdint>

#include "platform/wpad/KPAD.h"

// Records a channel's sample (the Nunchuk's vertical acceleration counted from rest,
// one g added).
void updateDirectionDetection(int32_t channel, const KPADStatus& sample);
// The channel's newest recorded sample (zero before the first).
KPADStatus getLatestKpadRead(int32_t channel);

// Samples the port's run key (event 24) for this frame; returns whether it is held.
bool checkForRunning(int32_t port);
// Whether the run key was held at the last sample.
bool isRunning(int32_t port);
