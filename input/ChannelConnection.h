#pragma once
// The connection state of the four remote channels, kept by the device manager and
// read by the devices' connection tests. Main thread.

#include <cstdint>

// A channel's state.
enum : int32_t {
  kChannelNoRemote = 0,
  kChannelReady = 2,
  kChannelNoNunchuk = 3,  // a remote without its Nunchuk
};

struct ChannelConnection {
  int32_t current = kChannelNoRemote;
  int32_t previous = kChannelNoRemote;
  uint8_t probes[8] = {};  // the last eight probe samples: 1 found, 0 not found
  int16_t probeIndex = 0;
  bool supported = false;      // the last debounced answer
  bool nunchukMissing = true;  // the last answer of the Nunchuk test
};

inline constexpr int kNumChannels = 4;
extern ChannelConnection g_channelConnections[kNumChannels];

// Back to the start: no remote on any channel, no probe sample.
void ResetChannelConnections();
