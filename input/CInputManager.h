#pragma once
// The game's single input service, g_inputMgr. Once per frame it reads every remote
// through the device manager, hands each port's sensor state to the gesture library,
// turns buttons and analog values into the port's event table through the port's key
// map, and runs rumble; game code then polls GetValue. It also keeps each port's
// pointer, assigns remote channels to game ports, applies control schemes (key maps
// and event types) and owns the two resource handlers of controller records.
//
// A channel is a remote's radio channel (0 to 3), a port a game input slot (0 to 3);
// an event indexes a port's event table; a key is a button mask or an analog byte's
// index of the device state. Main thread.

#include <cstdint>

#include "core/CVector2.h"
#include "input/CControllerConfigProfile.h"
#include "input/CDeviceManager.h"
#include "input/CGameControllerDef.h"
#include "input/Keymap.h"

class IHookInput;

class CInputManager {
 public:
  static constexpr int kNumPorts = 4;
  // The HOME button's event; it reads 1 on every port while any remote holds HOME.
  static constexpr uint16_t kEventHome = ::kEventHome;

  // Start-up: the resource handlers, the gesture library with its configuration on
  // the four channels, and the remote library's memory.
  void Init();
  // Once: the controller definitions from the control-scheme profiles.
  void InitializeControllers();
  // The per-frame update; the frame time in frames of 1/59.94 s (1.0 in blocking loops).
  void Update(float frames);

  // The value of an event on a port, through the installed hook when there is one.
  int32_t GetValue(uint8_t port, uint16_t event, uint32_t controlIndex, uint8_t mode) const;
  // The value of the port's event table: 0 without a table, or when the mode is set
  // and the port's definition does not allow the control index in it.
  int32_t DefaultGetValue(uint8_t port, uint16_t event, uint32_t controlIndex, uint8_t mode) const;
  // The value of an event for as long as its key is held, through the hook as GetValue:
  // a press-edge event reports only the frame of the press, and this its raw value
  // every frame the key stays down (what a hold, such as a handbrake, needs); any
  // other event its table value.
  int32_t GetHeldValue(uint8_t port, uint16_t event) const;
  // Installs (null: removes) the input hook (not owned).
  void SetHook(IHookInput* hook) { m_hook = hook; }
  IHookInput* GetHook() const { return m_hook; }

  // The port's pointer in screen pixels, placed in the port's split-screen view. Until
  // an update has placed it (SetPointerCoords) the pointer is the centre of the port's
  // view, which is what the pointer processing gives a remote whose camera has never
  // seen the screen.
  void GetPointerCoords(uint8_t port, CVector2& out) const;
  void SetPointerCoords(uint8_t port, const CVector2& point);
  bool IsPointerPlaced(uint8_t port) const { return m_pointerPlaced[port & 3]; }
  // Every port's pointers back to their start: none placed, all at the origin.
  void ResetPointers();
  void SetRawPointerCoords(uint8_t port, const CVector2& point);
  void SetFEPointerCoords(uint8_t port, const CVector2& point);
  CVector2 GetRawPointerCoords(uint8_t port) const { return m_rawPointer[port & 3]; }
  CVector2 GetFEPointerCoords(uint8_t port) const { return m_fePointer[port & 3]; }

  // Records the channel (-1: none) and gives it to the port.
  void SetController(uint8_t port, int8_t channel);
  // The port's key map in a multiplayer game, else the shared current key map.
  void SetKeymap(uint8_t port, KEYMAP* keymap);
  KEYMAP* GetCurrentKeymap() const { return m_currentKeymap; }

  // Rumble: starts an effect on the port's device unless refused (pause screen up, the
  // port blocked); in multiplayer with at most one local player every request goes to
  // port 0.
  void SetFeedback(uint8_t port, uint8_t effect, uint8_t actuator, float parameter, float duration);
  void SetBlockVibrations(bool block, uint8_t port);
  // The options' block; blocking stops both actuators of the port at once.
  void SetMasterBlockVibrations(bool block, uint8_t port);
  void StopAllVibrations();

  // (Re)assigns channels to ports; returns the device count. With onlyIfChanged, only
  // when the device manager saw a connection change.
  uint8_t CheckControllers(bool onlyIfChanged);
  void SetAutoAssign(bool on) { m_autoAssign = on; }
  // Single-player lock: the channel on port 0, ports 1 to 3 empty.
  void SetSPLockedPort(int8_t channel);
  bool IsAnyControllerAttached() const;
  // Starts waiting for a lost controller unless the channel is connected (-1: any).
  void SetBadControllerPort(int8_t channel);
  bool IsWaitingForController() const { return m_waitingForController; }
  // Some ready port shows a pressed button other than HOME, a stick deflection, or a
  // key of the host that works no part of the remote (WPADIsOtherKeyHeld).
  bool GetInputAnyDevice() const;
  bool IsReady(int8_t port) const;
  static bool IsActive(int8_t channel) { return CDeviceManager::IsActive(channel); }
  // The channel of the first port whose key map gave a nonzero value this frame.
  int8_t GetFirstActiveChannel() const { return m_firstActiveChannel; }

  // Clears held and current values of every assigned port's events.
  void Reset();
  void ResetCurrentInputsOnly();
  // Held buttons count as released: each entry's current value becomes its held one.
  void ResetToIgnoreCurrentlyHeldButtons();

  // Control schemes.
  void AllocateDefinitions(uint32_t count);
  bool _AddGameControllerDef(const CGameControllerDef& definition);
  // Applies a control scheme to a port: its definition's keys into the port's key map
  // and event types, then its profile; nothing for a slot without a definition.
  void SetGameControllerConfiguration(int32_t slot, uint8_t port);
  void UpdateButtonEventMapping(const SButtonRemap* remap, int count, uint8_t port, int32_t slot);
  void UpdateEventKeyType(uint32_t actionId, EVENT_ENTRY& entry, uint8_t port);
  // The definition of the port's scheme; null when there is none.
  CGameControllerDef* GetCurrentControllerDefinition(uint8_t port);
  const CGameControllerDef* GetCurrentControllerDefinition(uint8_t port) const;
  uint32_t GetDefinitionCount() const { return m_definitionsAdded; }
  // The definition of a scheme's slot; null when there is none.
  const CGameControllerDef* GetControllerDefinition(int32_t slot) const {
    return const_cast<CInputManager*>(this)->DefinitionOfSlot(slot);
  }
  // The control scheme added index-th; null past the count.
  const CGameControllerDef* GetDefinition(uint32_t index) const {
    return index < m_definitionsAdded ? &m_definitions[index] : nullptr;
  }

  CDeviceManager& GetDeviceManager() { return m_deviceManager; }
  const CDeviceManager& GetDeviceManager() const { return m_deviceManager; }

 private:
  // The value in the port's event table, as DefaultGetValue; held, a press-edge event
  // gives its raw value while its key is down instead.
  int32_t TableValue(uint8_t port, uint16_t event, uint32_t controlIndex, uint8_t mode, bool held) const;
  // A value as the installed hook passes it on (unchanged without a hook).
  int32_t ThroughHook(int32_t value, uint8_t port, uint16_t event, uint32_t controlIndex, uint8_t mode) const;
  // Each assigned port's pointer places the crosshair of its view's HUD (the port's
  // avatar's, else the active one), in the view's own screen units; nothing moves
  // while a tutorial is asked for or showing.
  void UpdatePointerCursors();
  // The split layout the pointer is mapped by (0 outside multiplayer levels) and the
  // offset of the port's view in it.
  static int32_t PointerViewLayout();
  static CVector2 PointerViewOffset(uint8_t port);
  void UpdateWaitForController();
  void UpdatePortEvents(uint8_t port);
  void ApplyKeymap(uint8_t port, const SInputState& state, EVENT_ENTRY* table);
  bool RumbleRefused(uint8_t* port) const;
  void AssignChannel(uint8_t port, int8_t channel);
  void CheckControllersMultiplayer();
  void CheckControllersSinglePlayer();
  CGameControllerDef* DefinitionOfSlot(int32_t slot);
  void WriteButtonArray(const int16_t buttons[kNumControlEvents], uint8_t port);

  IHookInput* m_hook = nullptr;
  CDeviceManager m_deviceManager;
  KEYMAP* m_currentKeymap = nullptr;
  KEYMAP* m_portKeymaps[kNumPorts] = {};
  bool m_rumbleBlocked[kNumPorts] = {};
  bool m_rumbleMasterBlock[kNumPorts] = {};
  bool m_autoAssign = true;
  int8_t m_assignedChannel[kNumPorts] = {};
  int8_t m_firstActiveChannel = -1;
  bool m_waitingForController = false;
  int8_t m_waitedChannel = -1;
  CGameControllerDef* m_definitions = nullptr;
  uint32_t m_definitionsAdded = 0;
  uint32_t m_definitionCapacity = 0;
  int16_t m_portScheme[kNumPorts] = {};
  CVector2 m_pointer[kNumPorts] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  bool m_pointerPlaced[kNumPorts] = {};
  CVector2 m_rawPointer[kNumPorts] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  CVector2 m_fePointer[kNumPorts] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
};

extern CInputManager g_inputMgr;
