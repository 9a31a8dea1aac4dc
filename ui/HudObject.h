#pragma once
// An object of the HUD's layout, named by its role ("crosshair", the pointer cursor):
// its place on the screen (x right, y down, screen units) and its depth. Main thread.

namespace hud {

struct HudObject {
  float x = 0.0f;
  float y = 0.0f;
  float depth = 0.0f;
};

}  // namespace hud
