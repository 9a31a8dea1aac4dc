#pragma once
// The health of the soldiers in the player's squad: up to six icons in a row centred on
// the widget, white for a healthy soldier, turning red as his health falls, black for
// a dead one, all at half alpha; icons past the squad's size are hidden. The icons are
// the widget's own sprite objects, registered in its manager. Main thread.

#include <cstdint>

#include "ui/hud/HudObject.h"

class HudManager;
class SpriteObject;

namespace hud {

class BuddyStatus : public HudObject {
 public:
  static constexpr int kIconCount = 6;
  static constexpr uint32_t kIconSprite = 0x2CA273BB;
  static constexpr int kIconSize = 16;
  static constexpr float kIconSpacing = 20.0f;  // design units between icon centres

  explicit BuddyStatus(int crc) : HudObject(crc, kHudElement) {}
  // The six icons ("buddy0" to "buddy5"), hidden, registered in the manager and linked
  // centred under the widget.
  void Initialize(HudManager& manager);
  // The squad's health ratios into the icons' colours, places and visibility.
  void Update(float dt, IAvatarContext* avatar) override;
  // The widget, then the icons while the draw flag is set.
  void Draw() override;
  using HudObject::SetVisibility;
  // Sets the draw flag only.
  void SetVisibility(bool visible) { m_draw = visible; }
  SpriteObject* GetIcon(int index) const { return index >= 0 && index < kIconCount ? m_icons[index] : nullptr; }

 private:
  SpriteObject* m_icons[kIconCount] = {};
  bool m_draw = true;
};

}  // namespace hud
