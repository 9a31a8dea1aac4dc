/*
 * Moves the fill of HUD bars and draws them, and feeds the health and sprint bars from the avatar.
 * A holder turns a game value into a fill from 0 to 1 and stores it in its bar as the target; the
 * bar's own update then moves the shown fill towards that target, and drawing crops the sprite to
 * it. SetMeter has to come first, because the health and sprint holders return early without a
 * bar.
 */
#include "ui/hud/Meters.h"

#include "core/MathFun.h"
#include "effects/CSprite.h"
#include "gfxlib/Colour.h"
#include "gfxlib/Transform.h"
#include "render/CScreen.h"
#include "scene/IAvatarContext.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/HudVisibility.h"

namespace hud {

namespace {

constexpr CColor kMeterWhite{192, 192, 192, 255};
// Sprint points run 0 to 100; the bar shows them as 0 to 1.
constexpr float kSprintPointsToFill = 0.01f;

}  // namespace

Meter::Meter(int crc, float progress) : SpriteObject(crc), m_shownProgress(progress) {}

// The mirroring uses the direction in force at this call, so SetDirection has to come first;
// changing it later leaves the stored target as it was. With a negative direction a progress of
// 0.25 is stored as 0.75, the point where the drawn remainder begins.
void Meter::SetProgress(float progress, bool atOnce) {
  m_targetProgress = m_direction < 0.0f ? 1.0f - progress : progress;
  if (atOnce) m_shownProgress = m_targetProgress;
}

void Meter::Update(float dt, IAvatarContext* avatar) {
  if (!m_smooth) {
    m_shownProgress = m_targetProgress;
  } else {
    // dt counts frames here, so at dt 2 the fill moves by 0.02. Both branches stop at the target;
    // otherwise a step larger than the gap would make the fill swing back and forth round it.
    const float step = kStepPerFrame * dt;
    if (m_targetProgress < m_shownProgress) {
      m_shownProgress -= step;
      if (m_shownProgress < m_targetProgress) m_shownProgress = m_targetProgress;
    } else if (m_targetProgress > m_shownProgress) {
      m_shownProgress += step;
      if (m_shownProgress > m_targetProgress) m_shownProgress = m_targetProgress;
    }
  }
  SpriteObject::Update(dt, avatar);
}

void Meter::DrawSprite(SpriteElement element) {
  if (element.sprite == nullptr) return;
  // A fill outside 0..1 (a health above its maximum) draws the bar full or empty.
  const float p = MathFunClamp(m_shownProgress, 0.0f, 1.0f);
  float x = m_offset.x;
  float y = m_offset.y;
  float width = m_vertical ? m_width : m_width * p;
  float height = m_vertical ? m_height * p : m_height;
  // At p 0.75 a horizontal bar 100 wide starts at 75 and is 25 wide. Its texture starts at the
  // same 0.75, so the art is cropped and not squeezed.
  if (m_direction < 0.0f) {
    // The remainder at the far end; the far texture edge stays.
    if (m_vertical) {
      y += height;
      height = m_height - height;
      element.top += p * (element.bottom - element.top);
    } else {
      x += width;
      width = m_width - width;
      element.left += p * (element.right - element.left);
    }
  } else if (m_vertical) {
    element.bottom = element.top + p * (element.bottom - element.top);
  } else {
    element.right = element.left + p * (element.right - element.left);
  }
  // Only the offset and the size are scaled to the screen; the view origin and the position are
  // added as they are.
  x = x * CScreen::m_sWidthScale + m_viewLeft + m_position.x;
  y = y * CScreen::m_sHeightScale + m_viewTop + m_position.y;
  width *= CScreen::m_sWidthScale;
  height *= CScreen::m_sHeightScale;
  ZQGL::COORD4 corners[4] = {{x, y, 1.0f, 1.0f},
                             {x + width, y, 1.0f, 1.0f},
                             {x + width, y + height, 1.0f, 1.0f},
                             {x, y + height, 1.0f, 1.0f}};
  const ZQGL::Colour colour{m_color.r, m_color.g, m_color.b, m_color.a};
  ZQGL::Colour colours[4] = {colour, colour, colour, colour};
  COORD2 uvs[4] = {{element.left, element.top},
                   {element.right, element.top},
                   {element.right, element.bottom},
                   {element.left, element.bottom}};
  element.sprite->DrawQuad(corners, colours, uvs);
}

void ArcMeter::SetThetaRange(float startDegrees, float endDegrees) {
  m_startAngle = startDegrees * kestrel::core::kDegreesToRadians;
  m_endAngle = endDegrees * kestrel::core::kDegreesToRadians;
}

void MeterHolder::SetMeter(Meter* meter, HudManager& manager) {
  if (meter == nullptr) return;
  m_meter = meter;
  AdoptMeter(*meter);
  manager.Add(meter, HudManager::kModeNormal);
  manager.Link(m_crc, meter->m_crc, kParentVCentre | kParentHCentre, 0);
}

void MeterHolder::StartFull(Meter& meter, bool vertical) {
  meter.m_vertical = vertical;
  meter.SetProgress(1.0f, true);
}

void HealthMeter::Update(float dt, IAvatarContext* avatar) {
  if (m_meter == nullptr) return;
  const float maximum = avatar != nullptr ? avatar->GetHealthMax() : 0.0f;
  // No avatar, or one of no health at all, reads as an empty bar.
  const float ratio = maximum > 0.0f ? avatar->GetHealth() / maximum : 0.0f;
  m_meter->SetProgress(ratio);
  CColor colour = kMeterWhite;
  // The whole colour is written anew on each update, so dimming starts from alpha 255 every time
  // and cannot build up.
  colour.a = static_cast<uint8_t>(HudVisibility::DimmedAlpha(HudVisibility::kHealth, colour.a));
  m_meter->m_color = colour;
  HudObject::Update(dt, avatar);
}

void SprintMeter::Update(float dt, IAvatarContext* avatar) {
  if (m_meter == nullptr || avatar == nullptr || !avatar->IsPlayer()) return;
  const float fill = kSprintPointsToFill * avatar->GetSprintPoints();
  // 50 points give a fill of 0.5. A fill of zero is shown at once, while a positive one is
  // approached in steps when the bar is smoothed.
  m_meter->SetProgress(fill, !(fill > 0.0f));
  CColor colour = kMeterWhite;
  colour.a = static_cast<uint8_t>(HudVisibility::DimmedAlpha(HudVisibility::kAmmo, colour.a));
  m_meter->m_color = colour;
  HudObject::Update(dt, avatar);
}

void OverheatMeter::SetVisibility(bool visible) {
  if (m_visibilityObject != nullptr) m_visibilityObject->SetVisibility(visible, kWithChildren);
  HudObject::SetVisibility(visible, kWithChildren);
}

}  // namespace hud
