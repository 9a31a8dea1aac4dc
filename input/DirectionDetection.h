#pragma once
// Direction detection: a sharp Nunchuk jerk along one axis becomes a reload, a quick
// turn or a stance change, by the axis, its direction and the player's gesture
// options, without the gesture library. It keeps the last three processed samples of
// every channel (which the pointer recovery and the calibration screen read), rolling
// averages of the remote's acceleration (the grenade throw's strength) and each port's
// run key. Main thread.

#include <cstdint>

#include "platform/wpad/KPAD.h"

// Records a channel's sample (the Nunchuk's vertical acceleration counted from rest,
// one g added), called by the device read.
void updateDirectionDetection(int32_t channel, const KPADStatus& sample);
// The channel's newest recorded sample (zero before the first).
KPADStatus getLatestKpadRead(int32_t channel);
// The mean of the remote's total acceleration over its last five samples, g.
float getNormalizedAccum(int32_t channel);
// The mean of five of the remote's recent strong vertical accelerations, g.
float getNormalizedYMagAccum(int32_t channel);

// Samples the port's run key (event 24) for this frame; returns whether it is held.
bool checkForRunning(int32_t port);
// Whether the run key was held at the last sample.
bool isRunning(int32_t port);

// The motion detector of a port, every frame after the key maps. After a motion it
// waits eight frames (shared by all ports) unless the run key is held.
void directionDetection(int32_t port);
// Clears the recorded samples, the rings and the detector's wait.
void resetDirectionDetection();
