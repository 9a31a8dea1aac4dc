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
  bool visible = true;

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
};

}  // namespace hud
