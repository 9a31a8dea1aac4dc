#include "ui/CPauseMenu.h"

#include "game/CGameSettings.h"
#include "input/CInputManager.h"
#include "input/ChannelConnection.h"

constinit CPauseMenu g_PauseScreen;

bool CPauseMenu::sm_bPauseCtrlDisconnect = false;

void CPauseMenu::Init() {
  if (m_initialised) return;
  m_initialised = true;
  m_pauseEnabled = false;
  m_activeReasons = 0;
}

void CPauseMenu::Shutdown() { m_initialised = false; }

void CPauseMenu::Update(float) {
  if (!m_initialised || !m_pauseEnabled || !sm_bPauseCtrlDisconnect) return;
  if (g_GameSettings.GetLocalPlayerCount() > 1) return;
  CheckControllers();
}

void CPauseMenu::CheckControllers() {
  const int8_t channel = g_inputMgr.GetDeviceManager().GetPortNum(0);
  // Game port 0 without a channel has lost its remote as surely as a channel without
  // one: an unlocked single player's remote that goes is taken off the port.
  const int32_t state = channel < 0 ? kChannelNoRemote : CDeviceManager::GetCurrentState(channel);
  if (state == kChannelNoRemote || state == 1) {
    if ((m_activeReasons & (PT_CONTROLLER_LOST | PT_NUNCHUK_MISSING)) != 0) return;
    m_problemPort = 0;
    g_inputMgr.SetBadControllerPort(channel);
    PauseGame(PT_CONTROLLER_LOST, 0);
  } else if (state == kChannelNoNunchuk) {
    if ((m_activeReasons & PT_NUNCHUK_MISSING) != 0) return;
    if ((m_activeReasons & PT_CONTROLLER_LOST) != 0) UnpauseGame(PT_CONTROLLER_LOST, m_problemPort);
    m_problemPort = 0;
    g_inputMgr.SetBadControllerPort(channel);
    PauseGame(PT_NUNCHUK_MISSING, 0);
  } else if ((m_activeReasons & PT_CONTROLLER_LOST) != 0) {
    UnpauseGame(PT_CONTROLLER_LOST, m_problemPort);
  } else if ((m_activeReasons & PT_NUNCHUK_MISSING) != 0) {
    UnpauseGame(PT_NUNCHUK_MISSING, m_problemPort);
  }
}

void CPauseMenu::Draw() {}

void CPauseMenu::PauseGame(uint16_t type, int) { m_activeReasons |= type; }

void CPauseMenu::UnpauseGame(uint16_t type, int) {
  m_activeReasons = static_cast<uint16_t>(m_activeReasons & ~type);
}
