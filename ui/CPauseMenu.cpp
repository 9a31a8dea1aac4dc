#include "ui/CPauseMenu.h"

constinit CPauseMenu g_PauseScreen;

bool CPauseMenu::sm_bPauseCtrlDisconnect = false;

void CPauseMenu::Init() {
  if (m_initialised) return;
  m_initialised = true;
  m_pauseEnabled = false;
  m_activeReasons = 0;
}

void CPauseMenu::Shutdown() { m_initialised = false; }

void CPauseMenu::Update(float) {}

void CPauseMenu::Draw() {}

void CPauseMenu::PauseGame(uint16_t type, int) { m_activeReasons |= type; }

void CPauseMenu::UnpauseGame(uint16_t type, int) {
  m_activeReasons = static_cast<uint16_t>(m_activeReasons & ~type);
}
