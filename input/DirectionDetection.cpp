#include "input/DirectionDetection.h"

#include "input/CInputManager.h"

namespace {

constexpr int kChannels = 4;
constexpr int kSamples = 3;

struct KpadRing {
  int32_t writeIndex = 0;
  KPADStatus samples[kSamples];
};
KpadRing g_kpadRings[kChannels];

struct RunKey {
  bool running = false;
  bool runningLastFrame = false;
};
RunKey g_runKeys[kChannels];

}  // namespace

void updateDirectionDetection(int32_t channel, const KPADStatus& sample) {
  if (channel < 0 || channel >= kChannels) return;
  KpadRing& ring = g_kpadRings[channel];
  KPADStatus recorded = sample;
  recorded.nunchukAcc.y += 1.0f;
  ring.samples[ring.writeIndex] = recorded;
  ring.writeIndex = (ring.writeIndex + 1) % kSamples;
}

KPADStatus getLatestKpadRead(int32_t channel) {
  if (channel < 0 || channel >= kChannels) return KPADStatus{};
  const KpadRing& ring = g_kpadRings[channel];
  return ring.samples[(ring.writeIndex + 2) % kSamples];
}

bool checkForRunning(int32_t port) {
  if (port < 0 || port >= kChannels) return false;
  RunKey& key = g_runKeys[port];
  key.runningLastFrame = key.running;
  key.running = g_inputMgr.GetValue(static_cast<uint8_t>(port), kEventRun, 0, 0) != 0;
  return key.running;
}

bool isRunning(int32_t port) { return port >= 0 && port < kChannels && g_runKeys[port].running; }
