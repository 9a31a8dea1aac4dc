/*
 * Feeds the charge to the bar as its target on each update; without a bar the update ends at once
 * and the base update is skipped too.
 */
#include "ui/hud/DemoChargeMeter.h"

#include "ui/hud/HudColours.h"

namespace hud {

void DemoChargeMeter::SetVisibility(bool visible) {
  if (m_optionalChild != nullptr) m_optionalChild->SetVisibility(visible, kWithChildren);
  HudObject::SetVisibility(visible, kWithChildren);
}

void DemoChargeMeter::Update(float dt, IAvatarContext* avatar) {
  if (m_meter == nullptr) return;
  m_meter->m_color = DemoChargeMeterColors::MeterColor;
  m_meter->m_targetProgress = m_charge;
  HudObject::Update(dt, avatar);
}

}  // namespace hud
