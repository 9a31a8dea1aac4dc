#pragma once
// One local player's stack of a screen filter's settings: the base setting with up to
// kTopDepth pushed over it, the setting shown (which fades towards the top), the fade
// time left, and the enabled and off switches. The bloom and blur filters keep one a
// player. Main thread only.

#include <algorithm>
#include <cstdint>

template <typename Setting, int kTopDepth>
struct PlayerSettingStack {
  bool enabled = true;
  bool off = false;
  uint32_t depth = 0;
  Setting current;
  Setting stack[kTopDepth + 1];
  float fadeTimeLeft = 0.0f;  // seconds

  const Setting& Top() const { return stack[depth]; }
  // The share of the way from the shown setting to the top that a step of `seconds`
  // takes: with no fade time left (a fade of 0 included), the whole way.
  float FadeShare(float seconds) const { return fadeTimeLeft > 0.0f ? std::min(seconds / fadeTimeLeft, 1.0f) : 1.0f; }
  // Back to the base setting alone; the off switch stays as it was.
  void Reset() {
    const bool keepOff = off;
    *this = PlayerSettingStack{};
    off = keepOff;
  }
};
