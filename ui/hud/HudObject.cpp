#include "ui/hud/HudObject.h"

#include <cmath>

namespace hud {

void HudObject::SetVisibility(bool on) {
  visible = on;
  changed = true;
}

void HudObject::StartBlinkingFade(float period, int count) {
  // A ramp of no length would divide the fade by zero.
  if (period == fadePeriod || !(period > 0.0f)) return;
  fadePeriod = period;
  fadeStartPending = true;
  changed = true;
  fadeRepeat = true;
  blinkCount = count;
}

void HudObject::StartOneShotFade(float time) {
  if (time != fadePeriod) StartBlinkingFade(time, -1);
  fadeRepeat = false;
}

void HudObject::StopFade() {
  if (!fading) return;
  fading = false;
  alpha = savedAlpha;
  fadePeriod = 0.0f;
  changed = false;
}

namespace {

// A phase of a fade cycle as it runs: a negative or non-finite time would keep the
// cycle from ever reaching its end.
float PhaseOf(float frames) { return std::isfinite(frames) && frames > 0.0f ? frames : 0.0f; }

}  // namespace

void HudObject::StartFadeCycle(float in, float hold, float out, float off) {
  fadeCycleIn = PhaseOf(in);
  fadeCycleHold = PhaseOf(hold);
  fadeCycleOut = PhaseOf(out);
  fadeCycleOff = PhaseOf(off);
  fadeCycleTime = 0.0f;
  fadeCycleActive = true;
  savedAlpha = alpha;
  SetVisibility(true);
}

void HudObject::StopFadeCycle() {
  fadeCycleActive = false;
  fadeCycleIn = fadeCycleHold = fadeCycleOut = fadeCycleOff = 0.0f;
  fadeCycleTime = 0.0f;
  SetVisibility(false);
}

void HudObject::StepFadeCycle(float dt) {
  changed = true;
  const float t = fadeCycleTime;
  const float heldUntil = fadeCycleIn + fadeCycleHold;
  float level = 0.0f;
  if (t < fadeCycleIn) {
    level = t / fadeCycleIn;
  } else if (t < heldUntil) {
    level = 1.0f;
  } else if (t < heldUntil + fadeCycleOut) {
    level = 1.0f - (t - heldUntil) / fadeCycleOut;
  }
  alpha = static_cast<uint8_t>(static_cast<int>(static_cast<float>(savedAlpha) * level));
  fadeCycleTime += dt;
  if (fadeCycleTime >= FadeCycleLength()) StopFadeCycle();
}

void HudObject::Update(float dt) {
  if (!changed) return;
  changed = false;
  if (fadeStartPending) {
    fadeStartPending = false;
    fading = true;
    fadeTime = 0.0f;
    savedAlpha = alpha;
  }
  if (!fading) {
    if (fadeCycleActive) StepFadeCycle(dt);
    return;
  }
  if (!fadeRepeat && fadeTime >= fadePeriod) {
    StopFade();
    visible = false;
    return;
  }
  changed = true;
  if (fadeTime >= 2.0f * fadePeriod) fadeTime -= 2.0f * fadePeriod;
  float level = 0.0f;
  if (fadeTime < fadePeriod) {
    level = 1.0f - fadeTime / fadePeriod;
    fadeRising = false;
  } else {
    level = (fadeTime - fadePeriod) / fadePeriod;
    if (!fadeRising && blinkCount != -1 && --blinkCount == 0) fadeRepeat = false;
    fadeRising = true;
  }
  alpha = static_cast<uint8_t>(static_cast<int>(255.0f * level));
  fadeTime += dt;
}

}  // namespace hud
