// The input manager's ports: channels given to ports, the single-player lock, lost
// controllers, and rumble requests.

#include "game/CGameSettings.h"
#include "game/PauseReasons.h"
#include "game/SCoreGameSettings.h"
#include "input/CInputManager.h"
#include "input/ChannelConnection.h"
#include "input/InputSteps.h"

// Keeps the recorded channel and the device manager's port in step, so a port is to be changed
// through here and not in one place alone. The port is not checked: callers must pass 0 to 3.
void CInputManager::AssignChannel(uint8_t port, int8_t channel) {
  m_assignedChannel[port] = channel;
  m_deviceManager.SetGamePort(port, channel);
}

void CInputManager::SetController(uint8_t port, int8_t channel) {
  if (port >= kNumPorts) return;
  AssignChannel(port, channel < 0 || channel >= kNumChannels ? static_cast<int8_t>(-1) : channel);
}

// Switching auto-assignment off wins even over a forced call: the ports stay as they are and just
// the count comes back.
uint8_t CInputManager::CheckControllers(bool onlyIfChanged) {
  if ((onlyIfChanged && !m_deviceManager.HasChanged()) || !m_autoAssign) return m_deviceManager.GetNumDevices();
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  const bool assembling = kestrel::input::g_steps.assemblingPlayers != nullptr && kestrel::input::g_steps.assemblingPlayers();
  const bool multiplayer = g_GameSettings.IsMultiplayer() || assembling;
  // The null test guards CheckControllersMultiplayer, which dereferences the core settings without
  // checking them.
  if (multiplayer && core != nullptr) {
    CheckControllersMultiplayer();
  } else {
    CheckControllersSinglePlayer();
  }
  return m_deviceManager.GetNumDevices();
}

// Players take the first ports with their stored channels, other active channels follow in
// ascending order, and the ports left over are emptied. With two players on channels 2 and 0 and
// all four remotes active, ports 0 to 3 get channels 2, 0, 1 and 3.
void CInputManager::CheckControllersMultiplayer() {
  const SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const int players = std::min<int>(core.mpPlayerCount, kNumPorts);
  const bool keep = (core.mpSessionFlags & SCoreGameSettings::kPortsLocked) != 0;
  bool used[kNumChannels] = {};
  for (int player = 0; player < players; ++player) {
    const int8_t stored = static_cast<int8_t>(core.mpPlayers[player].controllerId);
    const int8_t channel = stored >= 0 && stored < kNumChannels ? stored : static_cast<int8_t>(-1);
    if (!keep && channel != m_deviceManager.GetPortNum(static_cast<uint8_t>(player))) {
      AssignChannel(static_cast<uint8_t>(player), channel);
    }
    // Read back instead of reusing the stored channel: with the ports locked the port may hold
    // another one, and that is the one the second loop must not hand out again.
    const int8_t held = m_deviceManager.GetPortNum(static_cast<uint8_t>(player));
    if (held >= 0) used[held] = true;
  }
  int port = players;
  for (int8_t channel = 0; channel < kNumChannels && port < kNumPorts; ++channel) {
    if (used[channel] || !CDeviceManager::IsActive(channel)) continue;
    AssignChannel(static_cast<uint8_t>(port++), channel);
  }
  for (; port < kNumPorts; ++port) AssignChannel(static_cast<uint8_t>(port), -1);
}

// Fills ports with active channels in ascending order, stepping over a port that holds the locked
// channel. With channel 2 locked on port 0 and channels 0 and 2 active, channel 0 goes to port 1
// and ports 2 and 3 are emptied.
void CInputManager::CheckControllersSinglePlayer() {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  const int8_t locked = core != nullptr && core->lockedPort < kNumChannels ? static_cast<int8_t>(core->lockedPort)
                                                                          : static_cast<int8_t>(-1);
  int port = 0;
  for (int8_t channel = 0; channel < kNumChannels && port < kNumPorts; ++channel) {
    if (locked >= 0 && m_deviceManager.GetPortNum(static_cast<uint8_t>(port)) == locked) ++port;
    // Stepping over the locked port can move past the last one, and AssignChannel would then write
    // outside its array.
    if (port >= kNumPorts) break;
    if (CDeviceManager::IsActive(channel) && channel != locked) AssignChannel(static_cast<uint8_t>(port++), channel);
  }
  for (; port < kNumPorts; ++port) AssignChannel(static_cast<uint8_t>(port), -1);
}

void CInputManager::SetSPLockedPort(int8_t channel) {
  AssignChannel(0, channel < 0 || channel >= kNumChannels ? static_cast<int8_t>(-1) : channel);
  for (uint8_t port = 1; port < kNumPorts; ++port) AssignChannel(port, -1);
}

bool CInputManager::IsAnyControllerAttached() const {
  for (int8_t channel = 0; channel < kNumChannels; ++channel) {
    if (CDeviceManager::IsActive(channel)) return true;
  }
  return false;
}

// A connected channel returns early and leaves a wait already under way untouched.
void CInputManager::SetBadControllerPort(int8_t channel) {
  if (channel >= 0 && CDeviceManager::IsActive(channel)) return;
  m_waitingForController = true;
  m_waitedChannel = channel < 0 || channel >= kNumChannels ? static_cast<int8_t>(-1) : channel;
}

// Whether a rumble request is refused; moves it to port 0 in multiplayer with at most
// one local player.
bool CInputManager::RumbleRefused(uint8_t* port) const {
  if (kestrel::game::g_pauseReasons != 0) return true;
  // The redirect comes before the block tests, so port 0's blocks decide for a redirected request.
  if (g_GameSettings.IsMultiplayer() && g_GameSettings.GetLocalPlayerCount() <= 1) *port = 0;
  return *port >= kNumPorts || m_rumbleBlocked[*port] || m_rumbleMasterBlock[*port];
}

void CInputManager::SetFeedback(uint8_t port, uint8_t effect, uint8_t actuator, float parameter, float duration) {
  if (RumbleRefused(&port)) return;
  m_deviceManager.SetActuatorState(port, effect, actuator, parameter, duration);
}

void CInputManager::SetBlockVibrations(bool block, uint8_t port) {
  if (port < kNumPorts) m_rumbleBlocked[port] = block;
}

void CInputManager::SetMasterBlockVibrations(bool block, uint8_t port) {
  if (port >= kNumPorts) return;
  m_rumbleMasterBlock[port] = block;
  if (block) {
    // Sent straight to the device manager, since SetFeedback would refuse the stop now that the
    // block is set.
    m_deviceManager.SetActuatorState(port, 0, 0, 0.0f, 1.0f);
    m_deviceManager.SetActuatorState(port, 0, 1, 0.0f, 1.0f);
  }
}

void CInputManager::StopAllVibrations() {
  for (uint8_t port = 0; port < kNumPorts; ++port) {
    // A copy, because RumbleRefused may rewrite it to 0; done to the loop counter, that would keep
    // the loop from ending.
    uint8_t target = port;
    if (RumbleRefused(&target)) continue;
    m_deviceManager.SetActuatorState(target, 0, 0, 0.0f, 1.0f);
    m_deviceManager.SetActuatorState(target, 0, 1, 0.0f, 1.0f);
  }
  m_deviceManager.UpdateActuators(1.0f);
}
