#pragma once
// The warning that a controller was disconnected, drawn over the paused game: a box
// made from the HUD sprite 0xFACB8295 (a corner, an edge and a fill cut from its
// quarters, nine pieces round the text) with the word-wrapped message that names the
// controller's number. The pause logic owns one, prepares it when the game pauses and
// draws it while the pause reason is a controller problem. Main thread.

#include <cstdint>

class CFont;
class CSprite;

class CUnplugged {
 public:
  enum ePrompt : int32_t { kPromptLost = 0, kPromptOther = 1, kPromptNunchuk = 2 };
  // The HUD's box sprite; the tutorial pop-up and the pause notice draw it too.
  static constexpr uint32_t kBoxSpriteId = 0xFACB8295;
  static constexpr uint32_t kLostTextId = 0x63F4360B;
  static constexpr uint32_t kNunchukTextId = 0x51328F45;        // no port locked
  static constexpr uint32_t kNunchukLockedTextId = 0xB4804A5D;  // a single-player port locked
  static constexpr int kMessageCharacters = 512;
  static constexpr int kWrapWidth = 400;     // pixels
  static constexpr float kBoxMargin = 20.0f;  // pixels round the text
  static constexpr float kPiece = 8.0f;       // a corner's and an edge's size, pixels
  static constexpr const char* kFallback = "!!! Non Plinth string, Fix me !!!\nController unplug detected in %d";

  constexpr CUnplugged() = default;

  // The font and the box's sprite; the sprite's safe-area flags are cleared.
  void DisplayInit();
  // Draws the warning for the port (0 to 3) in the middle of the screen.
  void Display(int port, ePrompt prompt);
  // The message for the port into the buffer of `length` characters, its "%d" the
  // controller's number counted from 1. Prompt 1 has no text of its own: it shows the
  // built-in message.
  static void GetWarningMessage(int port, unsigned short* buffer, int length, ePrompt prompt);
  // The nine pieces of the box over the rectangle; nothing without the sprite.
  void DrawBackground(float left, float top, float right, float bottom);

  CFont* m_pFont = nullptr;
  float m_fontScale = 1.0f;
  CSprite* m_pBackground = nullptr;
};
