#pragma once
// The remote library's processed samples: accelerations in g and whether the pointer
// camera sees the sensor bar, from the same probe as WPADRead (WPAD.h). Main thread.

#include <cstdint>

struct KPADVec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// One processed sample of a channel.
struct KPADStatus {
  KPADVec3 acc;              // the remote's acceleration, g (raw counts / kWpadCountsPerG)
  float accValue = 0.0f;     // its length, g
  int8_t dpdValid = 0;       // infrared dots seen: 0 none, 1 one, 2 both
  KPADVec3 nunchukAcc;       // the Nunchuk's acceleration, g (zero without one)
  float nunchukAccValue = 0.0f;
  float stickX = 0.0f;       // the Nunchuk stick, -1..1 over +-kWpadStickRange
  float stickY = 0.0f;
};

// Starts the library: takes each channel's memory through the allocator that
// WPADRegisterAllocator installed, and clears the samples.
void KPADInit();
// The newest sample of the channel into samples[0] when count is at least 1 and the
// last probe found a remote: returns 1, else 0 (nothing written).
int32_t KPADRead(int32_t channel, KPADStatus* samples, uint32_t count);
void KPADEnableDPD(int32_t channel);
void KPADDisableDPD(int32_t channel);
// Smoothing of the accelerations: a sample follows the raw value by `sensitivity`
// (0..1) of the difference once that difference exceeds `playRadius` g on an axis,
// and keeps its last value inside it. (0, 1) passes the raw value through.
void KPADSetAccParam(int32_t channel, float playRadius, float sensitivity);
