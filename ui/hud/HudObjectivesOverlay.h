#pragma once
// The display's mission-objectives overlay: a title, a dark panel and fourteen lines,
// one for each objective given in the order given, with the objective's index and a
// checked or unchecked box for whether it is complete. The layout builds it in the
// pause layer with its font and colours. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "render/CColor.h"
#include "ui/hud/HudObject.h"

class FontObject;
class HudManager;
class SpriteObject;

namespace hud {

class HudObjectivesOverlay : public HudObject {
 public:
  explicit HudObjectivesOverlay(int crc) : HudObject(crc, kHudElement) {}
  // Shows each line in its colour with its box; with no lines the "no objectives"
  // text on line 0; then the base update.
  void Update(float dt, IAvatarContext* avatar) override;
  void Draw() override { HudObject::Draw(); }
  // (font name's CRC, font size, position, completed colour, active colour, the
  // manager the overlay lives in): builds the title, the panel, the boxes and the line
  // texts under the overlay.
  void Init(uint32_t fontType, int fontSize, const CVector3& position, CColor completed, CColor active,
            HudManager& manager);

  static constexpr int kMaxLines = 14;
  static constexpr int kMaxTextLength = 255;  // longer texts are cut
  static constexpr int kNoLine = -1;
  static constexpr uint32_t kTitleId = 0x76E64178;
  static constexpr uint32_t kTitleText = 0xDCC43C88;  // "missionObjectives"
  static constexpr uint32_t kNoObjectivesText = 0xEE6F91A9;
  static constexpr uint32_t kPanelId = 0xBE5F534F;
  static constexpr uint32_t kUncheckedSprite = 0xF3E638AA;
  static constexpr uint32_t kCheckedSprite = 0xF1ADBF45;

  // Fills the next slot with the objective's text, not complete; false (nothing added,
  // a message printed) without a text or once the overlay holds kMaxLines lines.
  bool AddObjectiveText(int index, const char* text);
  // The same at the slot a checkpoint kept; a slot outside the overlay adds nothing.
  // The line count covers the slot.
  void AddObjectiveTextFromCheckpoint(int index, const char* text, int32_t slot);
  // The objective's lines, if it has any, take the text.
  void UpdateObjectiveText(int index, const char* text);
  void CompleteObjective(int index);
  // Every line of the objective, of all fourteen slots, complete.
  void SetObjectiveCompleteFromCheckpoint(int index);
  // The slot of the objective's line; kNoLine when it has none.
  int32_t GetTextBufferPosition(int index) const;
  int GetNumLines() const { return m_numLines; }
  // A slot's text ("" for an empty one) and complete mark.
  const char* GetText(int slot) const;
  bool IsComplete(int slot) const;
  void Clear();

 private:
  struct Line {
    char text[kMaxTextLength + 1] = {};
    int index = 0;
    bool complete = false;
  };
  void Fill(int slot, int index, const char* text);

  struct Row {
    SpriteObject* unchecked = nullptr;
    SpriteObject* checked = nullptr;
    FontObject* text = nullptr;
  };

  uint32_t m_fontType = 0;
  int m_fontSize = 16;
  CVector3 m_textPosition{0.0f, 0.0f, 0.0f};
  CColor m_completedColour{200, 200, 200, 255};
  CColor m_activeColour{200, 200, 200, 255};
  Line m_lines[kMaxLines];
  int m_numLines = 0;
  FontObject* m_title = nullptr;
  SpriteObject* m_panel = nullptr;
  Row m_rows[kMaxLines];
};

}  // namespace hud
