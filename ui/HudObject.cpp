/*
 * Runs an object's alpha fade as a small state machine: the start calls only set flags and the
 * period, and Update then saves the alpha, steps the ramps and hides the object at the end.
 */
#include "ui/HudObject.h"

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
  // A zero period lets a later start with the same period pass the equality test in
  // StartBlinkingFade.
  fadePeriod = 0.0f;
  changed = false;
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
  if (!fading) return;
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
    // Counted once per cycle, on the first rising step: with a count of 2, the end of the second
    // fall clears the repeat and the next update stops the fade.
    if (!fadeRising && blinkCount != -1 && --blinkCount == 0) fadeRepeat = false;
    fadeRising = true;
  }
  alpha = static_cast<uint8_t>(static_cast<int>(255.0f * level));
  fadeTime += dt;
}

}  // namespace hud
