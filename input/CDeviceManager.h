#pragma once
// The four game ports' devices (one remote channel each, or none) and the connection
// state of the four remote channels. Each frame it probes every channel, debounces
// connection changes over eight probes, resets a device when its remote (re)connects,
// follows the single-player remote lock, marks remotes without a Nunchuk, and reads
// every assigned device. It lives inside the input manager. Main thread.

#include <cstdint>

#include "input/CRevDevice.h"

class CDeviceManager {
 public:
  // The remote library's memory callbacks: blocks of the second memory arena. The
  // input manager's start-up installs them and starts the library.
  static void* WPadAllocCB(uint32_t size);
  static uint8_t WPadFreeCB(void* block);

  // The per-frame update.
  void Update();
  // Gives the port a channel (-1: none), resets and reads its device and recounts the
  // devices.
  void SetGamePort(uint8_t port, int8_t channel);
  // The number of leading ports, from port 0, that have a channel.
  uint8_t GetNumDevices() const { return m_deviceCount; }
  static uint8_t GetMaxDevices() { return 4; }
  static uint8_t GetNumPorts() { return CRevDevice::MAX_NUM_PORTS; }
  // The port's device state while its channel is connected and supported; else null.
  const SInputState* GetDeviceState(uint8_t port) const;
  // The port's event table; null when the port has no channel.
  EVENT_ENTRY* GetEventTable(uint8_t port);
  const EVENT_ENTRY* GetEventTable(uint8_t port) const;
  // A channel below 4 whose state is ready (with or without its Nunchuk).
  static bool IsActive(int8_t channel);
  // The channel assigned to the port (-1: none, or a port above 3).
  int8_t GetPortNum(uint8_t port) const;
  // The first counted port holding the channel, or -1.
  int8_t GetDeviceFromPort(int8_t channel) const;
  // The channel's state (ChannelConnection.h); -1 for a channel above 3.
  static int32_t GetCurrentState(int32_t channel);
  // Starts a rumble effect on the port's device; returns 1.
  int32_t SetActuatorState(uint8_t port, int32_t effect, uint8_t actuator, float parameter, float duration);
  // Runs the motors of the counted devices for the frame time (frames).
  void UpdateActuators(float frames);
  // Set when the set of connected channels changed in the last update.
  bool HasChanged() const { return m_changed; }
  // The video retrace count at the last update.
  uint32_t GetUpdateFrame() const { return m_updateFrame; }

  CRevDevice& GetDevice(uint8_t port) { return m_devices[port]; }
  const CRevDevice& GetDevice(uint8_t port) const { return m_devices[port]; }

 private:
  void UpdateChannel(int8_t channel);
  void FollowLockedRemote(int8_t channel);
  void TellAvatarOfPort(int8_t port);
  void UpdateChangedFlag();

  CRevDevice m_devices[CRevDevice::MAX_NUM_PORTS];
  uint8_t m_deviceCount = 0;
  bool m_changed = true;
  uint32_t m_updateFrame = 0;
};
