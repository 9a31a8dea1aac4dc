#pragma once
// A text object of the HUD's layout: a line of text the layout places and draws. The
// HUD has no art (ui/hud/CHeadsUpDisplay.h): the object keeps its text. Main thread.

namespace hud {

class FontObject {
 public:
  static constexpr int kTextBytes = 64;  // with the terminating zero; a longer text is cut
  // Null shows the empty text.
  void SetText(const char* text);
  const char* GetText() const { return m_text; }

 private:
  char m_text[kTextBytes] = {};
};

}  // namespace hud
