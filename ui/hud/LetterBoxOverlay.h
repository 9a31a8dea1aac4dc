#pragma once
// The cinematic letterbox of a view: two bars slide in from the top and bottom screen
// edges for a scripted camera moment and out again after it, and the rest of the HUD
// stops drawing while the overlay is on. Opens and closes nest: each Open with a
// positive time is matched by one Close. The overlay holds at most one of the display's
// drawing disables, so an Open during the slide out cannot leave the HUD hidden. The
// screen fader asks it for the bars' height while a sequence holds it. The display
// keeps one per view; the bars are its own. Times in Update are frames of 1/59.94 s;
// Open takes seconds. Main thread.

#include <cstdint>

#include "render/CScreen.h"
#include "ui/hud/HeadsUpDisplays.h"
#include "ui/hud/SpriteObject.h"

namespace hud {

class LetterBoxOverlay : public HudObject {
 public:
  enum Mode : int32_t { kModeClosed = 0, kModeOpening = 1, kModeClosing = 2, kModeOpen = 4 };
  enum State : int32_t { kStateOff = 0, kStateMoving = 1, kStateHolding = 2, kStateArrived = 4, kStateCloseAsked = 8 };
  static constexpr uint32_t kTopBarId = 0xDC9E6EA9;
  static constexpr uint32_t kBottomBarId = 0x3E7A1515;
  static constexpr uint32_t kBarSpriteId = HeadsUpDisplays::kLetterBoxBarSprite;
  // One slide of the bars takes this share of the time Open is given.
  static constexpr float kMoveTimeFactor = 0.85f;

  explicit LetterBoxOverlay(int crc);
  // Gives the bars their sprite (when the display's art has it) and switches the
  // overlay off.
  void Init();
  // Slides the bars in over 0.85 x `seconds`; a time of 0 or less does nothing. While
  // the overlay is on, only counts one more open (and takes the new time).
  void Open(float seconds);
  // Matches one Open; the last slides the bars out (reversing them mid-slide). A
  // sequence's hold that keeps the box outlasts it.
  void Close();
  // A scripted sequence's hold: at most one open at a time, matched by its release.
  // With `keep` only the release lets the box go (other closes leave it), and the
  // screen fader keeps clear of the bars.
  void OpenForSequence(float seconds, bool keep);
  void CloseForSequence();
  // Held open: between an Open and its matching Close.
  bool IsOpen() const { return m_nesting > 0; }
  // The bars show (moving or held); the HUD draws nothing else meanwhile.
  bool IsShowing() const { return m_state != kStateOff; }
  bool IsOpenedBySequence() const { return m_sequenceHold && m_sequenceKeeps; }
  int32_t GetMode() const { return m_mode; }
  int32_t GetState() const { return m_state; }
  SpriteObject& GetTopBar() { return m_topBar; }
  SpriteObject& GetBottomBar() { return m_bottomBar; }

  // The height of each bar in screen design units: half of what is left of the design
  // height once a 16:9 picture of the full design width is taken out (44 for a 640 x
  // 448 design screen).
  static float GetCurtainHeight() {
    return 0.5f * (static_cast<float>(CScreen::m_sHeight) / CScreen::m_sHeightScale -
                   0.5625f * static_cast<float>(CScreen::m_sWidth) / CScreen::m_sWidthScale);
  }

  void Update(float dt, IAvatarContext* avatar) override;
  // The top bar, then the bottom bar, while the overlay is on; nothing else.
  void Draw() override;

 private:
  // The close of the design: one open matched.
  void CloseOne();
  void UpdateState(float dt);
  void SetStateToOff();
  void DisableHudDrawing();
  void EnableHudDrawing();

  SpriteObject m_topBar;
  SpriteObject m_bottomBar;
  int32_t m_mode = kModeClosed;
  int32_t m_state = kStateOff;
  float m_direction = 1.0f;  // +1 slides the bars into the picture, -1 out of it
  float m_moveTime = 0.0f;   // seconds a slide takes
  float m_travelled = 0.0f;  // design units the bars moved in this slide
  int32_t m_nesting = 0;
  bool m_holdsDrawDisable = false;
  bool m_sequenceHold = false;
  bool m_sequenceKeeps = false;
};

}  // namespace hud
