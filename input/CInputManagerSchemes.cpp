// The input manager's control schemes: controller definitions built from the
// profiles, applied to a port's key map and event types.

#include <new>

#include "core/BigEndian.h"
#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "input/CInputManager.h"
#include "input/ControlEvents.h"

namespace {

// The control index of the remap row that decides whether the weapon cycle has a key.
constexpr int kWeaponCycleControl = 19;
// Events whose type the remap leaves to the key map: the action button and its twin.
constexpr uint16_t kEventAction = 12;
constexpr uint16_t kEventActionTwin = 86;

}  // namespace

void CInputManager::AllocateDefinitions(uint32_t count) {
  void* block = VOP_alloc("CInputManager.cpp:AllocateDefinitions",
                          static_cast<int32_t>(count * sizeof(CGameControllerDef)), 0);
  m_definitions = nullptr;
  m_definitionsAdded = 0;
  m_definitionCapacity = 0;
  if (block == nullptr) return;
  m_definitions = static_cast<CGameControllerDef*>(block);
  for (uint32_t i = 0; i < count; ++i) new (&m_definitions[i]) CGameControllerDef;
  m_definitionCapacity = count;
}

bool CInputManager::_AddGameControllerDef(const CGameControllerDef& definition) {
  if (m_definitions == nullptr || m_definitionsAdded >= m_definitionCapacity) return false;
  const uint32_t slot = definition.slot >= 0 ? static_cast<uint32_t>(definition.slot) : m_definitionsAdded;
  if (slot >= m_definitionCapacity) return false;
  m_definitions[slot] = definition;
  ++m_definitionsAdded;
  return true;
}

CGameControllerDef* CInputManager::DefinitionOfSlot(int32_t slot) {
  if (m_definitions == nullptr || slot < 0 || static_cast<uint32_t>(slot) >= m_definitionCapacity) return nullptr;
  return &m_definitions[slot];
}

CGameControllerDef* CInputManager::GetCurrentControllerDefinition(uint8_t port) {
  return port < kNumPorts ? DefinitionOfSlot(m_portScheme[port]) : nullptr;
}

const CGameControllerDef* CInputManager::GetCurrentControllerDefinition(uint8_t port) const {
  return const_cast<CInputManager*>(this)->GetCurrentControllerDefinition(port);
}

// The button array into the port's multiplayer key map in a multiplayer game, else
// into the shared one.
void CInputManager::WriteButtonArray(const int16_t buttons[kNumControlEvents], uint8_t port) {
  kestrel::be_u16 words[kNumControlEvents];
  for (int i = 0; i < kNumControlEvents; ++i) words[i] = static_cast<uint16_t>(buttons[i]);
  KEYMAP* keymap = g_GameSettings.IsMultiplayer() ? g_config_keymap[port & 3].data() : g_keymap.data();
  CGameSettings::ButtonArrayToKeymap(words, KeymapWords(keymap));
}

// A slot without a definition (a saved scheme the program does not have) changes
// nothing: applied, it would unbind every control of the port's key map.
void CInputManager::SetGameControllerConfiguration(int32_t slot, uint8_t port) {
  CGameControllerDef* definition = DefinitionOfSlot(slot);
  if (port >= kNumPorts || definition == nullptr) return;
  int16_t buttons[kNumControlEvents];
  for (const SControlEvent& control : g_ControlEvents) {
    buttons[control.controlIndex] = -1;
    for (uint32_t i = 0; i < definition->bindingCount; ++i) {
      const SControllerBinding& binding = definition->bindings[i];
      const SControllerKey* key = FindControllerKey(binding.keyId);
      if (binding.actionId != control.actionId || key == nullptr) continue;
      buttons[control.controlIndex] = static_cast<int16_t>(key->keyCode);
      definition->eventBindings[control.controlIndex] = static_cast<int8_t>(i);
      break;
    }
  }
  WriteButtonArray(buttons, port);
  m_portScheme[port] = static_cast<int16_t>(slot);
  EVENT_ENTRY* table = m_deviceManager.GetEventTable(port);
  if (table != nullptr && m_definitionsAdded > 0) {
    for (const SControlEvent& control : g_ControlEvents) UpdateEventKeyType(control.actionId, table[control.event], port);
  }
  CControllerConfigProfile* profile = CControllerConfigProfile::GetProfile(slot);
  gControllerProfiles[port] = profile;
  if (profile != nullptr) profile->Activate(port);
}

void CInputManager::UpdateEventKeyType(uint32_t actionId, EVENT_ENTRY& entry, uint8_t port) {
  const CGameControllerDef* definition = GetCurrentControllerDefinition(port);
  const uint32_t key = definition != nullptr ? definition->LookupXDDKeyCRC(actionId) : static_cast<uint32_t>(-1);
  if (CGameControllerDef::IsAnalogAxis(key)) {
    entry.type = static_cast<uint8_t>(entry.type | kEventAnalog | kEventSigned);
    return;
  }
  entry.type = static_cast<uint8_t>(entry.type & ~(kEventAnalog | kEventSigned));
  if (CGameControllerDef::IsAnalog(key)) entry.type = static_cast<uint8_t>(entry.type | kEventAnalog);
}

void CInputManager::UpdateButtonEventMapping(const SButtonRemap* remap, int count, uint8_t port, int32_t slot) {
  if (port >= kNumPorts || count > kNumControlEvents) return;
  CGameControllerDef* definition = DefinitionOfSlot(slot);
  if (definition != nullptr) {
    definition->bindingCount = 0;
    for (SControllerBinding& binding : definition->bindings) binding.actionId = binding.keyId = 0;
  }
  int16_t buttons[kNumControlEvents];
  for (int i = 0; i < kNumControlEvents; ++i) buttons[i] = -1;
  for (int row = 0; row < count; ++row) {
    buttons[row] = static_cast<int16_t>(remap[row].keyCode);
    uint32_t keyId = 0;
    for (const SControllerKey& key : g_ControllerKeys) {
      if (key.keyCode == remap[row].keyCode && key.analog == (remap[row].type & kEventAnalog)) keyId = key.keyId;
    }
    if (definition != nullptr) definition->AddBinding(g_ControlEvents[row].actionId, keyId, 1);
  }
  WriteButtonArray(buttons, port);
  if (EVENT_ENTRY* table = m_deviceManager.GetEventTable(port)) {
    // The two empty rows both address event 0: it ends with the last row's bytes.
    for (int row = 0; row < count; ++row) {
      EVENT_ENTRY& entry = table[g_ControlEvents[row].event];
      entry = EVENT_ENTRY{remap[row].type, remap[row].flags, 0, 0};
    }
    table[kEventAction].type = kEventPressEdge;
    table[kEventActionTwin].type = 0;
  }
  if (CGameControllerDef* current = GetCurrentControllerDefinition(port)) {
    current->reloadFlag = false;
    current->hasAction19Key = count > kWeaponCycleControl && remap[kWeaponCycleControl].keyCode != 0;
  }
}
