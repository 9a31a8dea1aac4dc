#pragma once
// The display's mission-objectives overlay: a line for each objective given, in the
// order they were given, with the objective's index and whether it is complete. The
// layout builds it in the pause layer with its font and colours; drawing the lines is
// the widget's own work. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "render/CColor.h"
#include "ui/hud/HudObject.h"

namespace hud {

class HudObjectivesOverlay : public HudObject {
 public:
  explicit HudObjectivesOverlay(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }
  // (font name's CRC, font size, position, completed colour, active colour).
  void Init(uint32_t fontType, int fontSize, const CVector3& position, CColor completed, CColor active) {
    m_fontType = fontType;
    m_fontSize = fontSize;
    m_textPosition = position;
    m_completedColour = completed;
    m_activeColour = active;
  }

  static constexpr int kMaxLines = 14;
  static constexpr int kMaxTextLength = 255;  // longer texts are cut
  static constexpr int kNoLine = -1;

  // Fills the next slot with the objective's text, not complete; false (nothing added)
  // without a text or once the overlay holds kMaxLines lines.
  bool AddObjectiveText(int index, const char* text);
  // The same at the slot a checkpoint kept; a slot outside the overlay adds nothing.
  // The line count covers the slot.
  void AddObjectiveTextFromCheckpoint(int index, const char* text, int32_t slot);
  // The objective's line, if it has one, takes the text.
  void UpdateObjectiveText(int index, const char* text);
  void CompleteObjective(int index);
  void SetObjectiveCompleteFromCheckpoint(int index) { CompleteObjective(index); }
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

  uint32_t m_fontType = 0;
  int m_fontSize = 16;
  CVector3 m_textPosition{0.0f, 0.0f, 0.0f};
  CColor m_completedColour{200, 200, 200, 255};
  CColor m_activeColour{200, 200, 200, 255};
  Line m_lines[kMaxLines];
  int m_numLines = 0;
};

}  // namespace hud
