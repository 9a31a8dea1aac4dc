#pragma once
// The three newest timed text messages of a heads-up display (TextMessageHandler) as
// three stacked, centred lines at the top of the view: line 0 the newest. The layout
// builds it in modes 0 and 1. Main thread.

#include "core/CVector3.h"
#include "ui/hud/HudObject.h"

class HudManager;

namespace hud {

class HudTextDisplay : public HudObject {
 public:
  static constexpr int kLineCount = 3;
  static constexpr float kLineSpacing = 20.0f;  // design units between the lines

  explicit HudTextDisplay(int crc) : HudObject(crc, kHudElement) {}
  // (font name, font size, offset): top of the view, centred; the three lines ("text0"
  // to "text2") registered in the manager and linked under it (0x48).
  void Init(const char* fontName, int fontSize, const CVector3& offset, HudManager& manager);
  // The lines take the newest active messages of the avatar's view (the global
  // display's without an avatar), then the base update.
  void Update(float dt, IAvatarContext* avatar) override;
  void Draw() override { HudObject::Draw(); }
  FontObject* GetLine(int index) const { return index >= 0 && index < kLineCount ? m_lines[index] : nullptr; }

 private:
  FontObject* m_lines[kLineCount] = {};
};

}  // namespace hud
