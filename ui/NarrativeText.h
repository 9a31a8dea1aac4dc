#pragma once
// A text a scripted sequence fades in and out on a display's narrative layer, keyed by
// the CRC-32 of the sequence's text: the layer's HUD object of the same id places it
// and runs its fade. The HUD has no art (ui/CHeadsUpDisplay.h): the text keeps what it
// shows and the font it asks for. Main thread.

#include <cstdint>

#include "ui/FontObject.h"

namespace hud {

struct NarrativeText {
  // Rich texts lay inline icons of this size beside their words; plain texts keep this
  // descent below their line.
  static constexpr int32_t kRichIconSize = 24;
  static constexpr int32_t kPlainFontDescent = 10;

  uint32_t id = 0;
  FontObject text;
  bool rich = false;      // a single line with inline icons, rather than plain text
  uint32_t fontType = 0;  // CRC-32 of the font's name
  int32_t fontSize = 0;
  uint32_t alignment = 0;  // horizontal and vertical alignment flags OR-ed
};

}  // namespace hud
