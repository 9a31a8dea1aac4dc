/*
 * Answers which key an action has, and the reverse, by scanning the bindings in the order they
 * were added, so the first match wins. The mode check goes through eventBindings instead, which
 * AddBinding leaves alone.
 */
#include "input/CGameControllerDef.h"

#include "input/ControlEvents.h"

void CGameControllerDef::Reset() { *this = CGameControllerDef{}; }

int16_t CGameControllerDef::LookupKey(uint32_t actionId) const {
  for (uint32_t i = 0; i < bindingCount; ++i) {
    if (bindings[i].actionId != actionId) continue;
    // A key id that is no controller key does not end the search; a later binding of the same
    // action may still match.
    if (const SControllerKey* key = FindControllerKey(bindings[i].keyId)) return static_cast<int16_t>(key->keyCode);
  }
  return -1;
}

uint32_t CGameControllerDef::LookupXDDKeyCRC(uint32_t actionId) const {
  for (uint32_t i = 0; i < bindingCount; ++i) {
    if (bindings[i].actionId == actionId) return bindings[i].keyId;
  }
  return static_cast<uint32_t>(-1);
}

uint32_t CGameControllerDef::GetKeyAction(uint32_t keyId) const {
  for (uint32_t i = 0; i < bindingCount; ++i) {
    if (bindings[i].keyId == keyId) return bindings[i].actionId;
  }
  return static_cast<uint32_t>(-1);
}

bool CGameControllerDef::IsAnalogAxis(uint32_t keyId) { return IsAnalogAxisKeyId(keyId); }

bool CGameControllerDef::IsAnalog(uint32_t keyId) { return IsAnalogKeyId(keyId); }

bool CGameControllerDef::IsEventValidInMode(uint32_t controlIndex, uint8_t mode) const {
  if (mode == 0 || controlIndex >= kMaxBindings || eventBindings[controlIndex] < 0) return true;
  // Every bit asked for must be set: flags 0x05 pass mode 0x04 but refuse 0x06.
  return (bindings[eventBindings[controlIndex]].modeFlags & mode) == mode;
}

void CGameControllerDef::AddBinding(uint32_t actionId, uint32_t keyId, uint8_t modeFlags) {
  if (bindingCount >= kMaxBindings) return;
  bindings[bindingCount++] = SControllerBinding{actionId, keyId, modeFlags};
}
