#pragma once
// The demolition-charge meter: a dark red bar of the charge a demolition script is
// setting (0 to 1, written directly), shown and hidden with an optional object of the
// layout. Main thread.

#include "ui/hud/Meters.h"

namespace hud {

class DemoChargeMeter : public MeterHolder {
 public:
  using MeterHolder::MeterHolder;
  void SetOptionalChild(HudObject* child) { m_optionalChild = child; }
  using HudObject::SetVisibility;
  // The optional object (with its subtree) and the meter.
  void SetVisibility(bool visible);
  // With a bar: its colour and its target, the charge; then the base update.
  void Update(float dt, IAvatarContext* avatar) override;

  float m_charge = 0.0f;

 private:
  HudObject* m_optionalChild = nullptr;
};

}  // namespace hud
