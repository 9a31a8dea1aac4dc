/*
 * Tracks which remote channels have a remote and reads the device of each port that has a channel.
 * Update saves the old connection states, probes the channels, reads the devices and then compares
 * old with new, so its steps depend on their order. Connection records are global and indexed by
 * channel, while devices are indexed by port; GetPortNum and GetDeviceFromPort translate between
 * the two. The lookups rely on the states the last Update left.
 */
#include "input/CDeviceManager.h"

#include "core/MEM2.h"
#include "game/CGameSettings.h"
#include "game/PauseReasons.h"
#include "game/SCoreGameSettings.h"
#include "input/CInputManager.h"
#include "input/ChannelConnection.h"
#include "input/IInputPlayer.h"
#include "platform/wpad/KPAD.h"
#include "render/CScreen.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"

namespace {

bool Connected(int32_t state) { return state == kChannelReady || state == kChannelNoNunchuk; }

}  // namespace

void* CDeviceManager::WPadAllocCB(uint32_t size) {
  return MEM2_alloc("CDeviceManager.cpp:WPadAllocCB", static_cast<int32_t>(size), 0x580);
}

uint8_t CDeviceManager::WPadFreeCB(void* block) {
  MEM2_free(block);
  return 1;
}

void CDeviceManager::Update() {
  // The remote speaker step: the speaker service is never initialised (WiimoteSpeaker.h).
  for (ChannelConnection& connection : g_channelConnections) connection.previous = connection.current;
  for (int8_t channel = 0; channel < kNumChannels; ++channel) UpdateChannel(channel);
  for (CRevDevice& device : m_devices) {
    const int8_t channel = device.GetChannel();
    if (channel < 0) continue;
    device.Update();
    // Checked again after the read, so a remote lost meanwhile drops to no remote before
    // UpdateChangedFlag compares the states.
    if (!CRevDevice::IsSupported(channel, true)) g_channelConnections[channel].current = kChannelNoRemote;
  }
  UpdateChangedFlag();
  m_updateFrame = CScreen::GetVSyncs();
}

void CDeviceManager::UpdateChannel(int8_t channel) {
  ChannelConnection& connection = g_channelConnections[channel];
  uint32_t type = WPAD_DEV_NONE;
  const int32_t probe = WPADProbe(channel, &type);
  // A busy probe leaves no entry. No error or a positive result is stored as 1, other errors as 0,
  // and the index wraps from 7 to 0, so the ring holds the last eight answers.
  if (probe != WPAD_ERR_BUSY) {
    connection.probes[connection.probeIndex] = probe == WPAD_ERR_NONE || probe > 0 ? 1 : 0;
    connection.probeIndex = static_cast<int16_t>((connection.probeIndex + 1) % 8);
  }
  const int8_t port = GetDeviceFromPort(channel);
  if (!CRevDevice::IsSupported(channel, true)) {
    if (connection.current == kChannelReady) TellAvatarOfPort(port);
    connection.current = kChannelNoRemote;
    return;
  }
  // The state is still that of the last update here, so this must run before ready is set below,
  // or a reconnected remote would go unnoticed.
  if (connection.current == kChannelNoRemote) {
    // A newly connected remote. The device reset is that of the port holding the
    // channel: another port's device keeps its events.
    if (port >= 0) {
      CRevDevice& device = m_devices[port];
      device.SetActuatorFX(0, 0, 0.0f, 0.0f);
      device.Reset();
    }
    KPADSetAccParam(channel, 0.0f, 1.0f);
    TellAvatarOfPort(port);
  }
  connection.current = kChannelReady;
  FollowLockedRemote(channel);
  const int32_t again = WPADProbe(channel, &type);
  // Busy keeps the previous mark, so the state does not flip between ready and no Nunchuk on a
  // busy frame. An error of another kind clears it.
  if (again == WPAD_ERR_NONE) {
    connection.nunchukMissing = type != WPAD_DEV_NUNCHUK && type != WPAD_DEV_NOT_FOUND;
  } else if (again != WPAD_ERR_BUSY) {
    connection.nunchukMissing = false;
  }
  if (connection.nunchukMissing) connection.current = kChannelNoNunchuk;
}

// The single-player lock follows its remote when it comes back on another channel.
// The lock moves only while its own channel has no remote: two remotes connected at
// once (the host accepts every connection) would otherwise take it in turns, frame
// after frame.
void CDeviceManager::FollowLockedRemote(int8_t channel) {
  SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (core == nullptr || core->lockedPort == SCoreGameSettings::kNoLockedPort || core->lockedPort == channel) return;
  if ((kestrel::game::g_pauseReasons & kestrel::game::kHomeMenu) != 0) return;
  // Channels are visited in order, so the lowest supported one takes a lost lock: with the lock on
  // 0 and remotes on 2 and 3, it moves to 2, and channel 3 then finds 2 supported and leaves it.
  if (core->lockedPort < kNumChannels && CRevDevice::IsSupported(core->lockedPort, true)) return;
  core->lockedPort = static_cast<uint8_t>(channel);
  g_inputMgr.SetSPLockedPort(channel);
}

void CDeviceManager::TellAvatarOfPort(int8_t port) {
  if (port < 0) return;
  SceneNode* avatar = CScene::g_scene.GetAvatar(port);
  IInputPlayer* player = SceneNodeCast<IInputPlayer>(avatar);
  if (player != nullptr) player->TellControllerOfPlayerIndex();
}

// Compares the connected ports with m_deviceCount, not with last frame's number, so the flag stays
// set while an assigned remote is away: ports 0 and 1 assigned with one remote connected give 1
// against 2 on every update. Losing or gaining a Nunchuk also sets it.
void CDeviceManager::UpdateChangedFlag() {
  m_changed = false;
  int connected = 0;
  for (uint8_t port = 0; port < GetNumPorts(); ++port) {
    const int8_t channel = m_devices[port].GetChannel();
    if (channel < 0 || channel >= kNumChannels) continue;
    const ChannelConnection& connection = g_channelConnections[channel];
    if (!Connected(connection.current)) continue;
    ++connected;
    if (connection.current != connection.previous) m_changed = true;
  }
  if (connected != m_deviceCount || connected == 0) m_changed = true;
}

void CDeviceManager::SetGamePort(uint8_t port, int8_t channel) {
  if (port >= GetNumPorts()) return;
  CRevDevice& device = m_devices[port];
  device.SetChannel(channel < 0 || channel >= kNumChannels ? static_cast<int8_t>(-1) : channel);
  device.Reset();
  device.Update();
  // Counting stops at the first port without a channel: channels 0, -1, 2, -1 give 1, and port 2
  // is then passed over by GetDeviceFromPort and UpdateActuators.
  m_deviceCount = 0;
  while (m_deviceCount < GetNumPorts() && m_devices[m_deviceCount].GetChannel() >= 0) ++m_deviceCount;
}

const SInputState* CDeviceManager::GetDeviceState(uint8_t port) const {
  if (port >= GetNumPorts()) return nullptr;
  const CRevDevice& device = m_devices[port];
  const int8_t channel = device.GetChannel();
  if (channel < 0 || !IsActive(channel) || !CRevDevice::IsSupported(channel, false)) return nullptr;
  return &device.GetState();
}

// Needs an assigned channel, not a connected remote, so the input manager can still clear the
// entries while GetDeviceState gives null.
EVENT_ENTRY* CDeviceManager::GetEventTable(uint8_t port) {
  if (port >= GetNumPorts() || m_devices[port].GetChannel() < 0) return nullptr;
  return m_devices[port].GetEventTable();
}

const EVENT_ENTRY* CDeviceManager::GetEventTable(uint8_t port) const {
  if (port >= GetNumPorts() || m_devices[port].GetChannel() < 0) return nullptr;
  return m_devices[port].GetEventTable();
}

bool CDeviceManager::IsActive(int8_t channel) {
  return channel >= 0 && channel < kNumChannels && Connected(g_channelConnections[channel].current);
}

int8_t CDeviceManager::GetPortNum(uint8_t port) const {
  return port < GetNumPorts() ? m_devices[port].GetChannel() : static_cast<int8_t>(-1);
}

int8_t CDeviceManager::GetDeviceFromPort(int8_t channel) const {
  for (uint8_t port = 0; port < m_deviceCount; ++port) {
    if (m_devices[port].GetChannel() == channel) return static_cast<int8_t>(port);
  }
  return -1;
}

int32_t CDeviceManager::GetCurrentState(int32_t channel) {
  if (channel < 0 || channel >= kNumChannels) return -1;
  return g_channelConnections[channel].current;
}

int32_t CDeviceManager::SetActuatorState(uint8_t port, int32_t effect, uint8_t actuator, float parameter,
                                         float duration) {
  if (port < GetNumPorts()) m_devices[port].SetActuatorFX(effect, actuator, parameter, duration);
  return 1;
}

void CDeviceManager::UpdateActuators(float frames) {
  for (uint8_t port = 0; port < m_deviceCount; ++port) m_devices[port].UpdateActuators(frames);
}
