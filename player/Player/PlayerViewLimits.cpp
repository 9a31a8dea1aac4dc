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

// A full lean moves the eye half a unit sideways and a tenth down, and rolls the view
// by a tenth of a radian; prone, half as far.
constexpr CVector3 kLeanCameraOffsetLeft{-0.5f, 0.0f, -0.1f};
constexpr CVector3 kLeanCameraOffsetRight{0.5f, 0.0f, -0.1f};
constexpr float kLeanRoll = 0.1f;
// The eye's rise or fall per unit of peek, by stance; crouched it stays within
// kCrouchPeekLow..kCrouchPeekHigh.
constexpr float kPeekOffsetStand = 0.6f;
constexpr float kPeekOffsetCrouch = 0.5f;
constexpr float kPeekOffsetProne = 0.25f;
constexpr float kCrouchPeekLow = -0.34f;
constexpr float kCrouchPeekHigh = 0.61f;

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

float Player::GetPeekHeight() const {
  const float peek = m_leanValues[1];
  switch (m_stance) {
    case kStanceStanding: return peek < 0.0f ? peek * kPeekOffsetStand : 0.0f;
    case kStanceCrouching: return MathFunClamp(peek * kPeekOffsetCrouch, kCrouchPeekLow, kCrouchPeekHigh);
    case kStanceProne: return peek > 0.0f ? peek * kPeekOffsetProne : 0.0f;
    default: return 0.0f;
  }
}

// The view rolls with the lean about its own front axis, the eye moves sideways along
// the rolled view's axes and rises or falls by the peek height (rolled with it).
void Player::ApplyPeekAndLean(CMatrix& matrix) const {
  const float lean = m_leanValues[0];
  float reach = std::fabs(lean);
  if (m_stance == kStanceProne) reach *= 0.5f;
  const CVector3 leanOffset = (lean < 0.0f ? kLeanCameraOffsetLeft : kLeanCameraOffsetRight) * reach;
  CMatrix roll;
  roll.BuildRotY(kLeanRoll * lean);
  const CVector3 peek = roll.TransformVector(CVector3(0.0f, 0.0f, GetPeekHeight()));
  matrix.PreMultiply(roll);
  matrix.PreTranslate(leanOffset);
  matrix.Translate(peek);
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
