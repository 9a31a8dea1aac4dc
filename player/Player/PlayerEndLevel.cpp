// The player's pose at the end of a level, kept for the next level's start.
#include "game/Services.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerView.h"
#include "scriptobjects/TriggerObject.h"

// Carries the player's pose from one trigger to another through three statics: activating the end
// trigger writes them, and a later start reads them to apply the same offset to its own placement.
CMatrix PlayerView::sm_localToTrigger{true};
int PlayerView::sm_localToTriggerLevel = 0;
float PlayerView::sm_triggerLookAngle = 0.0f;

void Player::OnActivateEndLevelTrigger(const TriggerObject& trigger) {
  CMatrix triggerMatrix;
  trigger.GetMatrix(triggerMatrix);
  CMatrix inverse;
  inverse.FastInverse(triggerMatrix);
  // Multiplying by the trigger's inverse leaves the pose relative to the trigger, independent of
  // its place in the world.
  PlayerView::sm_localToTrigger.Multiply(GetTMLocalToWorld(), inverse);
  kestrel::game::CurrentLevelInfo level;
  const auto& services = kestrel::game::g_services;
  // 0 stands for no level reported; two such zeros match in CarryEndLevelPose.
  PlayerView::sm_localToTriggerLevel =
      services.currentLevel != nullptr && services.currentLevel(&level) ? static_cast<int>(level.id) : 0;
  PlayerView::sm_triggerLookAngle = m_pitch;
}

bool PlayerView::CarryEndLevelPose(const TriggerObject& start, CMatrix& placement, float& pitch) {
  constexpr int32_t kLoopRestarting = 1;
  const auto& services = kestrel::game::g_services;
  kestrel::game::CurrentLevelInfo level;
  const int current = services.currentLevel != nullptr && services.currentLevel(&level) ? static_cast<int>(level.id) : 0;
  const int32_t loop = services.gameLoopState != nullptr ? services.gameLoopState() : 0;
  if (!start.GetProperty().GetBool(kCarryEndLevelPoseField) || current != sm_localToTriggerLevel ||
      loop == kLoopRestarting) {
    // The caller's placement and pitch stay untouched.
    return false;
  }
  CMatrix carried;
  // A player two units ahead of the end trigger lands two units ahead of the placement, turned
  // with it.
  carried.Multiply(sm_localToTrigger, placement);
  placement = carried;
  pitch = sm_triggerLookAngle;
  return true;
}
