#pragma once
// A HUD object that word-wraps a text with rich-text markup into up to 14 centred
// rich-text lines (the tutorial pop-ups' body text). A "|" breaks the line; lines break
// at the last space that fits the box's width; a word wider than the box on its own
// takes a line of its own; what does not fit in 14 lines is dropped. The lines are
// made on the first SetText and belong to the box's manager. Also the lookup of the
// button icon the current controller has for a command. Main thread.

#include <cstdint>

#include "core/NameCrc.h"
#include "ui/hud/HudObject.h"

class HudManager;

namespace hud {

class RichTextBox : public HudObject {
 public:
  static constexpr int kLineCount = 14;
  static constexpr int kTextBytes = 512;  // with the terminating zero
  static constexpr uint32_t kFirstLineId = 0x6DBEE49C;
  static constexpr int kLineFontSize = 16;
  static constexpr float kLineMinHeight = 32.0f;
  static constexpr int kLineIconSize = 32;
  // The sprites LookupCommand falls back to: no binding, and a binding of another kind.
  static constexpr uint32_t kUnboundIcon = NameCrc("icon_action_button");
  static constexpr uint32_t kOtherKeyIcon = NameCrc("icon_cross_button");

  // (object CRC, the manager that receives and owns the lines).
  RichTextBox(unsigned int crc, HudManager& manager);

  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }

  // A null text does nothing; a text of kTextBytes or more is cut to kTextBytes - 1.
  virtual void SetText(const char* text);
  // Shows the box itself; every line gets the empty text and hides with its subtree.
  void Clear();
  void ParseAndBuildRichTextObjects();
  const char* GetText() const { return m_text; }
  // Line `index` (0 to 13); null before the first SetText.
  RichTextObject* GetLine(int index) const;

  // The HUD sprite of the button the current controller (port 0) has for the command
  // (the CRC of its name); always a sprite id.
  static uint32_t LookupCommand(int command);

 private:
  void BuildLines();
  // Gives the line the piece of the text and measures it; true when it fits.
  bool Fits(RichTextObject& line, const char* begin, const char* end);
  // Shows the line; the next line is current.
  void Commit(int& line);

  RichTextObject* m_lines[kLineCount] = {};
  char m_text[kTextBytes] = {};
  bool m_built = false;
  HudManager& m_manager;
};

}  // namespace hud
