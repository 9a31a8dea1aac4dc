#pragma once
// The HUD's notification lines (medals, checkpoints, parachute drops, objectives): the
// layout builds the widget in the upper layer with its font, colour, seven icons,
// typing speed and blink period. A notification goes to the active display's widget,
// which keeps the last one asked for and a count; typing it in beside its icon is the
// widget's own work. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "render/CColor.h"
#include "ui/hud/HudObject.h"

namespace hud {

class HudNotificationText : public HudObject {
 public:
  static constexpr int kIconCount = 7;

  explicit HudNotificationText(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }

  struct Setup {
    uint32_t fontType = 0;
    int fontSize = 16;
    CVector3 position{0.0f, 0.0f, 0.0f};
    CColor colour{200, 200, 200, 255};
    uint32_t icons[kIconCount] = {};  // sprite name CRCs, in the layout's order
    int charactersPerSecond = 20;
    float blinkPeriod = 5.0f / 12.0f;
  };
  void Init(const Setup& setup) { m_setup = setup; }
  const Setup& GetSetup() const { return m_setup; }

  // Queues string-table text `textId` of `type` for `duration` seconds with a 32-bit
  // value on the active display's widget; false when no display has one.
  static bool AddNotification(uint32_t textId, int32_t type, float duration, uint32_t value);
  int GetNumAdded() const { return m_added; }
  uint32_t GetLastTextId() const { return m_lastTextId; }

 private:
  Setup m_setup;
  int m_added = 0;
  uint32_t m_lastTextId = 0;
};

}  // namespace hud
