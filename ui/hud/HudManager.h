#pragma once
// The objects of a HUD layer by id, and what the game asks of the HUD's layout: the
// ammunition display a weapon shows and the crosshair object. Main thread.

#include <cstdint>

#include "ui/hud/HudObject.h"

class CHeadsUpDisplay;

class HudManager {
 public:
  static constexpr int kMaxObjects = 32;

  // The layer's object of the id, made (shown, full alpha) when the layer has none;
  // null for id 0 or when the layer is full.
  hud::HudObject* Add(uint32_t id);
  // The layer's object of the id; null when it has none.
  hud::HudObject* GetObject(uint32_t id);
  int GetNumObjects() const { return m_count; }
  // Every object's fade runs on by `dt` frames.
  void Update(float dt);
  void ClearObjects();

  // Shows the ammunition display of the kind (0 a gun, 1 a mounted gun, 2 grenades).
  static void SetWeaponStatsFor(CHeadsUpDisplay& hud, int kind);
  // The active HUD's "crosshair" object; null while no HUD is active.
  static hud::HudObject* GetCrosshairObject();

 private:
  hud::HudObject m_objects[kMaxObjects];
  int m_count = 0;
};
