// The input manager's start-up, per-frame update and polls.

#include "input/CInputManager.h"

#include <algorithm>
#include <cstring>

#include "game/CGameSettings.h"
#include "input/CQORAKaltoPlatform.h"
#include "input/Calibration.h"
#include "input/ChannelConnection.h"
#include "input/DirectionDetection.h"
#include "input/GestureUtil.h"
#include "input/IHookInput.h"
#include "input/InputResourceHandlers.h"
#include "input/InputSteps.h"
#include "input/Kalto.h"
#include "objects/ObjectSteps.h"
#include "platform/wpad/WPAD.h"
#include "render/CScreen.h"

// Constant initialisation puts these globals in place before dynamic initialisers run, so start-up
// code elsewhere can use them in any order.
constinit CInputManager g_inputMgr;
constinit kestrel::input::Steps kestrel::input::g_steps;

namespace {

const char* const kConfigurationNames[] = {CGestureUtil::kMainProfile};
constexpr int kConfigurationCount = 1;

constinit InputResourceHandler g_inputResourceHandler;
constinit ControlTuningHandler g_controlTuningHandler;
constinit CQORAKaltoPlatform g_kaltoPlatform;

// The animated objects' rumble opcodes (objects/ObjectSteps.h).
void Rumble(uint8_t port, uint8_t effect, float duration) { g_inputMgr.SetFeedback(port, effect, 0, 1.0f, duration); }

}  // namespace

void CInputManager::Init() {
  m_currentKeymap = nullptr;
  // The remote library's memory and processed samples (the device manager's part of
  // the manager's construction on the console).
  WPADRegisterAllocator(CDeviceManager::WPadAllocCB, CDeviceManager::WPadFreeCB);
  // KPADInit starts the remote library, which allocates through the callbacks, so they must be
  // registered first.
  KPADInit();
  RegisterInputResourceHandlers(&g_inputResourceHandler, &g_controlTuningHandler);
  ZQ::Kalto::Initialize(&g_kaltoPlatform);
  CGestureUtil::NgcKaltoFakeLoadFiles(kConfigurationNames, kConfigurationCount);
  CGestureUtil::RegisterCallbacksKalto(kConfigurationNames, kConfigurationCount, &m_deviceManager);
  for (const char* name : kConfigurationNames) {
    for (int channel = 0; channel < kNumPorts; ++channel) ZQ::Kalto::SetActiveConfig(channel, name);
  }
  kestrel::objects::g_steps.rumble = &Rumble;
}

void CInputManager::InitializeControllers() {
  static bool s_done = false;
  if (s_done) return;
  s_done = true;
  AllocateDefinitions(static_cast<uint32_t>(CControllerConfigProfile::GetNumProfiles()));
  for (int index = 0; index < CControllerConfigProfile::GetNumProfiles(); ++index) {
    // The result is used unchecked, so GetNumProfiles must not exceed the indexes for which
    // GetProfile returns a profile.
    CControllerConfigProfile* profile = CControllerConfigProfile::GetProfile(index);
    CGameControllerDef definition;
    definition.Reset();
    definition.slot = index;
    definition.nameId = profile->GetProfileNameCRC();
    _AddGameControllerDef(definition);
    profile->Activate(0);
  }
}

// The Home flag is cleared before the devices are read, so an old hold does not carry over, and
// events are then built from the fresh device states. m_firstActiveChannel is cleared before the
// port loop because ApplyKeymap fills it only while it is negative.
void CInputManager::Update(float frames) {
  CRevDevice::sm_bAnyRemoteHoldsHome = false;
  m_deviceManager.Update();
  UpdatePointerCursors();
  CheckControllers(true);
  UpdateWaitForController();
  m_firstActiveChannel = -1;
  for (uint8_t port = 0; port < m_deviceManager.GetNumDevices(); ++port) UpdatePortEvents(port);
  m_deviceManager.UpdateActuators(frames);
  for (uint8_t port = 0; port < m_deviceManager.GetNumDevices(); ++port) {
    checkForRunning(port);
    directionDetection(port);
    if (*configuringDeadzones(port) != 0) updateDeadzoneConfiguration(port);
  }
}

void CInputManager::UpdateWaitForController() {
  if (!m_waitingForController) return;
  // A negative waited channel means any: one assigned port ends the wait, whether or not its
  // remote is connected. Otherwise the given channel itself must be active.
  if (m_waitedChannel < 0) {
    if (m_deviceManager.GetNumDevices() > 0) m_waitingForController = false;
  } else if (CDeviceManager::IsActive(m_waitedChannel)) {
    m_waitingForController = false;
  }
}

void CInputManager::UpdatePortEvents(uint8_t port) {
  EVENT_ENTRY* table = m_deviceManager.GetEventTable(port);
  const SInputState* state = m_deviceManager.GetDeviceState(port);
  if (table == nullptr) return;
  if (state == nullptr || !IsReady(static_cast<int8_t>(port))) {
    // Both values are cleared so that a button down when the remote dropped out does not stay down
    // for readers of the table.
    for (int event = 0; event < kNumEvents; ++event) table[event].held = table[event].current = 0;
    return;
  }
  // Clearing comes before the gesture update and the key map; done after them, it would wipe the
  // values they wrote. The held values are left alone, as they carry over between frames.
  for (int event = 0; event < kNumEvents; ++event) table[event].current = 0;
  ZQ::Kalto::Input input;
  CGestureUtil::FillInputs(input, *state);
  ZQ::Kalto::Update(port, input);
  // ApplyKeymap reads m_currentKeymap, so in multiplayer it is repointed for each port in turn and
  // keeps the last such port's map afterwards. A null map skips the key map step only.
  if (g_GameSettings.IsMultiplayer()) m_currentKeymap = m_portKeymaps[port];
  if (m_currentKeymap != nullptr) ApplyKeymap(port, *state, table);
}

void CInputManager::ApplyKeymap(uint8_t port, const SInputState& state, EVENT_ENTRY* table) {
  for (const KEYMAP* pair = m_currentKeymap; pair->event != kKeymapEnd; ++pair) {
    if (pair->key == kKeyNone || pair->event >= kNumEvents) continue;
    EVENT_ENTRY& entry = table[pair->event];
    const uint8_t type = entry.type;
    const int32_t v = KeymapPairValue(entry, pair->key, state);
    // Other signed axes are written by the gesture code.
    const bool keymapWrites = (type & (kEventSigned | kEventNotFromKeymap)) == 0 ||
                              (pair->event >= kEventFirstKeymapSigned && pair->event <= kEventLastKeymapSigned);
    if (keymapWrites) entry.current = v;
    // Runs even for pairs whose value is not stored, so an axis left to the gesture code can still
    // mark its channel as active. The first nonzero value of the frame wins, with lower ports
    // tried first.
    if (m_firstActiveChannel < 0 && v != 0) m_firstActiveChannel = m_deviceManager.GetPortNum(port);
  }
}

int32_t CInputManager::GetValue(uint8_t port, uint16_t event, uint32_t controlIndex, uint8_t mode) const {
  // Home held on any remote answers for every port, ahead of the hook and the mode check.
  if (event == kEventHome && CRevDevice::sm_bAnyRemoteHoldsHome) return 1;
  return ThroughHook(DefaultGetValue(port, event, controlIndex, mode), port, event, controlIndex, mode);
}

int32_t CInputManager::DefaultGetValue(uint8_t port, uint16_t event, uint32_t controlIndex, uint8_t mode) const {
  return TableValue(port, event, controlIndex, mode, false);
}

int32_t CInputManager::GetHeldValue(uint8_t port, uint16_t event) const {
  return ThroughHook(TableValue(port, event, 0, 0, true), port, event, 0, 0);
}

int32_t CInputManager::TableValue(uint8_t port, uint16_t event, uint32_t controlIndex, uint8_t mode, bool held) const {
  const EVENT_ENTRY* table = m_deviceManager.GetEventTable(port);
  if (table == nullptr || event >= kNumEvents) return 0;
  if (mode != 0) {
    const CGameControllerDef* definition = GetCurrentControllerDefinition(port);
    if (definition != nullptr && !definition->IsEventValidInMode(controlIndex, mode)) return 0;
  }
  const EVENT_ENTRY& entry = table[event];
  // Only press-edge types have a separate held reading; GetHeldValue gets the current value for
  // the rest.
  return held && (entry.type & kEventPressEdge) != 0 ? entry.held : entry.current;
}

int32_t CInputManager::ThroughHook(int32_t value, uint8_t port, uint16_t event, uint32_t controlIndex,
                                   uint8_t mode) const {
  return m_hook != nullptr ? m_hook->Execute(value, port, event, controlIndex, mode) : value;
}

// Maps a full-screen point into the port's view, scaling first and then shifting. On a 640 by 480
// screen with layout 5, port 3 at (320, 240) scales to (160, 120) and moves by (320, 240) to (480,
// 360), the middle of its quarter. A port with no point placed starts from the screen centre.
void CInputManager::GetPointerCoords(uint8_t port, CVector2& out) const {
  out = m_pointerPlaced[port & 3]
            ? m_pointer[port & 3]
            : CVector2(static_cast<float>(CScreen::m_sWidth) / 2.0f, static_cast<float>(CScreen::m_sHeight) / 2.0f);
  const int32_t layout = PointerViewLayout();
  if (layout == 1 || layout == 2) {
    out.y *= 0.5f;
  } else if (layout == 3 || layout == 4) {
    out.x *= 0.5f;
  } else if (layout >= 5 && layout <= 11) {
    out.x *= 0.5f;
    out.y *= 0.5f;
  }
  const CVector2 offset = PointerViewOffset(port);
  out.x += offset.x;
  out.y += offset.y;
}

// 0 means a view that is neither scaled nor shifted; it is also the answer while no layout step is
// installed.
int32_t CInputManager::PointerViewLayout() {
  if (!g_GameSettings.CurrentLevelIsMultiplayer()) return 0;
  const auto hudSplitLayout = kestrel::input::g_steps.hudSplitLayout;
  return hudSplitLayout != nullptr ? hudSplitLayout() : 0;
}

// Port 0 is never shifted. Layouts 1 and 2 split the height between two views, 3 and 4 split the
// width, and 5 to 11 use quarters, where port 3 takes both offsets.
CVector2 CInputManager::PointerViewOffset(uint8_t port) {
  const int32_t layout = PointerViewLayout();
  const float halfWidth = static_cast<float>(CScreen::m_sWidth) / 2.0f;
  const float halfHeight = static_cast<float>(CScreen::m_sHeight) / 2.0f;
  CVector2 offset(0.0f, 0.0f);
  if ((layout == 1 || layout == 2) && port == 1) offset.y = halfHeight;
  if ((layout == 3 || layout == 4) && port == 1) offset.x = halfWidth;
  if (layout >= 5 && layout <= 11) {
    if (port == 1 || port == 3) offset.x = halfWidth;
    if (port == 2 || port == 3) offset.y = halfHeight;
  }
  return offset;
}

void CInputManager::SetPointerCoords(uint8_t port, const CVector2& point) {
  m_pointer[port & 3] = point;
  m_pointerPlaced[port & 3] = true;
}

void CInputManager::ResetPointers() {
  for (int port = 0; port < kNumPorts; ++port) {
    m_pointer[port] = m_rawPointer[port] = m_fePointer[port] = CVector2(0.0f, 0.0f);
    // With the flag cleared, GetPointerCoords starts from the screen centre, not from the zero
    // stored above.
    m_pointerPlaced[port] = false;
  }
}
void CInputManager::SetRawPointerCoords(uint8_t port, const CVector2& point) { m_rawPointer[port & 3] = point; }
void CInputManager::SetFEPointerCoords(uint8_t port, const CVector2& point) { m_fePointer[port & 3] = point; }

bool CInputManager::GetInputAnyDevice() const {
  for (uint8_t port = 0; port < kNumPorts; ++port) {
    const EVENT_ENTRY* table = m_deviceManager.GetEventTable(port);
    const SInputState* state = m_deviceManager.GetDeviceState(port);
    if (table == nullptr || state == nullptr || !IsReady(static_cast<int8_t>(port))) continue;
    // Buttons come from the device state, so clearing the event tables does not hide them, while
    // the stick test reads the tables. Home alone does not count.
    if ((state->buttons & ~kButtonHome) != 0) return true;
    if (table[kEventStickX].current != 0 || table[kEventStickY].current != 0) return true;
    // A key of the host that works no part of the remote (an unbound key) is input too.
    if (WPADIsOtherKeyHeld(m_deviceManager.GetPortNum(port))) return true;
  }
  return false;
}

bool CInputManager::IsReady(int8_t port) const {
  if (port < 0 || port >= kNumPorts) return false;
  return m_deviceManager.GetDeviceState(static_cast<uint8_t>(port)) != nullptr;
}

// The three resets differ in the held value: this one zeroes it, ResetCurrentInputsOnly keeps it,
// and ResetToIgnoreCurrentlyHeldButtons sets it to the current one. Ports without a channel have
// no table and are skipped.
void CInputManager::Reset() {
  for (uint8_t port = 0; port < kNumPorts; ++port) {
    if (EVENT_ENTRY* table = m_deviceManager.GetEventTable(port)) {
      for (int event = 0; event < kNumEvents; ++event) table[event].held = table[event].current = 0;
    }
  }
}

void CInputManager::ResetCurrentInputsOnly() {
  for (uint8_t port = 0; port < kNumPorts; ++port) {
    if (EVENT_ENTRY* table = m_deviceManager.GetEventTable(port)) {
      for (int event = 0; event < kNumEvents; ++event) table[event].current = 0;
    }
  }
}

void CInputManager::ResetToIgnoreCurrentlyHeldButtons() {
  for (uint8_t port = 0; port < kNumPorts; ++port) {
    if (EVENT_ENTRY* table = m_deviceManager.GetEventTable(port)) {
      for (int event = 0; event < kNumEvents; ++event) table[event].held = table[event].current;
    }
  }
}

// Keeps the pointer, not the pairs, so the list must outlive its use and end in kKeymapEnd, the
// only stop ApplyKeymap has. Outside multiplayer the port is ignored, as one map serves all; in
// multiplayer a port above 3 changes nothing.
void CInputManager::SetKeymap(uint8_t port, KEYMAP* keymap) {
  if (g_GameSettings.IsMultiplayer()) {
    if (port < kNumPorts) m_portKeymaps[port] = keymap;
  } else {
    m_currentKeymap = keymap;
  }
}
