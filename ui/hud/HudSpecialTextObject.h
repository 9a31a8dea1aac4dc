#pragma once
// The HUD's special messages (pickups, the level's end): a ring of four records of two
// lines and an icon, each shown for its time; with an icon translation the icon flies
// from its home towards one of two target objects of the layout (or an object given
// with the message) over 0.8 seconds, shrinking to 0.3 of its size. The layout builds
// the widget with the first line's font; the second line, the icon and the targets are
// objects of the display's layout. Times in seconds (the frame step times 0.01668335).
// Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "ui/hud/HudObject.h"

class FontObject;
class HudManager;
class SpriteObject;

namespace hud {

class HudSpecialTextObject : public HudObject {
 public:
  enum EIconTranslation : int32_t { kNoTranslation = 0, kToFirstTarget = 1, kToSecondTarget = 2 };

  static constexpr int kRecordCount = 4;
  static constexpr int kLineBytes = 64;  // 63 characters' bytes and the terminator
  static constexpr float kIconSeconds = 0.8f;
  static constexpr float kCutSeconds = 1.0f;
  static constexpr float kEndScale = 0.3f;
  static constexpr float kCancel = -1.0f;  // as the seconds: every message ends at once
  static constexpr uint32_t kFirstLineId = 0x554D8BCA;
  static constexpr uint32_t kSecondLineId = 0xE3163676;
  static constexpr uint32_t kIconId = 0xF792D001;
  static constexpr uint32_t kFirstTargetId = 0x7627D29D;
  static constexpr uint32_t kSecondTargetId = 0x83316C75;

  struct Message {
    float timeLeft = 0.0f;
    float fullTime = 0.0f;
    float iconTime = 0.0f;  // kIconSeconds with an icon
    EIconTranslation translation = kNoTranslation;
    char line1[kLineBytes] = {};
    char line2[kLineBytes] = {};
    uint32_t iconSprite = 0;  // 0: none
    HudObject* alignTo = nullptr;
  };

  explicit HudSpecialTextObject(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override;
  void Draw() override { HudObject::Draw(); }
  // (font name's CRC, font size, position, the widget's manager): the first line,
  // registered and linked under the widget.
  void Init(uint32_t fontType, int fontSize, const CVector3& position, HudManager& manager);
  // Once the layout is read: the second line, the icon (hidden) and the two targets,
  // the manager's objects of their ids (each none when the layout lacks it).
  void FindLayoutObjects(HudManager& manager);

  // Shows the two lines (null: empty) for `seconds` (kCancel ends every message) with
  // the HUD sprite `iconSprite` as its icon (0 none), flying as `translation` says,
  // towards `alignTo` when given. Messages that still run keep at most kCutSeconds,
  // and so does this one then; it waits for them.
  void SetDisplayMsg(const char* line1, const char* line2, uint32_t iconSprite, float seconds,
                     EIconTranslation translation, HudObject* alignTo);

  const Message& GetMessage(int index) const { return m_messages[index]; }
  int GetCurrentIndex() const { return m_current; }
  FontObject* GetFirstLine() const { return m_line1; }
  FontObject* GetSecondLine() const { return m_line2; }
  SpriteObject* GetIcon() const { return m_icon; }

 private:
  void ShowMessage(int index);
  void MoveIcon(const Message& message);

  FontObject* m_line1 = nullptr;
  FontObject* m_line2 = nullptr;
  SpriteObject* m_icon = nullptr;
  HudObject* m_targets[2] = {};
  int m_current = 0;
  Message m_messages[kRecordCount];
  CVector3 m_iconHome{0.0f, 0.0f, 0.0f};
  float m_iconHomeWidth = -1.0f;
  float m_iconHomeHeight = -1.0f;
  EIconTranslation m_iconMode = kNoTranslation;
};

}  // namespace hud
