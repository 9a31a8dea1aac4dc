#pragma once
// The timer widgets the layout builds: the level timer with its text (and an optional
// background sprite), and the stop watch with its dial, hand and ring meter. They keep
// what the layout gives them; counting and drawing the time is the widgets' own work.
// Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "ui/hud/HudObject.h"

class HudManager;
class SpriteObject;

namespace hud {

class ArcMeter;

class HudTimer : public HudObject {
 public:
  explicit HudTimer(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }
  // The time text: a font object in the font at the size, at `position`, under the
  // timer; with a background, the background sprite object under the timer too.
  void CreateTimer(const char* fontName, const CVector3& position, int fontSize, HudManager& manager);
  void CreateTimerWithBackground(const char* fontName, const CVector3& position, int fontSize, SpriteObject* background,
                                 HudManager& manager);
  FontObject* GetText() const { return m_text; }
  SpriteObject* GetBackground() const { return m_background; }

 private:
  FontObject* m_text = nullptr;
  SpriteObject* m_background = nullptr;
};

class StopWatchTimer : public HudObject {
 public:
  explicit StopWatchTimer(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }
  void CreateSprites(uint32_t dial, uint32_t hand) {
    m_dial = dial;
    m_hand = hand;
  }
  void SetTimerVisibility(bool visible) { SetVisibility(visible, kWithChildren); }
  // The ring meter, registered in the manager and linked under the watch.
  void SetMeter(ArcMeter* meter, HudManager& manager);

  CVector3 m_target{0.0f, 0.0f, 0.0f};  // the screen position it slides to
  bool m_slideIn = true;
  bool m_soundsEnabled = true;
  uint32_t m_dial = 0;
  uint32_t m_hand = 0;
  ArcMeter* m_meter = nullptr;
};

}  // namespace hud
