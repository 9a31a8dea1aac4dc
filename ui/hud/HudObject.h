#pragma once
// An object of the HUD's layout, named by its role ("crosshair", the pointer cursor)
// or by its id: its place on the screen (x right, y down, screen units), its depth,
// whether it shows and its alpha, which a fade animates. Times are frames (1/59.94 s).
// Main thread.

#include <cstdint>

namespace hud {

struct HudObject {
  float x = 0.0f;
  float y = 0.0f;
  float depth = 0.0f;
  uint32_t id = 0;  // CRC-32 of the object's name
  uint8_t alpha = 255;
  uint8_t red = 255;
  uint8_t green = 255;
  uint8_t blue = 255;
  bool visible = true;
  // The object's size in screen units (a panel's rectangle; 0 for objects sized by
  // their art).
  int32_t width = 0;
  int32_t height = 0;

  void SetVisibility(bool on);
  // A blinking fade: the alpha falls to nothing and rises again in ramps of `period`,
  // `count` falling ramps (-1: until StopFade), and the object then hides with its
  // alpha back. The period of the running fade, or one that is not positive, changes
  // nothing. The fade starts at the next update.
  void StartBlinkingFade(float period, int count);
  // One fall of the alpha from full to nothing over `time`, then the object hides with
  // its alpha back. With the running fade's period, that fade ends after its fall.
  void StartOneShotFade(float time);
  // A running fade ends, its alpha back; the visibility stays.
  void StopFade();
  void SetSize(int32_t newWidth, int32_t newHeight) {
    width = newWidth;
    height = newHeight;
    changed = true;
  }
  // A fade cycle: the object shows, its alpha rises from 0 to its own alpha over `in`,
  // stays for `hold`, falls to 0 over `out`, stays at 0 for `off`, and the object then
  // hides. A phase that is negative or not a number counts as 0. The cycle does not run
  // while a blinking fade runs.
  void StartFadeCycle(float in, float hold, float out, float off);
  // The cycle ends at once and the object hides.
  void StopFadeCycle();
  bool IsFadeCycleActive() const { return fadeCycleActive; }
  float FadeCycleLength() const { return fadeCycleIn + fadeCycleHold + fadeCycleOut + fadeCycleOff; }
  bool IsFading() const { return fading || fadeStartPending; }
  float GetFadePeriod() const { return fadePeriod; }
  // The fade's step over `dt`.
  void Update(float dt);

  // The fade's state.
  bool changed = false;  // the next update has work
  bool fading = false;
  bool fadeStartPending = false;
  bool fadeRepeat = false;  // false: the fade ends after its next fall
  bool fadeRising = true;
  float fadeTime = 0.0f;    // into the current fall and rise
  float fadePeriod = 0.0f;  // one ramp; 0 while no fade runs
  int32_t blinkCount = -1;  // falls still to run; -1 without end
  uint8_t savedAlpha = 255;

  // The fade cycle's state.
  bool fadeCycleActive = false;
  float fadeCycleIn = 0.0f;
  float fadeCycleHold = 0.0f;
  float fadeCycleOut = 0.0f;
  float fadeCycleOff = 0.0f;
  float fadeCycleTime = 0.0f;    // into the cycle

 private:
  void StepFadeCycle(float dt);
};

}  // namespace hud
