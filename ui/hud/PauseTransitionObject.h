#pragma once
// The pause notice drawn in the middle of the screen while a split-screen game is in
// its ordinary pause, fading in over ten frames; the game loop draws it every frame
// after the HUD while more than one player plays. All static. Main thread.

#include <cstdint>

class CFont;

class PauseTransitionObject {
 public:
  static constexpr uint32_t kPausedTextId = 0x1033F1E0;
  static constexpr const char* kPausedFallback = "$Paused...";
  static constexpr int kAlphaStep = 25;
  static constexpr int kTextCharacters = 64;
  static constexpr float kTextScale = 1.2f;
  static constexpr int kWrapWidth = 400;

  // The pause menu prepares it when the game pauses: the font, and the box sprite's
  // safe-area flags cleared.
  static void Init();
  static void Draw();
  // The pause tracking starts over (game loop shutdown).
  static void Shutdown();

  static CFont* m_pFont;
  static bool bPaused;
  static int32_t currentAlpha;
  static int32_t iIncrementAlpha;
};
