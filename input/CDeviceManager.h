#pragma once
// The input devices (remotes) and the ports they are bound to. No device is connected:
// there are no devices and no ports, a device has no port (-1) and a port no event
// table (null).

struct SKeymapEntry;

class CDeviceManager {
 public:
  static int GetNumDevices();
  static int GetNumPorts();
  // The port of a device, -1 when the device has none.
  static int GetPortNum(int device);
  // The event table of a port, or null.
  static SKeymapEntry* GetEventTable(int port);
};

class CRevDevice {
 public:
  // True when that remote has no Nunchuk attached; false when there is no such remote.
  static bool IsMissingNunchuk(int device);
  // Pointer (infra-red) input on or off.
  static bool sm_bDPDsEnabled;
};
