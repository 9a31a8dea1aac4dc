/*
 * Keeps the menu's open flag and mode: Activate opens it, the next Update closes it, and a mode
 * set in between waits in m_pendingMode until Close applies it.
 */
#include "ui/CHomeMenu.h"

CHomeMenu* CHomeMenu::GetInstance() {
  static constinit CHomeMenu s_HomeMenu;
  return &s_HomeMenu;
}

void CHomeMenu::Init() {}

void CHomeMenu::Reset() {}

void CHomeMenu::Activate() { m_active = true; }

void CHomeMenu::Update(float) {
  if (m_active) Close();
}

void CHomeMenu::Draw() {}

CHomeMenu::Mode CHomeMenu::GetMode() const {
  return m_pendingMode >= 0 ? static_cast<Mode>(m_pendingMode) : m_mode;
}

void CHomeMenu::SetMode(Mode mode) {
  if (m_active) {
    m_pendingMode = mode;
  } else {
    m_mode = mode;
  }
}

// With nothing pending, the current mode stays.
void CHomeMenu::Close() {
  m_active = false;
  if (m_pendingMode >= 0) m_mode = static_cast<Mode>(m_pendingMode);
  m_pendingMode = -1;
}
