#pragma once
// The gesture library's public face. The game starts it once with its platform, gives
// each used channel a configuration (a machine definition) and then one input sample
// per frame and channel; each sample becomes an output record in the channel's
// history, the channel's machine runs over it, and the configuration's per-sample
// callback and the named callbacks of completed gestures are called inside Update.
// Channels 0 to 16 (the game uses 0 to 3). Main thread; no locks.

#include <cstdint>

#include "input/KaltoPlatform.h"
#include "input/KaltoTypes.h"

namespace ZQ::Kalto {

// Starts the library (once): its platform, the history of the 17 channels, the
// callback table, the definition managers and a machine per channel. Without platform
// memory the library stays empty and Update does nothing.
void Initialize(IPlatform* platform);
// Stamps the sample with the channel's next sample number and runs the channel's
// machine; 1, or 0 for a channel outside 0 to 16 or without a machine.
int32_t Update(int32_t channel, Input& input);
// A named gesture callback; returns the callback table's health.
bool RegisterCallback(const char* name, Callback callback, void* userData);
// The per-sample callback of the machine definition of that name (replacing any);
// false when no definition has the name.
bool RegisterRealtimeCallback(const char* definitionName, Callback callback, void* userData);
// Attaches the definition of that name to the channel's machine; a name no definition
// has detaches it. False for a channel outside 0 to 16 or without a machine.
bool SetActiveConfig(int32_t channel, const char* definitionName);
IPlatform* Platform();
// Registers the ten kinds the factory makes (Initialize does it).
void FactoryInitialize();

}  // namespace ZQ::Kalto
