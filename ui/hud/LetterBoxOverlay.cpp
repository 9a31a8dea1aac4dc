/*
 * The overlay is a small state machine over two bars. Open places them just outside the picture
 * and starts them moving; UpdateState slides them, notes their arrival and then holds them or
 * switches the overlay off. m_mode tells which slide or rest the overlay is in, m_state what the
 * next update has to do, and m_nesting how many opens are unmatched. Sequence holds go through the
 * same count, with two flags that decide whether an ordinary Close may end them. HUD drawing
 * returns only in SetStateToOff, so it stays off through the slide out.
 */
#include "ui/hud/LetterBoxOverlay.h"

#include "core/GameTicks.h"
#include "ui/hud/CHeadsUpDisplay.h"

namespace hud {

namespace {

// The bars are black whatever the art's sprite holds.
constexpr CColor kBarColour{0, 0, 0, 255};

void SetBarSize(SpriteObject& bar, int width, int height) {
  bar.SetSize(width, height);
  bar.m_bChanged = true;
}

}  // namespace

LetterBoxOverlay::LetterBoxOverlay(int crc)
    : HudObject(crc, kHudElement), m_topBar(static_cast<int>(kTopBarId)), m_bottomBar(static_cast<int>(kBottomBarId)) {}

void LetterBoxOverlay::Init() {
  for (SpriteObject* bar : {&m_topBar, &m_bottomBar}) {
    bar->AddSprite(CHeadsUpDisplay::GetSprite(static_cast<int>(kBarSpriteId)), 0);
    bar->AdjustForSafeArea(false);
    bar->m_color = kBarColour;
  }
  SetStateToOff();
}

void LetterBoxOverlay::Open(float seconds) {
  if (!(seconds > 0.0f)) return;
  // Stored before the nesting test, so a nested Open during a slide changes the speed of the rest
  // of it.
  m_moveTime = kMoveTimeFactor * seconds;
  if (m_nesting != 0) {
    ++m_nesting;
    return;
  }
  m_nesting = 1;
  m_travelled = 0.0f;
  m_direction = 1.0f;
  const int width = static_cast<int>(static_cast<float>(CScreen::m_sWidth) / CScreen::m_sWidthScale);
  // The bars are twice as tall as the part that shows. On a 640 x 448 screen at scale 1 they are
  // 88 high: the top one goes from -88 to about -44, so a small overshoot in the last step does
  // not uncover the screen edge.
  const int height = static_cast<int>(2.0f * GetCurtainHeight());
  SetBarSize(m_topBar, width, height);
  SetBarSize(m_bottomBar, width, height);
  m_topBar.m_position = CVector3{0.0f, -static_cast<float>(height), 0.0f};
  m_bottomBar.m_position = CVector3{0.0f, static_cast<float>(CScreen::m_sHeight), 0.0f};
  m_mode = kModeOpening;
  m_state = kStateMoving;
  DisableHudDrawing();
}

void LetterBoxOverlay::Close() {
  // A sequence that keeps the box is let go only by its own release.
  if (m_sequenceHold && m_sequenceKeeps && m_nesting <= 1) return;
  CloseOne();
}

void LetterBoxOverlay::CloseOne() {
  if (m_state == kStateOff) return;
  m_travelled = 0.0f;
  // A close during the slide in is only noted here, and the next update turns the bars round.
  // Since m_travelled restarts, they move a full curtain height outwards even if they had come in
  // by less.
  if (m_mode == kModeOpening && m_nesting == 1) {
    m_state = kStateCloseAsked;
    m_nesting = 0;
  } else if (m_mode == kModeOpen && m_nesting == 1) {
    m_mode = kModeClosing;
    m_state = kStateMoving;
    m_nesting = 0;
  } else if (m_nesting == 0) {
    // A Close with no open outstanding, such as a second one during the slide out, ends the
    // overlay at once.
    SetStateToOff();
  } else {
    --m_nesting;
  }
  // Once no open is left there is no hold to release.
  if (m_nesting == 0) m_sequenceHold = m_sequenceKeeps = false;
}

void LetterBoxOverlay::OpenForSequence(float seconds, bool keep) {
  // Updated even when a hold already exists, so a later call can change whether it keeps the box.
  // Without a hold the flag has no effect.
  m_sequenceKeeps = keep;
  if (m_sequenceHold || !(seconds > 0.0f)) return;
  m_sequenceHold = true;
  Open(seconds);
}

void LetterBoxOverlay::CloseForSequence() {
  if (!m_sequenceHold) return;
  // Cleared before CloseOne, which takes off one open; if another Open is still unmatched, the box
  // stays.
  m_sequenceHold = false;
  m_sequenceKeeps = false;
  CloseOne();
}

void LetterBoxOverlay::Update(float dt, IAvatarContext* avatar) {
  HudObject::Update(dt, avatar);
  m_topBar.Update(dt, avatar);
  m_bottomBar.Update(dt, avatar);
  if (m_state != kStateOff) UpdateState(dt);
}

void LetterBoxOverlay::UpdateState(float dt) {
  const float height = GetCurtainHeight();
  switch (m_state) {
    case kStateMoving: {
      // Open(1.0) gives a 0.85 second slide: 44 units at about 0.86 a frame arrive after 51
      // frames. A zero move time would cover the height in one step.
      const float step = m_moveTime > 0.0f ? height / m_moveTime * (kSecondsPerTick * dt) : height;
      m_topBar.m_position.y += m_direction * step;
      m_bottomBar.m_position.y -= m_direction * step;
      m_topBar.m_bChanged = m_bottomBar.m_bChanged = true;
      m_travelled += step;
      if (m_travelled >= height) m_state = kStateArrived;
      break;
    }
    case kStateArrived:
      // Reversed on arrival, so the slide out that follows a held box already has the right sign.
      m_direction = -m_direction;
      if (m_mode == kModeOpening) {
        m_mode = kModeOpen;
        m_state = kStateHolding;
      } else if (m_mode == kModeClosing) {
        SetStateToOff();
      }
      break;
    case kStateCloseAsked:
      if (m_mode == kModeOpening) {
        m_mode = kModeClosing;
        m_state = kStateMoving;
        m_direction = -m_direction;
      }
      break;
    default:
      break;
  }
}

void LetterBoxOverlay::Draw() {
  if (m_state == kStateOff) return;
  m_topBar.Draw();
  m_bottomBar.Draw();
}

void LetterBoxOverlay::SetStateToOff() {
  SetBarSize(m_topBar, 0, 0);
  SetBarSize(m_bottomBar, 0, 0);
  m_mode = kModeClosed;
  m_state = kStateOff;
  m_nesting = 0;
  m_direction = 1.0f;
  m_sequenceHold = false;
  m_sequenceKeeps = false;
  EnableHudDrawing();
}

void LetterBoxOverlay::DisableHudDrawing() {
  // An Open during the slide out arrives with the disable still held; this test stops a second one
  // that the single enable could not undo.
  if (m_holdsDrawDisable) return;
  m_holdsDrawDisable = true;
  CHeadsUpDisplay::SetDrawEnabled(false);
}

void LetterBoxOverlay::EnableHudDrawing() {
  if (!m_holdsDrawDisable) return;
  m_holdsDrawDisable = false;
  CHeadsUpDisplay::SetDrawEnabled(true);
}

}  // namespace hud
