#include "player/Player/PlayerExtension.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/MathFun.h"
#include "game/CGameSettings.h"
#include "input/CInputManager.h"
#include "input/GestureOptions.h"
#include "input/PortReadings.h"
#include "objects/CWeapon.h"
#include "player/interfaces/PlayerSteps.h"
#include "scene/WeaponClass.h"
#include "player/Player/Player.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "player/weapon/PlayerWeaponObjectExtension.h"
#include "render/CCamera.h"
#include "render/CScreen.h"
#include "scriptobjects/BSUtil.h"

namespace {

constexpr int64_t kBreathSpan = 4'000'000'000;  // 4 s in nanoseconds
constexpr float kLevelPitch = 0.04363323f;      // 2.5 degrees
// The aiming limits' slots.
constexpr int kYawCentre = 0;
constexpr int kYawMinimum = 1;
constexpr int kYawMaximum = 2;
constexpr int kPitchCentre = 3;
constexpr int kPitchMinimum = 4;
constexpr int kPitchMaximum = 5;
constexpr float kAimYawHalfRange = 0.6108652f;             // 35 degrees
constexpr float kAimPitchHalfRange = kestrel::core::DegreesToRadians(20.0f);
constexpr float kMagicFovScale = 0.3f;
constexpr float kMinAngleRadiusThompson = 0.047f;
constexpr float kMinAngleRadiusGarand = 0.025f;
// The grenade throw.
constexpr int kThrowSamples = 50;
constexpr float kNoPeakMagnitude = 650.0f;
constexpr float kWeakestThrow = 300.0f;
constexpr float kThrowRange = 350.0f;
constexpr int kEventThrow = 101;

// The signed angle from (0, 1) to the vector (x, y), positive turning left (towards
// -x); 0 for a zero vector.
float SignedAngle(float x, float y) { return x == 0.0f && y == 0.0f ? 0.0f : std::atan2(-x, y); }

int64_t HostNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t (*s_breathClock)() = nullptr;

int64_t BreathNow() {
  const int64_t now = s_breathClock != nullptr ? s_breathClock() : HostNanoseconds();
  return now != 0 ? now : 1;  // 0 marks a stopped stamp
}

}  // namespace

void PlayerExtension::SetBreathClockForTest(int64_t (*clock)()) { s_breathClock = clock; }

float PlayerExtension::Value(int port, uint16_t event) const {
  if (port < 0 || port >= CInputManager::kNumPorts) return 0.0f;
  return static_cast<float>(g_inputMgr.GetValue(static_cast<uint8_t>(port), event, 0, 0)) * CNTRL_NORMALIZER;
}

void PlayerExtension::DetermineRevolutionPitchAndYaw(int port, float& pitch, float& yaw) {
  if (m_player->IsEnabled(IAvatarContext::kLockedFlag) || m_turnLocked) return;
  pitch = 0.0f;
  yaw = 0.0f;
  if (m_player->GetViewMode() == Player::kViewLockedFreeLook) return;
  if (Value(port, kEventAdjustScope) == 0.0f) m_rawLeanValue = Value(port, kEventLeanAxis);
  // Entering aim mode: the limits are computed once and the view jumps to their centre.
  if (m_player->GetViewMode() != Player::kViewMountedGun && m_player->IsEnabled(IAvatarContext::kAimingFlag) &&
      m_aimingLimits[kYawCentre] == m_aimingLimits[kYawMinimum]) {
    m_insideMinimumRadius = false;
    CalculateAimingLimits(false);
    m_pitchOnEnteringAim = m_player->GetPitch();
    m_player->SetYaw(m_aimingLimits[kYawCentre]);
    m_player->SetPitch(m_aimingLimits[kPitchCentre]);
    m_aimModeEnded = false;
    SetPlayerLeanInput(0.0f, 0.0f);
  }
  DeterminePitchValueIfResetting(port);
  if (m_player->IsEnabled(IAvatarContext::kParachutingFlag)) {
    yaw = -Value(port, kEventLeanAxis);
    return;
  }
  pitch = -Value(port, kEventPointerPitch);
  const bool pointerTurns = getUsingStrafe(port) || m_player->IsEnabled(IAvatarContext::kAimingFlag);
  yaw = -Value(port, pointerTurns ? kEventPointerYaw : kEventStickX);
}

void PlayerExtension::DetermineRevolutionForwardAndStrafe(int port, float& forward, float& strafe) {
  forward = 0.0f;
  strafe = 0.0f;
  // While aiming with the zoom modifier held the stick zooms the sight, not the feet.
  if (m_player->IsEnabled(IAvatarContext::kAimingFlag) && Value(port, kEventStickZoom) != 0.0f) return;
  forward = -Value(port, kEventStickY);
  if (getUsingStrafe(port) || m_player->IsEnabled(IAvatarContext::kAimingFlag)) {
    strafe = Value(port, kEventStickX);
    return;
  }
  strafe = PadStrafe(port);
}

void PlayerExtension::DetermineRevolutionLeanAndPeek(int port, float& lean, float& peek) {
  lean = -Value(port, kEventLeanAxis);
  const float target = -Value(port, kEventPointerPitch);
  const float range = m_player->GetPitchLimitHigh() - m_player->GetPitchLimitLow();
  const float difference = m_player->GetPitch() - target * range;
  peek = 0.0f;
  if (range > 0.0f && std::fabs(difference) >= MIN_DIFF_TO_CHANGE_PITCH) {
    peek = MathFunClamp(2.0f * difference / range, -1.0f, 1.0f);
  }
}

void PlayerExtension::SetPlayerLeanInput(float lean, float peek) {
  if (IsHoldingBreath() && !IsWoozy()) return;
  m_leanInput[0] = lean;
  m_leanInput[1] = peek;
  m_leanInput[2] = 0.0f;
}

// The double press of centre view: each press and release within the window steps the
// state 0 -> 1 (released) -> 2 (pressed) -> 3 (released) -> 4 (pressed again). In
// state 4 the view is levelled: the pitch input asked for is 15 x the pitch over the
// pitch range (within +-1.5) until the pitch lies within 2.5 degrees of level.
float PlayerExtension::DeterminePitchValueIfResetting(int port) {
  m_recentreTimer -= 1.0f;
  if (m_recentreTimer <= 0.0f) {
    m_recentreTimer = 0.0f;
    m_recentreState = 0;
  }
  const bool pressed = Value(port, kEventCentreView) != 0.0f;
  const int before = m_recentreState;
  if (m_recentreState == 0 && !pressed) m_recentreState = 1;
  else if (m_recentreState == 1 && pressed) m_recentreState = 2;
  else if (m_recentreState == 2 && !pressed) m_recentreState = 3;
  else if (m_recentreState == 3 && pressed) m_recentreState = 4;
  if (m_recentreState != before) {
    m_recentreTimer = kRecentreWindow;
    return 0.0f;
  }
  if (m_recentreState != 4) return 0.0f;
  const float pitch = m_player->GetPitch();
  if (std::fabs(pitch) <= kLevelPitch) {
    m_recentreState = 0;
    m_recentreTimer = 0.0f;
    return 0.0f;
  }
  m_recentreTimer = kRecentreWindow;
  const float range = m_player->GetPitchLimitHigh() - m_player->GetPitchLimitLow();
  return range > 0.0f ? MathFunClamp(15.0f * pitch / range, -1.5f, 1.5f) : 0.0f;
}

void PlayerExtension::ExitAimMode() {
  if (m_player->GetFOV() != g_playerTuning.defaultFieldOfView) return;
  for (float& limit : m_aimingLimits) limit = 0.0f;
  m_pitchOnEnteringAim = 0.0f;
  m_aimModeEnded = true;
}

void PlayerExtension::AdjustHoldingBreath(bool holding) {
  const int64_t now = BreathNow();
  if (m_woozyStamp != 0 && now - m_woozyStamp > kBreathSpan) m_woozyStamp = 0;
  if (holding && m_player->IsEnabled(IAvatarContext::kAimingFlag)) {
    if (m_breathStamp == 0 && m_woozyStamp == 0) {
      m_breathStamp = now;
    } else if (m_breathStamp != 0 && now - m_breathStamp > kBreathSpan) {
      m_breathStamp = 0;
      m_woozyStamp = now;
    }
    return;
  }
  m_breathStamp = 0;
}

bool PlayerExtension::PointerInView(CVector2& pointer) const {
  const int port = m_player->GetControllerID();
  if (port < 0 || port >= CInputManager::kNumPorts) return false;
  g_inputMgr.GetPointerCoords(static_cast<uint8_t>(port), pointer);
  const CCamera* camera = m_player->GetCamera();
  if (camera == nullptr || !g_GameSettings.CurrentLevelIsMultiplayer()) return true;
  // The pointer is placed on the whole screen; the player's view covers the part its
  // camera's split layout gives it.
  const int layout = camera->GetLayout();
  const int index = m_player->GetPlayerIndex();
  const float halfWidth = static_cast<float>(CScreen::m_sWidth) * 0.5f;
  const float halfHeight = static_cast<float>(CScreen::m_sHeight) * 0.5f;
  if ((layout == 1 || layout == 2) && index == 1) pointer.y -= halfHeight;
  if ((layout == 3 || layout == 4) && index == 1) pointer.x -= halfWidth;
  if (layout >= 5 && layout <= 11) {
    if (index == 1 || index == 3) pointer.x -= halfWidth;
    if (index == 2 || index == 3) pointer.y -= halfHeight;
  }
  return true;
}

void PlayerExtension::CalculateAimingLimits(bool fine) {
  CCamera* camera = m_player->GetCamera();
  PlayerWeaponObject* model = m_player->GetCurrentPlayerWeapon();
  CVector2 pointer;
  if (camera == nullptr || model == nullptr || !PointerInView(pointer)) return;
  // The pointer's direction and the camera's forward in the camera's frame (x right,
  // y forward, z up): the yaw offset is the angle between their horizontal parts, the
  // pitch offset the angle between their parts in the forward-up plane.
  const CVector3 aim = model->GetExtension().CalculateDirectionFromScreenCoords(pointer.x, pointer.y);
  const CMatrix& view = camera->GetTMLocalToWorld();
  const CVector3 across(aim.Dot(view.GetRight()), aim.Dot(view.GetFront()), aim.Dot(view.GetUp()));
  float yawOffset = SignedAngle(across.x, across.y);
  float pitchOffset = -SignedAngle(across.z, across.y);
  float k = 1.0f;
  if (fine) {
    float distance = 0.0f;
    model->GetExtension().AimModeCalculateDistanceToObject(distance);
    k = 0.1f;
    const float radius = model->GetWeaponTypeCrc() == WeaponClass::kSingleShotGun ? kMinAngleRadiusGarand : kMinAngleRadiusThompson;
    m_insideMinimumRadius = std::hypot(yawOffset, pitchOffset) < radius;
    if (m_insideMinimumRadius) yawOffset = pitchOffset = 0.0f;
  }
  const float weaponFov = model->GetZoomFOV();
  const float s = weaponFov > 0.0f ? kMagicFovScale * (m_player->GetFOV() / weaponFov) * k : 0.0f;
  m_aimingLimits[kYawCentre] = m_player->GetYaw() + yawOffset * s;
  m_aimingLimits[kPitchCentre] = m_player->GetPitch() + pitchOffset * s;
  // The crosshair's place in the player's view (-1 at the left or top edge of the 2D
  // area, 1 at the right or bottom) shares out the range: the view may turn further
  // the other way, so that the crosshair's own aim keeps within the range.
  float crosshairX = 0.0f;
  float crosshairY = 0.0f;
  if (const auto crosshairAt = kestrel::player::g_steps.crosshairAt) crosshairAt(*camera, crosshairX, crosshairY);
  float viewHalfWidth = 0.0f;
  float viewHalfHeight = 0.0f;
  PlayerWeaponObjectExtension::HalfViewSize(*camera, viewHalfWidth, viewHalfHeight);
  const float halfWidth = viewHalfWidth * CScreen::m_2dXScale;
  const float halfHeight = viewHalfHeight * CScreen::m_2dYScale;
  const float kx = halfWidth > 0.0f ? ((crosshairX - (viewHalfWidth - halfWidth)) - halfWidth) / halfWidth : 0.0f;
  const float ky = halfHeight > 0.0f ? ((crosshairY - (viewHalfHeight - halfHeight)) - halfHeight) / halfHeight : 0.0f;
  m_aimingLimits[kYawMinimum] = m_aimingLimits[kYawCentre] - kAimYawHalfRange * (1.0f - kx);
  m_aimingLimits[kYawMaximum] = m_aimingLimits[kYawCentre] + kAimYawHalfRange * (1.0f + kx);
  m_aimingLimits[kPitchMinimum] = m_aimingLimits[kPitchCentre] - kAimPitchHalfRange * (1.0f - ky);
  m_aimingLimits[kPitchMaximum] = m_aimingLimits[kPitchCentre] + kAimPitchHalfRange * (1.0f + ky);
}

void PlayerExtension::AdjustWeaponAimMatrix(CMatrix& weapon) {
  if (m_player->GetPICSController() != nullptr) return;
  const CCamera* camera = m_player->GetCamera();
  if (camera == nullptr) return;
  CVector3 aim(0.0f, 0.0f, 0.0f);
  CVector3 pivot(0.0f, 0.0f, 0.0f);
  bool level = false;
  if (m_player->GetViewMode() == Player::kViewMountedGun) {
    const CWeapon* gun = m_player->GetCurrentWeapon();
    const PlayerArms* arms = m_player->GetArms();
    const CMatrix* sight = arms != nullptr ? arms->GetBoneMatrix(PlayerArms::kSightJoint) : nullptr;
    if (gun == nullptr || sight == nullptr) return;
    aim = gun->GetFiringDirection();
    pivot = sight->GetPos();
  } else {
    PlayerWeaponObject* model = m_player->GetCurrentPlayerWeapon();
    CVector2 pointer;
    if (model == nullptr || !PointerInView(pointer)) return;
    aim = model->GetExtension().CalculateDirectionFromScreenCoords(pointer.x, pointer.y);
    pivot = m_player->View().ArmsEyeInModel();
    level = model == m_player->GetGrenadePlayerWeapon();
  }
  const CMatrix& view = camera->GetTMLocalToWorld();
  const float forward = aim.Dot(view.GetFront());
  const float yaw = std::atan2(aim.Dot(view.GetRight()), forward);
  const float pitch = level ? 0.0f : std::atan2(aim.Dot(view.GetUp()), forward);
  // RotateZ and RotateX turn by the negated angle (the camera's convention): a
  // positive yaw turns the model right, a positive pitch up.
  // The pivot lies in the arms' model: the turn about it (with the lean's shift) goes
  // before the weapon matrix, which keeps its own place, the arms' eye carried to the
  // view's.
  CMatrix rotation(true);
  rotation.RotateZ(kWeaponAimShare * yaw);
  rotation.RotateX(-kWeaponAimShare * pitch);
  if (m_player->GetViewMode() != Player::kViewMountedGun) m_player->View().ApplyPeekAndLean(rotation);
  rotation.SetPos(rotation.GetPos() + pivot);
  weapon.Multiply(rotation, weapon);
  weapon.PreTranslate(-pivot);
}

float PlayerExtension::ThrowStrength(const CVector3* newestFirst, int count) {
  const int limit = std::min(count, kThrowSamples);
  const CVector3 direction(0.0f, 50.0f, -100.0f);
  int index = 0;
  while (index < limit && newestFirst[index].z >= 0.0f) ++index;
  float magnitude = kNoPeakMagnitude;
  for (; index + 1 < limit; ++index) {
    const float newer = std::fabs(newestFirst[index].Dot(direction));
    const float older = std::fabs(newestFirst[index + 1].Dot(direction));
    if (older < newer) {
      magnitude = newer;
      break;
    }
  }
  return MathFunClamp((magnitude - kWeakestThrow) / kThrowRange, 0.0f, 1.0f);
}

void PlayerExtension::ThrowGrenade() {
  const PlayerWeaponObject* model = m_player->GetCurrentPlayerWeapon();
  if (model == nullptr || model->GetWeaponTypeCrc() != WeaponClass::kThrown) return;
  CVector3 samples[kThrowSamples];
  const int count = RecentRemoteAccelerations(m_player->GetControllerID(), samples, kThrowSamples);
  m_throwStrength = ThrowStrength(samples, count);
  if (const PlayerArms* arms = m_player->GetArms()) BSObjectTriggerEvent(arms->GetScriptObject(), kEventThrow, nullptr, nullptr);
}

void PlayerExtension::SetFireAxes(const CVector3& barrel, const CVector3& right, const CVector3& up) {
  m_fireAxes[0] = barrel;
  m_fireAxes[1] = right;
  m_fireAxes[2] = up;
}
