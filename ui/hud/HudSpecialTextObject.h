#pragma once
// The HUD's notice of a title and a body with an icon, shown for a time. The layout
// builds it; the object keeps the last notice asked for and a count, and showing them
// is the widget's own work.

#include <cstdint>

#include "core/CVector3.h"
#include "ui/hud/HudObject.h"

namespace hud {

class HudSpecialTextObject : public HudObject {
 public:
  explicit HudSpecialTextObject(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }
  // (font name's CRC, font size, position).
  void Init(uint32_t fontType, int fontSize, const CVector3& position) {
    m_fontType = fontType;
    m_fontSize = fontSize;
    m_textPosition = position;
  }

  static constexpr int kMaxTextBytes = 128;  // a longer text is cut

  // Shows the title and body (null: empty) for `seconds`, with icon `icon`; `id`
  // names the notice.
  void SetDisplayMsg(const char* title, const char* body, uint32_t id, float seconds, int32_t icon, bool flag);

  int GetNumShown() const { return m_shown; }
  const char* GetLastTitle() const { return m_title; }
  const char* GetLastBody() const { return m_body; }
  uint32_t GetLastId() const { return m_id; }
  float GetLastSeconds() const { return m_seconds; }
  int32_t GetLastIcon() const { return m_icon; }

 private:
  uint32_t m_fontType = 0;
  int m_fontSize = 16;
  CVector3 m_textPosition{0.0f, 0.0f, 0.0f};
  int m_shown = 0;
  char m_title[kMaxTextBytes] = {};
  char m_body[kMaxTextBytes] = {};
  uint32_t m_id = 0;
  float m_seconds = 0.0f;
  int32_t m_icon = 0;
};

}  // namespace hud
