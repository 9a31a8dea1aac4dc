#pragma once
// The input manager (g_inputMgr): the controllers on the four ports, their events and
// their rumble. Main thread.
//
// No controller is read: no port has a controller, so every event
// reads 0, no device shows input, no port is ready, and binding, rumble and updates
// have nothing to act on.

#include <cstdint>

struct SKeymapEntry;

class CInputManager {
 public:
  static constexpr int kNumPorts = 4;
  // The HOME button's event.
  static constexpr int kEventHome = 0x29;

  void Init();
  void InitializeControllers();
  void SetKeymap(int port, SKeymapEntry* keymap);
  // Advances every port by one step (1.0 in blocking loops, the frame time in ticks in
  // a level).
  void Update(float timeStep);
  void CheckControllers(bool force);
  // The current value of an event on a port (0 to 3); non-zero when active.
  int GetValue(int port, int event, int arg1, int arg2) const;
  // True when any device shows input.
  bool GetInputAnyDevice() const;
  void SetController(int port, int controller);
  void SetSPLockedPort(int port);
  // Effect 0 stops that actuator.
  void SetFeedback(int port, int actuator, int effect, float strength, float duration);
  void StopAllVibrations();
  void SetBlockVibrations(bool blocked, int port);
  void SetMasterBlockVibrations(bool blocked, int port);
  void Reset();
  // True when the controller on that port is ready.
  bool IsReady(int port) const;
};

extern CInputManager g_inputMgr;
