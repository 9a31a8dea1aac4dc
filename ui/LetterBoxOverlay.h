#pragma once
// The cinematic letterbox of a view: bars that close in from the top and bottom while
// a scripted moment holds the view. Nothing is drawn: the overlay keeps whether it is
// open and the time and size it was opened with. Main thread.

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
  void Close() { m_open = false; }
  // A sequence that locked the player opened the bars and means them to stay open for
  // a later unlock.
  void SetOpenedBySequence(bool opened) { m_openedBySequence = opened; }
  bool IsOpenedBySequence() const { return m_openedBySequence; }
  bool IsOpen() const { return m_open; }
  float GetOpenTime() const { return m_openTime; }
  float GetSize() const { return m_size; }

 private:
  bool m_open = false;
  bool m_openedBySequence = false;
  float m_openTime = 0.0f;
  float m_size = 0.0f;
};

}  // namespace hud
