/*
 * Holds one connection record per channel and restores them all to their defaults.
 */
#include "input/ChannelConnection.h"

ChannelConnection g_channelConnections[kNumChannels];

void ResetChannelConnections() {
  for (ChannelConnection& connection : g_channelConnections) connection = ChannelConnection{};
}
