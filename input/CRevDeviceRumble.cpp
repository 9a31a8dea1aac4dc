// The rumble motor of a remote: timed effects pulsed in a 0.1-second cycle, and a
// safety limit that holds the motor off for 5 s after 15 s of rumble without a
// half-second break.

#include "core/GameTicks.h"
#include "game/PauseReasons.h"
#include "input/CRevDevice.h"
#include "input/TruncateClamped.h"

namespace {

constexpr float kPulseCycle = 0.1f;      // seconds
constexpr float kLimitTime = 15.0f;      // seconds of continuous rumble allowed
constexpr float kLimitGap = 0.5f;        // a break this long ends a stretch
constexpr float kCoolDownTime = 5.0f;    // seconds held off after the limit
constexpr float kStrong = 177.0f;        // intensity of the stock effects
constexpr float kWeak = 100.0f;
constexpr float kFull = 255.0f;

// The effect table: what an effect number starts.
struct EffectStart {
  bool ignored = false;
  int32_t storedEffect = 0;
  float intensity = 0.0f;
};

EffectStart EffectFor(int32_t effect, uint8_t actuator, float parameter) {
  switch (effect) {
    case 0: return EffectStart{actuator != 0, 0, 0.0f};
    case 1:
    case 2: return EffectStart{false, effect, parameter};
    case 3: case 4: case 5: case 6: case 7: case 8:
    case 10: return EffectStart{false, 10, kStrong};
    case 9: return EffectStart{false, 9, kWeak};
    case 11:
    case 12: return EffectStart{false, effect, kFull};
    case 13: return EffectStart{actuator != 0, 13, static_cast<float>(TruncateClamped(255.0f * parameter, 0, 255))};
    default: return EffectStart{true, 0, 0.0f};
  }
}

// The motor level of the next pulse (0 to 255).
int32_t PulseLevel(const SActuator& a) {
  const float left = a.duration > 0.0f ? a.remaining / a.duration : 0.0f;
  int32_t level = 0;
  if (a.effect == 2) {  // fades out
    level = 75 + TruncateClamped(180.0f * a.intensity * left, -100000, 100000);
  } else if (a.effect == 1) {  // fades in
    level = 75 + TruncateClamped(180.0f * a.intensity, -100000, 100000) -
            TruncateClamped(180.0f * a.intensity * left, -100000, 100000);
  } else {
    level = TruncateClamped(a.intensity, -100000, 100000);
  }
  if (level > 230) return 255;
  if (level < 25) return 0;
  return level;
}

}  // namespace

int32_t CRevDevice::SetActuatorFX(int32_t effect, uint8_t actuator, float parameter, float duration) {
  const EffectStart start = EffectFor(effect, actuator, parameter);
  if (start.ignored) return 0;
  SActuator& a = m_actuators[0];
  a.effect = start.storedEffect;
  a.intensity = start.intensity;
  a.duration = duration;
  a.remaining = duration;
  a.onTime = 0.0f;
  a.offTime = 0.0f;
  a.active = true;
  return 0;
}

void CRevDevice::SetMotor(bool on) {
  if (on == m_motorRunning) return;
  m_motorRunning = on;
  WPADControlMotor(m_channel, on ? WPAD_MOTOR_RUMBLE : WPAD_MOTOR_STOP);
}

void CRevDevice::UpdateActuators(float frames) {
  const float seconds = frames * kSecondsPerTick;
  uint32_t type = WPAD_DEV_NONE;
  if (m_channel < 0 || WPADProbe(m_channel, &type) != WPAD_ERR_NONE) return;
  if (kestrel::game::g_pauseReasons != 0) {
    SetMotor(false);
    return;
  }
  SActuator& a = m_actuators[0];
  DetectContinuousVibration(seconds);
  if (!a.active) return;
  const float before = a.remaining;
  a.remaining -= seconds;
  if (before <= 0.0f || a.effect == 0) {
    a.active = false;
    a.motorOn = false;
  } else if (a.onTime > 0.0f) {
    a.onTime -= seconds;
    if (a.onTime <= 0.0f) {
      a.onTime = 0.0f;
      if (a.offTime > 0.0f) a.motorOn = false;
    }
  } else {
    a.offTime -= seconds;
    if (a.offTime <= 0.0f) {
      // The next pulse of the cycle; a level of 0 leaves the motor off.
      const int32_t level = PulseLevel(a);
      a.onTime = static_cast<float>(level) / 2550.0f;
      a.offTime = kPulseCycle - a.onTime;
      a.motorOn = level > 0;
    }
  }
  SetMotor(!m_tooLong && a.motorOn);
}

void CRevDevice::DetectContinuousVibration(float seconds) {
  if (m_tooLong) {
    m_coolDownTime += seconds;
    if (m_coolDownTime >= kCoolDownTime) ResetRumbleLimit();
    return;
  }
  if (m_motorRunning) {
    m_gapTime = 0.0f;
    m_wasVibrating = true;
  } else if (m_wasVibrating) {
    m_gapTime += seconds;
    if (m_gapTime > kLimitGap) m_wasVibrating = false;
  }
  if (!m_wasVibrating) {
    m_continuousTime = 0.0f;
    return;
  }
  m_continuousTime += seconds;
  if (m_continuousTime > kLimitTime) m_tooLong = true;
}
