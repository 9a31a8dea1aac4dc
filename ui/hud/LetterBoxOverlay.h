#pragma once
// The cinematic letterbox of a view: bars that close in from the top and bottom while
// a scripted moment holds the view. Nothing is drawn: the overlay keeps whether it is
// open and the time and size it was opened with. Main thread.

#include "render/CScreen.h"

namespace hud {

class LetterBoxOverlay {
 public:
  // Opens the bars over `time` seconds to `size` (the cinematic look-at opens them with
  // 2.0 and the default size).
  void Open(float time, float size = 2.0f) {
    m_open = true;
    m_openTime = time;
    m_size = size;
  }
  // Closes the bars unless a sequence holds them: only the sequence's own unlock
  // (CloseForSequence) closes those.
  void Close() {
    if (!m_openedBySequence) m_open = false;
  }
  // A sequence that locks the player opens the bars and holds them open for its later
  // unlock (the hold the screen fader keeps clear of, and Close respects).
  void OpenForSequence(float time) {
    m_openedBySequence = true;
    Open(time);
  }
  // The sequence's unlock: lets go of its hold and closes the bars.
  void CloseForSequence() {
    m_openedBySequence = false;
    m_open = false;
  }
  bool IsOpenedBySequence() const { return m_openedBySequence; }
  bool IsOpen() const { return m_open; }
  float GetOpenTime() const { return m_openTime; }
  float GetSize() const { return m_size; }
  // The height of each bar in screen design units: half of what is left of the design
  // height once a 16:9 picture of the full design width is taken out (44 for a 640 x
  // 448 design screen).
  static float GetCurtainHeight() {
    return 0.5f * (static_cast<float>(CScreen::m_sHeight) / CScreen::m_sHeightScale -
                   0.5625f * static_cast<float>(CScreen::m_sWidth) / CScreen::m_sWidthScale);
  }

 private:
  bool m_open = false;
  bool m_openedBySequence = false;
  float m_openTime = 0.0f;
  float m_size = 0.0f;
};

}  // namespace hud
