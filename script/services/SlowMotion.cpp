/*
 * Runs one global slow motion as a countdown. Start sets the timer to the sum of the three phases,
 * and each Update works out the scale from the ticks left, steps the timer and scales the caller's
 * dt.
 */
#include "script/services/SlowMotion.h"

#include <algorithm>

#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"

namespace {

constexpr float kLongestRamp = 600.0f;
constexpr float kLongestHold = 90000.0f;
constexpr float kSmallestScalar = 0.001f;

void TellRequesterItEnded() {
  BSObject* requester = g_pSlowQorBSObject;
  // Cleared before the event goes out, so a handler that calls back in here is not told twice.
  g_pSlowQorBSObject = nullptr;
  if (requester != nullptr) {
    BSObjectTriggerEvent(requester, static_cast<int>(ScriptEvent::kSlowMotionEnded), nullptr, requester);
  }
}

// The time scale T ticks before the end.
float ScaleAt(float ticksLeft) {
  if (ticksLeft < g_slowQorRampOut) {
    // With the defaults and 5 ticks left: 1 + 0.5 * (0.1 - 1) = 0.55.
    return 1.0f + (ticksLeft / g_slowQorRampOut) * (g_slowQorScalar - 1.0f);
  }
  if (ticksLeft < g_slowQorRampOut + g_slowQorHold) return g_slowQorScalar;
  // Ramping in. With no ramp-in T starts at rampOut + hold and lands here once,
  // where the ramp's formula would divide 0 by 0: the scale is the scalar at once.
  if (g_slowQorRampIn <= 0.0f) return g_slowQorScalar;
  return g_slowQorScalar +
         ((ticksLeft - g_slowQorRampOut - g_slowQorHold) / g_slowQorRampIn) * (1.0f - g_slowQorScalar);
}

}  // namespace

float g_slowQorRampIn = 10.0f;
float g_slowQorHold = 450.0f;
float g_slowQorRampOut = 10.0f;
float g_slowQorScalar = 0.1f;
float g_slowQorCrntScalar = 1.0f;
float g_slowQorTimer = 0.0f;
BSObject* g_pSlowQorBSObject = nullptr;

void SlowQOR_Start(float rampIn, float hold, float rampOut, float scalar, BSObject* requester) {
  g_slowQorRampIn = std::clamp(rampIn, 0.0f, kLongestRamp);
  g_slowQorHold = std::clamp(hold, 0.0f, kLongestHold);
  g_slowQorRampOut = std::clamp(rampOut, 0.0f, kLongestRamp);
  g_slowQorScalar = std::clamp(scalar, kSmallestScalar, 1.0f);
  g_slowQorTimer = g_slowQorRampIn + g_slowQorHold + g_slowQorRampOut;
  // A requester that restarts its own slow motion gets no end message.
  if (g_pSlowQorBSObject != requester) TellRequesterItEnded();
  g_pSlowQorBSObject = requester;
}

void SlowQOR_Stop() {
  TellRequesterItEnded();
  g_slowQorTimer = 0.0f;
  g_slowQorCrntScalar = 1.0f;
}

void SlowQOR_Update(float& dt) {
  if (g_slowQorTimer <= 0.0f) {
    g_slowQorTimer = 0.0f;
    g_slowQorCrntScalar = 1.0f;
    TellRequesterItEnded();
  } else {
    g_slowQorCrntScalar = ScaleAt(g_slowQorTimer);
  }
  // Has to precede the scaling: stepped by scaled time, a hold at 0.1 would last ten times as
  // long.
  if (g_slowQorTimer > 0.0f) g_slowQorTimer -= dt;
  if (g_slowQorCrntScalar != 1.0f) dt *= g_slowQorCrntScalar;
}
