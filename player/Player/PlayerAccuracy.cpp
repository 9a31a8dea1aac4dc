// The spread of the player's weapon: each frame it eases towards a target between the
// weapon's minimum and maximum spread that the stance, aiming, jumping, turning,
// moving, an explosion's push, the frame's shot and a hit raise or lower. Shots leave
// within it (the weapon's spread is a share of it). Main thread.
#include <algorithm>
#include <cmath>

#include "core/GameTicks.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"

namespace {

// The costs that raise the target: shares of the spread range.
constexpr float fMoveCost = 0.3f;
constexpr float fTurnCost = 0.6f;
constexpr float fJumpCost = 0.8f;
constexpr float fExplosionCost = 0.8f;
// Aiming with a kind of sights other than iron sights lowers both limits by this share.
constexpr float kOtherSightsShare = -0.4f;
// The rate a second the spread eases at, and its rate while an explosion's long push
// lasts after the short one.
constexpr float kEaseRate = 8.0f;
constexpr float kPushedEaseRate = 2.6666667f;
// The turn's look delta weighs this much against the turn speed.
constexpr float kLookDeltaWeight = 50.0f;

}  // namespace

float Player::GetAccuracyDrawDistance() const { return g_playerTuning.accuracyDrawDistance; }

// The cost of the frame's movement: jumping, turning, moving, an explosion's short push,
// the shot and a hit.
float Player::AccuracyCost(float frames, const CWeapon& weapon) {
  const float s = frames / kTicksPerSecond;
  float m = IsEnabled(kAirborneFlag) ? fJumpCost : 0.0f;
  // Turning: a speed or a frame time of 0 has no cost to divide.
  const float turning = CVector3(kLookDeltaWeight * m_lookDelta, 0.0f, m_turnSpeedArgument).Length();
  const float aimingSpeed = GetAimingLeftRightSpeed();
  if (turning != 0.0f && aimingSpeed > 0.0f && frames > 0.0f) m = std::max(m, fTurnCost * turning / aimingSpeed / frames);
  if (IsEnabled(kWalkingFlag | kStrafingFlag | kRunningFlag)) {
    const PlayerTuning& tuning = g_playerTuning;
    float top = tuning.runSpeed * GetMoveSpeedFactor() * RallyModeManager::GetRunSpeedModifier();
    if (IsEnabled(kCrouchedFlag)) {
      top = tuning.crouchForwardSpeed * GetMoveSpeedFactor();
    } else if (IsEnabled(kProneFlag)) {
      top = tuning.proneForwardSpeed * GetMoveSpeedFactor();
    }
    if (top > 0.0f) m = std::max(m, fMoveCost * (m_velocity.Length() * kTicksPerSecond) / top);
  }
  if (m_explosionPush[0] > 0.0f) {
    m_explosionPush[0] -= s;
    m += fExplosionCost;
  }
  const float perShot = weapon.GetProperties().spreadPerShot;
  if ((weapon.GetFlagsA() & CWeapon::kFiredThisFrame) != 0) m += perShot;
  if (m_hitThisFrame) {
    m += perShot;
    m_hitThisFrame = false;
  }
  return m;
}

void Player::UpdateAccuracy(float frames) {
  const PlayerWeaponObject* model = m_currentModel;
  const CWeapon* weapon = model != nullptr ? model->GetWeapon() : nullptr;
  if (weapon == nullptr) return;
  const WeaponProperties& properties = weapon->GetProperties();
  const bool aiming = IsEnabled(kAimingFlag);
  if (aiming && model->GetZoomKind() == PlayerWeaponObject::kScopeZoom) {
    m_accuracy = properties.minimumSpread;
    return;
  }
  // The limits, shifted by the stance and the sights.
  const float range = properties.npcSpread - properties.minimumSpread;
  const PlayerWeaponObject::SpreadShares& shares = model->GetSpreadShares();
  float shift = 0.0f;
  if (m_stance == kStanceCrouching) {
    shift = shares.crouch * range;
  } else if (m_stance == kStanceStanding) {
    shift = shares.standing * range;
  }
  if (aiming) shift += (model->GetZoomKind() == PlayerWeaponObject::kSightsZoom ? shares.zoom : kOtherSightsShare) * range;
  const float low = properties.minimumSpread + shift;
  const float m = AccuracyCost(frames, *weapon);
  const float target = low + range * m;
  const float s = frames / kTicksPerSecond;
  float rate = kEaseRate;
  if (m_explosionPush[1] > 0.0f) {
    m_explosionPush[1] -= s;
    if (!(m_explosionPush[0] > 0.0f)) rate = kPushedEaseRate;
  }
  m_accuracy += rate * (target - m_accuracy) * s;
  if (m_rallyMode.IsActive()) m_accuracy *= RallyModeManager::GetPlayerAccuracyScaler();
  m_accuracy = std::clamp(m_accuracy, properties.minimumSpread, std::max(properties.minimumSpread, properties.npcSpread));
}
