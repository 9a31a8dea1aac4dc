#pragma once
// A controller definition: the key bound to each control action of one control-scheme
// slot, with the mode flags of each binding. One per control-scheme slot, kept by the
// input manager.

#include <cstdint>

struct SControllerBinding {
  uint32_t actionId = 0;
  uint32_t keyId = 0;
  uint8_t modeFlags = 0;
};

class CGameControllerDef {
 public:
  static constexpr int kMaxBindings = 24;

  // Name id 0, slot -1, no bindings, flags and event bindings cleared.
  void Reset();
  // The key code of the first binding of the action whose key is a controller key;
  // -1 when none.
  int16_t LookupKey(uint32_t actionId) const;
  // The key id of the first binding of the action; -1 when none.
  uint32_t LookupXDDKeyCRC(uint32_t actionId) const;
  // The action of the first binding with that key id; -1 when none.
  uint32_t GetKeyAction(uint32_t keyId) const;
  static bool IsAnalogAxis(uint32_t keyId);
  static bool IsAnalog(uint32_t keyId);
  // True when the mode is 0, the control index has no binding, or every mode bit is
  // among its binding's mode flags.
  bool IsEventValidInMode(uint32_t controlIndex, uint8_t mode) const;
  // Appends a binding while there is room.
  void AddBinding(uint32_t actionId, uint32_t keyId, uint8_t modeFlags);

  uint32_t nameId = 0;
  int32_t slot = -1;
  uint32_t bindingCount = 0;
  SControllerBinding bindings[kMaxBindings];
  bool hasAction19Key = false;  // control index 19 is bound to a key (the weapon cycle reads it)
  bool reloadFlag = false;      // read by the weapon script when a reload ends
  // Per control index: the index of the action's binding in `bindings`, -1 none.
  int8_t eventBindings[kMaxBindings] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
