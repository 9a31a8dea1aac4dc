/*
 * Tracks the active HUD, passes initialization and updates on to the main manager and records hit
 * indicators, while the drawing and pause calls do nothing.
 */
#include "ui/CHeadsUpDisplay.h"

CHeadsUpDisplay* CHeadsUpDisplay::sm_pActiveHUD = nullptr;

// Clears the shared pointer only when it names this object, so destroying another HUD leaves the
// active one set.
CHeadsUpDisplay::~CHeadsUpDisplay() {
  if (sm_pActiveHUD == this) sm_pActiveHUD = nullptr;
}

void CHeadsUpDisplay::InitClass() {}
void CHeadsUpDisplay::ShutdownClass() {}
void CHeadsUpDisplay::Initialize(int) { m_mainManager.ClearObjects(); }
void CHeadsUpDisplay::Update(float dt) { m_mainManager.Update(dt); }
void CHeadsUpDisplay::UpdatePauseHud(float) {}
void CHeadsUpDisplay::Draw(float) {}
void CHeadsUpDisplay::DrawPause(float) {}
void CHeadsUpDisplay::InitMPGlobalHUD() {}

void CHeadsUpDisplay::NotifyHitIndicator(int index) {
  if (index < 0 || index > 7) return;
  m_lastHitIndicator = index;
  ++m_hitIndicators;
}

int CHeadsUpDisplay::ShowSpriteObject(uint32_t) { return -1; }

int CHeadsUpDisplay::HideSpriteObject(uint32_t) { return -1; }
