/*
 * Turns Nunchuk swings into reload, turn-around and stance actions. updateDirectionDetection feeds
 * samples into small rings kept per channel; directionDetection maps a port to its channel, sums
 * the ring on each axis and passes the dominant direction to Act. Run keys are kept per port
 * instead, and checkForRunning must refresh them before directionDetection for it to see this
 * frame's state. One wait after a motion is shared by all ports.
 */
#include "input/DirectionDetection.h"

#include <cmath>

#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/PauseReasons.h"
#include "input/CInputManager.h"
#include "input/GestureDebugHooks.h"
#include "input/GestureOptions.h"
#include "input/IInputPlayer.h"
#include "input/InputServices.h"
#include "input/PortPlayer.h"
#include "input/SimulatedInput.h"
#include "scene/IAvatarContext.h"

namespace {

constexpr int kChannels = 4;
constexpr int kSamples = 3;
constexpr int kAccelerations = 5;
constexpr int kVerticals = 7;
constexpr int32_t kRefractoryFrames = 8;
constexpr float kDirectionThreshold = 0.3f;
// The pause state in which motions are still detected.
constexpr uint16_t kPauseKeepsMotions = kestrel::game::kTutorial;
constexpr uint16_t kEventReload = 16;

// Each index names the slot to be written next, which is also the oldest once the ring is full.
// Slots not yet written count as zero in the sums.
struct ChannelRecord {
  int32_t writeIndex = 0;
  KPADStatus samples[kSamples];
  float accelerations[kAccelerations] = {};
  int32_t accelerationIndex = 0;
  float verticals[kVerticals] = {};
  int32_t verticalIndex = 0;
};
ChannelRecord g_channels[kChannels];

struct RunKey {
  bool running = false;
  bool runningLastFrame = false;
};
RunKey g_runKeys[kChannels];

// The detector's wait after a motion, shared by every port.
struct Refractory {
  bool triggered = false;
  // Counts detector calls that get past the early returns, so time spent suspended does not use up
  // the wait.
  int32_t framesWaited = 0;
};
Refractory g_refractory;

// The motion classes the detector hands on.
enum MotionClass { kStanceDown = 2, kStanceUp = 3, kTurnAround = 4, kForward = 5, kBackward = 6 };

// Stance motions pass only while getUsingStrafe holds for the port; forward and backward reach the
// default case and trigger nothing.
void processMotionClassification(int32_t port, CDeviceManager* devices, int motionClass) {
  switch (motionClass) {
    case kStanceDown:
      if (getUsingStrafe(port)) doStanceDown(port, devices);
      break;
    case kStanceUp:
      if (getUsingStrafe(port)) doStanceUp(port, devices);
      break;
    case kTurnAround:
      do180(port, true);
      break;
    default:
      break;
  }
}

// Whether anything keeps the port's player from making motions now.
bool MotionsSuspended(int32_t port) {
  if (!kestrel::input::LevelPlaying()) return true;
  const PortPlayer player = PlayerOfPort(port);
  if (player.avatar == nullptr) return true;
  if (player.avatar->IsEnabled(IAvatarContext::kLockedFlag | IAvatarContext::kTurningLockedFlag |
                               IAvatarContext::kParachutingFlag | IAvatarContext::kShootingBlockedFlag) ||
      player.input->IsDead()) {
    return true;
  }
  // The reasons are compared as a whole, so the tutorial pause keeps motions alive only when it is
  // the sole reason.
  const uint16_t pause = kestrel::game::g_pauseReasons;
  if (pause != 0 && pause != kPauseKeepsMotions) return true;
  return usingGunPeripheral(port, g_GameSettings.CurrentLevelIsMultiplayer());
}

void Act(int32_t port, char axis, bool positive) {
  const bool multiplayer = g_GameSettings.CurrentLevelIsMultiplayer();
  CDeviceManager* devices = &g_inputMgr.GetDeviceManager();
  if (axis == 'x' && positive) {
    if (!usingReloadGesture(port, multiplayer)) return;
    // Writing the event entry makes the swing look like a pressed reload button to readers of the
    // table.
    if (EVENT_ENTRY* table = devices->GetEventTable(static_cast<uint8_t>(port))) table[kEventReload].current = 1;
    ReloadHack();
  } else if (axis == 'x') {
    if (using180Gesture(port, multiplayer)) processMotionClassification(port, devices, kTurnAround);
  } else if (axis == 'y') {
    if (!usingStanceGesture(port, multiplayer)) return;
    processMotionClassification(port, devices, positive ? kStanceDown : kStanceUp);
    if (positive) {
      CrouchHack();
    } else {
      JumpHack();
    }
  } else {
    processMotionClassification(port, devices, positive ? kBackward : kForward);
  }
}

}  // namespace

void updateDirectionDetection(int32_t channel, const KPADStatus& sample) {
  if (channel < 0 || channel >= kChannels) return;
  ChannelRecord& record = g_channels[channel];
  KPADStatus recorded = sample;
  // A rest reading of -1 on y becomes 0. Without the shift, three resting samples would sum to -3
  // and make y look like the dominant axis.
  recorded.nunchukAcc.y += 1.0f;
  record.samples[record.writeIndex] = recorded;
  record.writeIndex = (record.writeIndex + 1) % kSamples;
  record.accelerations[record.accelerationIndex] = sample.accValue;
  record.accelerationIndex = (record.accelerationIndex + 1) % kAccelerations;
  // Only readings above 0 or below -2 are kept: -1 gives 0 and is dropped, while -2.5 gives 1.5
  // and is stored.
  if (std::fabs(sample.acc.y + 1.0f) > 1.0f) {
    record.verticals[record.verticalIndex] = sample.acc.y;
    record.verticalIndex = (record.verticalIndex + 1) % kVerticals;
  }
}

KPADStatus getLatestKpadRead(int32_t channel) {
  if (channel < 0 || channel >= kChannels) return KPADStatus{};
  const ChannelRecord& record = g_channels[channel];
  // Adding 2 modulo 3 steps back one slot without going negative: writeIndex 0 gives slot 2. The
  // copy returned carries the shifted Nunchuk y.
  return record.samples[(record.writeIndex + 2) % kSamples];
}

float getNormalizedAccum(int32_t channel) {
  if (channel < 0 || channel >= kChannels) return 0.0f;
  float sum = 0.0f;
  for (float value : g_channels[channel].accelerations) sum += value;
  return sum / kAccelerations;
}

float getNormalizedYMagAccum(int32_t channel) {
  if (channel < 0 || channel >= kChannels) return 0.0f;
  const ChannelRecord& record = g_channels[channel];
  // The sum skips the newest entry and the slot to be overwritten next, leaving five of seven,
  // hence the division by 5. With verticalIndex 0, slots 6 and 0 are skipped.
  const int32_t before = record.verticalIndex == 0 ? kVerticals - 1 : record.verticalIndex - 1;
  float sum = 0.0f;
  for (int32_t i = 0; i < kVerticals; ++i) {
    if (i == record.verticalIndex || i == before) continue;
    PRINT_string(kGestureDebugChannel, "%i = %f\n", i, static_cast<double>(record.verticals[i]));
    sum += record.verticals[i];
  }
  return sum / 5.0f;
}

bool checkForRunning(int32_t port) {
  if (port < 0 || port >= kChannels) return false;
  RunKey& key = g_runKeys[port];
  // Call this once per frame and port; a second call would overwrite the previous frame's state
  // with the current one.
  key.runningLastFrame = key.running;
  key.running = g_inputMgr.GetValue(static_cast<uint8_t>(port), kEventRun, 0, 0) != 0;
  return key.running;
}

bool isRunning(int32_t port) { return port >= 0 && port < kChannels && g_runKeys[port].running; }

void directionDetection(int32_t port) {
  if (port < 0 || port >= kChannels || MotionsSuspended(port)) return;
  const int8_t channel = g_inputMgr.GetDeviceManager().GetPortNum(static_cast<uint8_t>(port));
  if (channel < 0 || channel >= kChannels) return;
  const ChannelRecord& record = g_channels[channel];
  const KPADStatus newest = getLatestKpadRead(channel);
  const float a = newest.nunchukAccValue - 1.0f;
  // Higher sensitivity lowers the bar: 0.5 gives a threshold of 1.0, so the raw magnitude must
  // exceed 2.0, while 1.0 gives 0.5 and needs more than 1.5.
  const float threshold = 1.0f + (0.5f - getGestureSensitivity(port, g_GameSettings.CurrentLevelIsMultiplayer()));
  const bool running = isRunning(port);
  if (running) g_refractory = Refractory{};
  if (g_refractory.triggered) {
    // The first eight calls after a motion return here; the ninth clears the wait and may detect a
    // new motion at once. Running cancels the wait above.
    if (++g_refractory.framesWaited < kRefractoryFrames + 1) return;
    g_refractory = Refractory{};
  }
  if (!(a > threshold)) return;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  for (const KPADStatus& sample : record.samples) {
    x += sample.nunchukAcc.x;
    y += sample.nunchukAcc.y;
    z += sample.nunchukAcc.z;
  }
  // The dominant axis; while running it must also beat z. z counts only when neither
  // x nor y dominates the other.
  char axis = 0;
  float sum = 0.0f;
  if (std::fabs(x) > std::fabs(y)) {
    if (!running || std::fabs(x) > std::fabs(z)) {
      axis = 'x';
      sum = x;
    }
  } else if (std::fabs(y) > std::fabs(x)) {
    if (!running || std::fabs(y) > std::fabs(z)) {
      axis = 'y';
      sum = y;
    }
  } else if (std::fabs(z) > std::fabs(x) && std::fabs(z) > std::fabs(y)) {
    axis = 'z';
    sum = z;
  }
  if (axis == 0 || !(std::fabs(sum) > kDirectionThreshold)) return;
  // The wait starts before Act and even if the player's options make Act ignore the motion.
  g_refractory.triggered = true;
  g_refractory.framesWaited = 0;
  Act(port, axis, sum > 0.0f);
}

// Also drops the run-key state and any wait in progress, so the next strong swing can count
// immediately.
void resetDirectionDetection() {
  for (ChannelRecord& record : g_channels) record = ChannelRecord{};
  for (RunKey& key : g_runKeys) key = RunKey{};
  g_refractory = Refractory{};
}
