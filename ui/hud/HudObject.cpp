/*
 * Places a tree of display elements and animates their alpha, one step for each Update. Showing or
 * resizing an object or starting a fade writes its state and raises m_bChanged; the next Update
 * runs the layout and fade step, which clears the flag, and a fade still running raises it again.
 * A parent is laid out before its children are updated, so a child placed against it reads the new
 * position in the same pass. The table of views is shared by all objects.
 */
#include "ui/hud/HudObject.h"

#include <cmath>

#include "render/CCamera.h"
#include "render/CScreen.h"
#include "render/CViewport.h"
#include "scene/IAvatarContext.h"

namespace {

const CViewport* s_viewports = nullptr;
int s_viewportCount = 0;

// A fade's alpha for a level from 0 to 1, truncated as the console did.
uint8_t AlphaOf(float level) {
  // The negated test also catches a NaN, whose cast to an integer would be undefined. A level of
  // 0.5 gives 127.5 and so 127.
  if (!(level > 0.0f)) return 0;
  if (level >= 1.0f) return 255;
  return static_cast<uint8_t>(static_cast<int>(255.0f * level));
}

// A phase of a fade cycle as it runs: a negative or non-finite time would keep the
// cycle from ever reaching its end.
float PhaseOf(float frames) { return std::isfinite(frames) && frames > 0.0f ? frames : 0.0f; }

}  // namespace

HudObject::HudObject(int crc, eHudType type) : m_crc(crc), m_type(type) {}

HudObject::~HudObject() { m_children.clear(); }

void HudObject::SetViewports(const CViewport* viewports, int count) {
  // Only the pointer is kept, so the table must outlive its use here. A null table forces the
  // count to 0, which lets GetView's range test guard the access alone.
  s_viewports = viewports;
  s_viewportCount = viewports != nullptr ? count : 0;
}

void HudObject::SendEvent(int event, void** arguments) {
  for (HudObject* child : m_children) child->SendEvent(event, arguments);
}

void HudObject::AdjustForSafeArea(bool adjust) {
  AdjustForVertSafeArea(adjust);
  AdjustForHorizSafeArea(adjust);
}

void HudObject::SetVisibility(bool visible, childrenOption option) {
  m_bVisible = visible;
  m_bChanged = true;
  if (option != kWithChildren) return;
  for (HudObject* child : m_children) child->SetVisibility(visible, kWithChildren);
}

void HudObject::SetSize(int width, int height) {
  m_width = static_cast<float>(width);
  m_height = static_cast<float>(height);
  m_bChanged = true;
}

// A ramp of no length, or one that is not a number, would divide the fade by nothing.
void HudObject::StartBlinkingFade(float period, int count) {
  // The period identifies the running fade, so a caller may ask for the same fade every frame
  // without restarting it.
  if (period == m_fFadePeriod || !(period > 0.0f) || !std::isfinite(period)) return;
  m_fFadePeriod = period;
  m_bFadeStartPending = true;
  m_bChanged = true;
  m_bFadeRepeat = true;
  m_blinkCount = count;
}

void HudObject::StartOneShotFade(float time) {
  if (time != m_fFadePeriod) StartBlinkingFade(time, -1);
  m_bFadeRepeat = false;
}

void HudObject::StopFade() {
  if (!m_bFading) return;
  m_bFading = false;
  m_color.a = m_savedAlpha;
  m_fFadePeriod = 0.0f;
  m_bChanged = false;
}

void HudObject::StartFadeCycle(float fadeIn, float hold, float fadeOut, float off) {
  m_fadeCyclePhase[0] = PhaseOf(fadeIn);
  m_fadeCyclePhase[1] = PhaseOf(hold);
  m_fadeCyclePhase[2] = PhaseOf(fadeOut);
  m_fadeCyclePhase[3] = PhaseOf(off);
  m_fFadeCycleLength = m_fadeCyclePhase[0] + m_fadeCyclePhase[1] + m_fadeCyclePhase[2] + m_fadeCyclePhase[3];
  m_fFadeCycleTime = 0.0f;
  m_bFadeCycleActive = true;
  m_savedAlpha = m_color.a;
  SetVisibility(true, kWithChildren);
}

void HudObject::StopFadeCycle() {
  m_bFadeCycleActive = false;
  for (float& phase : m_fadeCyclePhase) phase = 0.0f;
  m_fFadeCycleLength = 0.0f;
  m_fFadeCycleTime = 0.0f;
  SetVisibility(false, kWithChildren);
}

void HudObject::Update(float dt, IAvatarContext* avatar) {
  // False means a fade has just ended and hidden the object. StopFade has cleared m_bChanged by
  // then, so the next update goes straight to the children, hidden or not.
  if (m_bChanged && !LayoutAndFade(dt, avatar)) return;
  for (HudObject* child : m_children) child->Update(dt, avatar);
}

void HudObject::Draw() {
  if (!m_bVisible) return;
  for (HudObject* child : m_children) child->Draw();
}

bool HudObject::LayoutAndFade(float dt, IAvatarContext* avatar) {
  ChooseView(avatar);
  const float width = m_width * CScreen::m_sWidthScale;
  const float height = m_height * CScreen::m_sHeightScale;
  bool placed = true;
  // Parent alignment wins over view alignment. With neither, nothing resets m_position, so adding
  // the offset would push the object further at each step.
  if (m_parentAlignFlags != 0 && m_pParent != nullptr) {
    PlaceAgainstParent(width, height);
  } else if (m_screenAlignFlags != 0) {
    PlaceAgainstView(width, height);
  } else {
    placed = false;
  }
  if (placed) {
    m_position.x += m_offset.x * CScreen::m_sWidthScale;
    m_position.y += m_offset.y * CScreen::m_sHeightScale;
  }
  // Cleared before the fades run, because they raise it again to get their next step; cleared
  // after them, a fade would stall after one step.
  m_bChanged = false;
  if (m_bFadeStartPending) {
    m_bFadeStartPending = false;
    m_bFading = true;
    m_fFadeTime = 0.0f;
    m_savedAlpha = m_color.a;
  }
  if (m_bFading) {
    // With a period of 10 and a dt of 1, the steps at times 0 to 9 lower the alpha and the step
    // that finds 10 ends the fade.
    if (!m_bFadeRepeat && m_fFadeTime >= m_fFadePeriod) {
      StopFade();
      m_bVisible = false;
      return false;
    }
    StepFade(dt);
  } else if (m_bFadeCycleActive) {
    // Reached only while no fade runs, so a fade holds the cycle's clock still.
    StepFadeCycle(dt);
  }
  return true;
}

void HudObject::GetView(int index, float& left, float& top, float& width, float& height) {
  if (index >= 0 && index < s_viewportCount) {
    const CViewport& view = s_viewports[index];
    left = view.Left();
    top = view.Top();
    width = view.Width();
    height = view.Height();
    return;
  }
  left = top = 0.0f;
  width = static_cast<float>(CScreen::m_sWidth);
  height = static_cast<float>(CScreen::m_sHeight);
}

// With an avatar, the viewport of its camera's layout; without one, viewport 0.
void HudObject::ChooseView(IAvatarContext* avatar) {
  int index = 0;
  if (avatar != nullptr) {
    if (const CCamera* camera = avatar->GetCamera()) index = camera->GetLayout();
  }
  GetView(index, m_viewLeft, m_viewTop, m_viewWidth, m_viewHeight);
}

void HudObject::PlaceAgainstParent(float width, float height) {
  const HudObject& parent = *m_pParent;
  const float px = parent.m_position.x, py = parent.m_position.y;
  const float pw = parent.m_width * CScreen::m_sWidthScale;
  const float ph = parent.m_height * CScreen::m_sHeightScale;
  const uint32_t f = m_parentAlignFlags;
  if (f & kParentVCentre) {
    m_position.y = py + ph / 2.0f - height / 2.0f;
  } else if (f & kParentAbove) {
    m_position.y = py - height;
  } else if (f & kParentBelow) {
    m_position.y = py + ph;
  } else if (f & kParentTopIn) {
    m_position.y = py;
  } else if (f & kParentBottomIn) {
    m_position.y = py + ph - height;
  }
  if (f & kParentHCentre) {
    // A parent at x 100, 400 wide, and an object 100 wide give 100 - 50 + 200 = 250, which leaves
    // 150 on either side.
    m_position.x = px - width / 2.0f + pw / 2.0f;
  } else if (f & kParentLeftOf) {
    m_position.x = px - width;
  } else if (f & kParentRightOf) {
    m_position.x = px + pw;
  } else if (f & kParentLeftIn) {
    m_position.x = px;
  } else if (f & kParentRightIn) {
    m_position.x = px + pw - width;
  }
}

void HudObject::PlaceAgainstView(float width, float height) {
  const float vw = m_viewWidth, vh = m_viewHeight;
  const float dx = CScreen::m_2dXDisp, dy = CScreen::m_2dYDisp;
  const uint32_t f = m_screenAlignFlags;
  if (f & kScreenVCentre) {
    m_position.y = vh / 2.0f - height / 2.0f;
  } else if (f & kScreenTop) {
    m_position.y = dy;
  } else if (f & kScreenBottom) {
    m_position.y = vh - height;
    if (m_viewTop + m_viewHeight > vh - dy) m_position.y -= dy;
  }
  if (f & kScreenHCentre) {
    // The view's origin stays out of the centring: an object 64 wide in a view 320 wide gets x 128
    // wherever that view lies on the screen.
    m_position.x = vw / 2.0f - width / 2.0f;
  } else if (f & kScreenLeft) {
    m_position.x = dx;
  } else if (f & kScreenRight) {
    m_position.x = vw - width;
    if (m_viewLeft + m_viewWidth > vw - dx) m_position.x -= dx;
  }
}

void HudObject::StepFade(float dt) {
  m_bChanged = true;
  const float period = m_fFadePeriod;
  // A full blink is two periods long. Subtracting instead of zeroing keeps the overshoot: with a
  // period of 10, time 21 becomes 1 and the level 0.9.
  if (m_fFadeTime >= 2.0f * period) m_fFadeTime -= 2.0f * period;
  float level = 0.0f;
  if (m_fFadeTime < period) {
    level = 1.0f - m_fFadeTime / period;
    m_bFadeRising = false;
  } else {
    level = (m_fFadeTime - period) / period;
    // m_bFadeRising is still false only on the first step of a rise, so each fall counts once. At
    // 0 the repeat flag drops, and the next step finds the time past the period and ends the fade.
    if (!m_bFadeRising && m_blinkCount != -1 && --m_blinkCount == 0) m_bFadeRepeat = false;
    m_bFadeRising = true;
  }
  m_color.a = AlphaOf(level);
  m_fFadeTime += dt;
}

void HudObject::StepFadeCycle(float dt) {
  m_bChanged = true;
  const float t = m_fFadeCycleTime;
  const float fadeIn = m_fadeCyclePhase[0];
  const float heldUntil = fadeIn + m_fadeCyclePhase[1];
  const float fadeOut = m_fadeCyclePhase[2];
  float level = 0.0f;
  // A branch that divides is entered only when its phase is longer than 0. With phases 10, 20, 10
  // and 5, time 5 gives 0.5, time 20 gives 1, time 35 gives 0.5, and from 40 the alpha is 0 until
  // the cycle ends at 45.
  if (t < fadeIn) {
    level = t / fadeIn;
  } else if (t < heldUntil) {
    level = 1.0f;
  } else if (t < heldUntil + fadeOut) {
    level = 1.0f - (t - heldUntil) / fadeOut;
  }
  m_color.a = AlphaOf(level);
  m_fFadeCycleTime += dt;
  if (m_fFadeCycleTime >= m_fFadeCycleLength) StopFadeCycle();
}
