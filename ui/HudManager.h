#pragma once
// What the game asks of the HUD's layout: the ammunition display a weapon shows and
// the crosshair object. Main thread.

class CHeadsUpDisplay;
namespace hud {
struct HudObject;
}

class HudManager {
 public:
  // Shows the ammunition display of the kind (0 a gun, 1 a mounted gun, 2 grenades).
  static void SetWeaponStatsFor(CHeadsUpDisplay& hud, int kind);
  // The active HUD's "crosshair" object; null while no HUD is active.
  static hud::HudObject* GetCrosshairObject();
};
