#pragma once
// The HUD's notification lines (medals, checkpoints, parachute drops, objectives): a
// ring of ten records, each typed in beside the icon of its type, blinked, held for its
// time and typed out again before the next pending one starts; when none is left the
// icon fades and the widget hides. The layout builds it in the upper layer with its
// font, colour, seven icons, typing speed and blink period. Times in seconds (the
// frame step times 0.01668335); the base update, and so the fades of the text and the
// icons, runs in seconds too. Main thread.

#include <cstdint>
#include <string>

#include "core/CVector3.h"
#include "core/NameCrc.h"
#include "render/CColor.h"
#include "ui/hud/HudObject.h"

class FontObject;
class HudManager;
class SpriteObject;

namespace hud {

class HudNotificationText : public HudObject {
 public:
  static constexpr int kIconCount = 7;
  static constexpr int kRecordCount = 10;
  static constexpr int kTextBytes = 64;  // a longer text is cut on a character boundary
  static constexpr int kWidth = 300;
  static constexpr uint32_t kTextId = NameCrc("hudNotficationText");  // spelled so
  static constexpr float kIconFadeIn = 0.5f;
  static constexpr float kCutSeconds = 1.0f;  // what a waiting notification keeps of its time
  static constexpr float kLingerSeconds = 1.0f;

  // The icon of each type: objectives, medals of four kinds, parachute drops and
  // checkpoints.
  enum NotificationType : int32_t {
    kObjective = 0,
    kMedal1 = 1,
    kMedal2 = 2,
    kMedal3 = 3,
    kMedal4 = 4,
    kMedal5 = 5,
    kCheckpoint = 6,
  };
  enum IconState : int32_t { kIconNormal = 0, kIconHilite = 1 };
  enum State : int32_t {
    kIdle = 0,
    kIconFadingIn = 1,
    kTypingIn = 2,
    kTypingOut = 3,
    kBlinking = 4,
    kHolding = 5,
    kWaiting = 6,
  };

  struct NotificationText {
    int32_t type = 0;
    float timeLeft = 0.0f;
    char text[kTextBytes] = {};
    bool done = false;
    uint32_t soundAlias = 0;  // 0: none
  };

  explicit HudNotificationText(int crc);
  void Update(float dt, IAvatarContext* avatar) override;
  // Nothing while marked changed this frame (a notification came after the update).
  void Draw() override;

  struct Setup {
    uint32_t fontType = 0;
    int fontSize = 16;
    CVector3 position{0.0f, 0.0f, 0.0f};
    CColor colour{64, 64, 64, 255};
    // The icons' base names (sprites name_normal and name_hilite), by type; an empty
    // name gives an icon without art.
    std::string icons[kIconCount];
    int charactersPerSecond = 20;
    float blinkPeriod = 5.0f / 12.0f;
  };
  // Builds the seven icons and the text object under the widget in `manager`, hides
  // the widget and makes it kWidth wide and as tall as icon 0.
  void Init(const Setup& setup, HudManager& manager);
  const Setup& GetSetup() const { return m_setup; }

  // Queues the text (null: nothing) of the type for `seconds` with the sound alias
  // played when it types in (0 none). Waiting ones keep at most kCutSeconds, and so
  // does this one then; a full ring overwrites the current record.
  void AddNotification(const char* text, NotificationType type, float seconds, uint32_t soundAlias);
  // The string-table text `textId` of `type` on the active display's widget; false
  // without a display, a widget or the text.
  static bool AddNotification(uint32_t textId, int32_t type, float seconds, uint32_t soundAlias);

  // The length in characters of the text's longest line (UTF-8).
  static int StrWidth(const char* text);
  // The text with every line cut to at most `characters` characters (a static buffer
  // of kTextBytes).
  static const char* Truncated(const char* text, int characters);

  State GetState() const { return m_state; }
  const NotificationText& GetRecord(int index) const { return m_records[index]; }
  int GetCurrentIndex() const { return m_current; }
  FontObject* GetTextObject() const { return m_text; }
  SpriteObject* GetIcon(int type) const { return type >= 0 && type < kIconCount ? m_icons[type] : nullptr; }
  float GetCharactersShown() const { return m_charactersShown; }
  bool m_enabled = true;

 private:
  void CreateSprite(HudManager& manager, NotificationType type, const std::string& name);
  void SetIcon(int type, IconState state);
  void AdjustMultilineObjective(const NotificationText& record);
  void TransitionToScrollingOut();
  // The first record from the current one on, wrapping, whose text waits to be shown;
  // -1 without one.
  int NextPending() const;
  void Step(float seconds);

  Setup m_setup;
  FontObject* m_text = nullptr;
  CVector3 m_basePosition{0.0f, 0.0f, 0.0f};
  NotificationText m_records[kRecordCount];
  int m_current = 0;
  State m_state = kIdle;
  float m_charactersShown = 0.0f;
  float m_stateTimer = 0.0f;
  int m_iconType = 0;
  SpriteObject* m_icons[kIconCount] = {};
};

}  // namespace hud
