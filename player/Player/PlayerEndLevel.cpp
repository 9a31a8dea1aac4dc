// The player's pose at the end of a level, kept for the next level's start.
#include "game/Services.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerImpl.h"
#include "scriptobjects/TriggerObject.h"

CMatrix PlayerImpl::sm_localToTrigger{true};
int PlayerImpl::sm_localToTriggerLevel = 0;
float PlayerImpl::sm_triggerLookAngle = 0.0f;

void Player::OnActivateEndLevelTrigger(const TriggerObject& trigger) {
  CMatrix triggerMatrix;
  trigger.GetMatrix(triggerMatrix);
  CMatrix inverse;
  inverse.FastInverse(triggerMatrix);
  PlayerImpl::sm_localToTrigger.Multiply(GetTMLocalToWorld(), inverse);
  kestrel::game::CurrentLevelInfo level;
  const auto& services = kestrel::game::g_services;
  PlayerImpl::sm_localToTriggerLevel =
      services.currentLevel != nullptr && services.currentLevel(&level) ? static_cast<int>(level.id) : 0;
  PlayerImpl::sm_triggerLookAngle = m_pitch;
}

bool PlayerImpl::CarryEndLevelPose(const TriggerObject& start, CMatrix& placement, float& pitch) {
  constexpr int32_t kLoopRestarting = 1;
  const auto& services = kestrel::game::g_services;
  kestrel::game::CurrentLevelInfo level;
  const int current = services.currentLevel != nullptr && services.currentLevel(&level) ? static_cast<int>(level.id) : 0;
  const int32_t loop = services.gameLoopState != nullptr ? services.gameLoopState() : 0;
  if (!start.GetProperty().GetBool(kCarryEndLevelPoseField) || current != sm_localToTriggerLevel ||
      loop == kLoopRestarting) {
    return false;
  }
  CMatrix carried;
  carried.Multiply(sm_localToTrigger, placement);
  placement = carried;
  pitch = sm_triggerLookAngle;
  return true;
}
