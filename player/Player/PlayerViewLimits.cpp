// What shapes the player's view outside the event machine: the static camera that
// takes the view away from the player, timed invincibility, the peek-and-lean offset
// of the first-person view, and the speed queries.
#include <algorithm>
#include <cmath>

#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "player/Player/Player.h"
#include "player/tuning/PlayerTuning.h"
#include "render/CCamera.h"

namespace {


}  // namespace

void Player::SetStaticCameraInUse(bool inUse, int index) {
  CCamera* camera = GetCamera();
  if (inUse && !m_staticCameraInUse) {
    if (camera != nullptr) {
      camera->Detach();
      camera->Reset();
    }
    Enable(kStaticCameraFlag);
  } else if (!inUse && m_staticCameraInUse) {
    if (camera != nullptr) {
      camera->Reset();
      AttachCamera(*camera);
    }
    Disable(kStaticCameraFlag);
  }
  m_staticCameraInUse = inUse;
  m_staticCameraIndex = index;
}



float Player::GetSpeed() const { return m_velocity.Length() * kTicksPerSecond; }

float Player::GetMaxSpeed(bool anyStance) const {
  const PlayerTuning& tuning = g_playerTuning;
  const float factor = GetMoveSpeedFactor();
  const float standing = tuning.runSpeed * factor;
  const float crouched = tuning.crouchForwardSpeed * factor;
  const float prone = tuning.proneForwardSpeed * factor;
  if (anyStance) return std::max({standing, crouched, prone});
  if (IsCrouching()) return crouched;
  if (IsProne()) return prone;
  return standing;
}
