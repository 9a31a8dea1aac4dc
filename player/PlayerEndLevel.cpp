// The player's pose at the end of a level, kept for the next level's start.
#include "game/Services.h"
#include "player/Player.h"
#include "player/PlayerImpl.h"
#include "script/TriggerObject.h"

// These three are static, so one stored pose serves the whole class and each activation overwrites
// it.
CMatrix PlayerImpl::sm_localToTrigger{true};
int PlayerImpl::sm_localToTriggerLevel = 0;
float PlayerImpl::sm_triggerLookAngle = 0.0f;

void Player::OnActivateEndLevelTrigger(const TriggerObject& trigger) {
  CMatrix triggerMatrix;
  trigger.GetMatrix(triggerMatrix);
  CMatrix inverse;
  inverse.FastInverse(triggerMatrix);
  // World matrix times the trigger's inverse: the pose is kept relative to the trigger, not to the
  // world.
  PlayerImpl::sm_localToTrigger.Multiply(GetTMLocalToWorld(), inverse);
  kestrel::game::CurrentLevelInfo level;
  const auto& services = kestrel::game::g_services;
  // The level id falls back to 0 when the service is unset or fails.
  PlayerImpl::sm_localToTriggerLevel =
      services.currentLevel != nullptr && services.currentLevel(&level) ? static_cast<int>(level.id) : 0;
  PlayerImpl::sm_triggerLookAngle = m_pitch;
}
