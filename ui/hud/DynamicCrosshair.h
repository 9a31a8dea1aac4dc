#pragma once
// The dynamic crosshair the layout builds: its two radii and the state the heads-up
// display gives it every frame (enabled or not, the full form, the friendly mode and
// the player's accuracy). How it spreads and draws is the widget's own work. Main
// thread.

#include "ui/hud/HudObject.h"

namespace hud {

class DynamicCrosshair : public HudObject {
 public:
  explicit DynamicCrosshair(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }

  void SetRadii(float radius, float secondRadius) {
    m_radius = radius;
    m_secondRadius = secondRadius;
  }
  void Init() {}
  void Enable(bool full) {
    m_enabled = true;
    m_full = full;
  }
  void Disable(bool full) {
    m_enabled = false;
    m_full = full;
  }
  // 1: the aim rests on a friend; 0 otherwise.
  void SetDisplayMode(int mode) { m_displayMode = mode; }
  void SetAccuracy(float accuracy, float drawDistance) {
    m_accuracy = accuracy;
    m_accuracyDrawDistance = drawDistance;
  }
  bool IsEnabled() const { return m_enabled; }
  int GetDisplayMode() const { return m_displayMode; }

  float m_radius = 0.0f;
  float m_secondRadius = 0.0f;
  bool m_enabled = true;
  bool m_full = false;
  int m_displayMode = 0;
  float m_accuracy = 0.0f;
  float m_accuracyDrawDistance = 0.0f;
};

}  // namespace hud
