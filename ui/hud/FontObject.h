#pragma once
// A HUD object that shows a text in a font: set as UTF-8, kept as 16-bit text, measured
// into the object's size whenever it changes, and drawn line by line when the object
// has alignment flags (only its first line otherwise). A data id makes the object show
// one of the heads-up display's game values (the display's data getters) every frame.
// The text is drawn at the object's position without the view origin. Main thread.

#include <cstdint>
#include <vector>

#include "ui/hud/HudObject.h"

class CFont;

class FontObject : public HudObject {
 public:
  // The argument is the object's CRC id.
  explicit FontObject(unsigned int crc);

  // The data value's text first (when the object has a data id), then, when the object
  // changed, the text measured into its width and height, then the base update.
  void Update(float dt, IAvatarContext* avatar) override;
  void Draw() override;
  FontObject* AsFontObject() override { return this; }

  // A UTF-8 text; null shows "<null>". A text whose CRC-32 is the one shown changes
  // nothing. Line feeds start new lines.
  void SetText(const char* text);
  // The descent byte of the font (shared by every text in it); nothing without a font.
  void SetFontDescent(int descent);

  // The text with its line breaks (16-bit, terminated), and its lines one after another,
  // each terminated.
  const unsigned short* GetText() const { return m_text.data(); }
  const unsigned short* GetLines() const { return m_lines.data(); }
  // Whether the text shown is empty.
  bool IsEmpty() const { return m_text[0] == 0; }

  float m_scale = 1.0f;
  float m_widthFactor = 1.0f;  // an extra horizontal factor (a rich text's squeeze)
  CFont* m_font = nullptr;     // not owned
  uint32_t m_textCrc = 0;      // ZQ::CRC32::CalcString of the last text set
  int32_t m_lineCount = 1;
  uint32_t m_dataId = 0;  // key of a heads-up display data value; 0 plain text
  bool m_hasText = false;

 private:
  std::vector<unsigned short> m_lines{0};
  std::vector<unsigned short> m_text{0};
};
