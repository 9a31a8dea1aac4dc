/*
 * Forwards the weapon display choice to the given HUD and finds the crosshair through the active
 * one.
 */
#include "ui/HudManager.h"

#include "ui/CHeadsUpDisplay.h"

void HudManager::SetWeaponStatsFor(CHeadsUpDisplay& hud, int kind) { hud.SetWeaponStatsKind(kind); }

hud::HudObject* HudManager::GetCrosshairObject() {
  CHeadsUpDisplay* active = CHeadsUpDisplay::sm_pActiveHUD;
  return active != nullptr ? &active->GetCrosshair() : nullptr;
}
