#include "ui/hud/Meters.h"

#include "core/MathFun.h"
#include "ui/hud/HudManager.h"

namespace hud {

Meter::Meter(int crc, float progress) : SpriteObject(crc), m_progress(progress), m_targetProgress(progress) {}

void ArcMeter::SetThetaRange(float startDegrees, float endDegrees) {
  m_startAngle = startDegrees * kestrel::core::kDegreesToRadians;
  m_endAngle = endDegrees * kestrel::core::kDegreesToRadians;
}

void MeterHolder::SetMeter(Meter* meter, HudManager& manager) {
  if (meter == nullptr) return;
  m_meter = meter;
  manager.Add(meter, HudManager::kModeNormal);
  manager.Link(m_crc, meter->m_crc, 0, 0);
}

void OverheatMeter::SetVisibility(bool visible) {
  if (m_visibilityObject != nullptr) m_visibilityObject->SetVisibility(visible, kWithChildren);
  HudObject::SetVisibility(visible, kWithChildren);
}

}  // namespace hud
