/*
 * Reads a port's extra inputs from the device state's buttons, the newest pad sample and the
 * gesture history. The last two are kept by channel, so the port is translated first; an invalid
 * port yields 0.
 */
#include "input/PortReadings.h"

#include "input/CInputManager.h"
#include "input/DirectionDetection.h"
#include "input/KaltoHistory.h"
#include "input/SInputState.h"

namespace {

bool IsPort(int port) { return port >= 0 && port < CInputManager::kNumPorts; }

}  // namespace

float PadStrafe(int port) {
  if (!IsPort(port)) return 0.0f;
  const SInputState* state = g_inputMgr.GetDeviceManager().GetDeviceState(static_cast<uint8_t>(port));
  if (state == nullptr) return 0.0f;
  if ((state->buttons & kButtonPadLeft) != 0) return -1.0f;
  if ((state->buttons & kButtonPadRight) != 0) return 1.0f;
  return 0.0f;
}

float NunchukSideways(int port) {
  if (!IsPort(port)) return 0.0f;
  const int8_t channel = g_inputMgr.GetDeviceManager().GetPortNum(static_cast<uint8_t>(port));
  // A negative channel means the port has none, and must not reach the sample lookup.
  return channel < 0 ? 0.0f : getLatestKpadRead(channel).nunchukAcc.x;
}

int RecentRemoteAccelerations(int port, CVector3* newestFirst, int capacity) {
  ZQ::Kalto::KaltoHistory* history = ZQ::Kalto::KaltoHistory::GetInstance();
  if (history == nullptr || !IsPort(port)) return 0;
  const int8_t channel = g_inputMgr.GetDeviceManager().GetPortNum(static_cast<uint8_t>(port));
  int count = 0;
  // A negative channel skips the loop, leaving the count at 0.
  for (int age = 0; channel >= 0 && age < ZQ::Kalto::KaltoHistory::kRecords && count < capacity; ++age) {
    const ZQ::Kalto::KaltoOutput* record = history->GetHistoryOutput(channel, age);
    // A null record ends the copy, so the entries stay contiguous.
    if (record == nullptr) break;
    newestFirst[count++] = CVector3(record->remoteRawAccel.x, record->remoteRawAccel.y, record->remoteRawAccel.z);
  }
  return count;
}
