/*
 * Shows rally awards as sprites that drift and fade, and keeps the rally bar's target on the
 * avatar's sprint points. Setup binds each award type to a HUD object and has to run before a
 * trigger has any effect. A trigger starts an idle indicator or queues a repeat on a busy one, and
 * the meter's update moves the active ones along and starts the queued repeats.
 */
#include "ui/hud/RallyMeter.h"

#include <algorithm>

#include "core/GameTicks.h"
#include "scene/IAvatarContext.h"
#include "ui/hud/CHeadsUpDisplay.h"

namespace hud {

void RallyAwardIndicator::Setup(RallyMeter& meter, HudObject* object, int awardType) {
  m_meter = &meter;
  m_object = object;
  m_awardType = awardType;
  m_scale = awardType == 7 || awardType == 9 ? 1.75f : 1.25f;
  m_active = false;
  m_repeats = 0;
  m_timer = 0.0f;
  if (object == nullptr) return;
  // The unscaled size is kept so that each start scales from it: a width of 40 at 1.25 gives 50
  // every time, without growing from one showing to the next.
  m_width = object->m_width;
  m_height = object->m_height;
  m_home = object->m_offset;
}

void RallyAwardIndicator::SetupSprite() {
  if (m_object == nullptr || m_meter == nullptr) return;
  m_timer = m_repeats > 0 ? kRepeatTimer : kFirstTimer;
  m_object->SetSize(static_cast<int>(m_width * m_scale), static_cast<int>(m_height * m_scale));
  m_object->m_color.a = 0;
  m_object->m_offset = m_meter->m_awardStart;
  m_object->m_bChanged = true;
  m_active = true;
  // Types 2 to 5 also set off type 0, which is itself outside that range, so the call goes no
  // deeper.
  if (m_awardType >= 2 && m_awardType <= 5) m_meter->TriggerRallyAwardIndicator(0);
}

void RallyAwardIndicator::Update(float seconds) {
  if (!m_active || m_object == nullptr) return;
  if (m_timer <= 0.0f) {
    if (m_repeats > 0) {
      // The count drops only after the restart, so SetupSprite still sees it above zero and picks
      // the repeat timer for the last repeat too.
      SetupSprite();
      --m_repeats;
    } else {
      m_active = false;
    }
    return;
  }
  m_timer -= kTimerRate * seconds;
  if (m_timer > 0.0f) {
    // At a timer of 0.5 the sprite has alpha 127 and has made half its movement; above 1 the clamp
    // holds it opaque.
    m_object->m_color.a = static_cast<uint8_t>(std::clamp(255.0f * m_timer, 0.0f, 255.0f));
    const float moved = 1.0f - m_timer;
    m_object->m_offset = CVector3{m_meter->m_awardStart.x + moved * m_meter->m_awardMovement.x,
                                  m_meter->m_awardStart.y + moved * m_meter->m_awardMovement.y, 0.0f};
  } else {
    m_object->m_color.a = 255;
    m_object->m_offset = m_meter->m_awardStart;
  }
  m_object->m_bChanged = true;
}

void RallyMeter::SetupRallyAwardIndicators() {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  for (int type = 0; type < kAwardTypes; ++type) {
    HudObject* object = hud != nullptr ? hud->GetMainManager().GetObject(static_cast<int>(kIndicatorIds[type])) : nullptr;
    m_indicators[type].Setup(*this, object, type);
  }
}

void RallyMeter::TriggerRallyAwardIndicator(int awardType) {
  if (awardType < 0 || awardType >= kAwardTypes) return;
  RallyAwardIndicator& indicator = m_indicators[awardType];
  if (indicator.m_object == nullptr) return;
  if (indicator.m_active) {
    ++indicator.m_repeats;
  } else {
    indicator.SetupSprite();
  }
}

void RallyMeter::UpdateRallyAwardIndicators(float seconds) {
  for (RallyAwardIndicator& indicator : m_indicators) indicator.Update(seconds);
}

void RallyMeter::SetVisibility(bool visible) {
  // Only the second child follows the meter's visibility here; the base call below changes the
  // meter alone.
  if (m_children.size() > 1) m_children[1]->SetVisibility(visible, kWithChildren);
  HudObject::SetVisibility(visible, kThisOnly);
}

void RallyMeter::Update(float dt, IAvatarContext* avatar) {
  if (m_meter == nullptr) return;
  // Without an avatar, or with negative points, the bar keeps its last target while the award
  // sprites still run.
  if (avatar != nullptr && avatar->GetSprintPoints() >= 0.0f) {
    m_meter->m_targetProgress = kPointsToProgress * avatar->GetSprintPoints();
  }
  UpdateRallyAwardIndicators(kSecondsPerTick * dt);
  HudObject::Update(dt, avatar);
}

}  // namespace hud
