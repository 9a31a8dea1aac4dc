#pragma once
// The timed full-screen motion blur. It draws nothing: a started blur is kept as it was
// asked for until it is stopped, and its frame step, pause and reset have nothing to do.

class MotionBlur {
 public:
  // A blur request: its amount and its ramp-in, ramp-out and whole duration in ticks.
  struct FrameBlur {
    float amount = 0.0f;
    float rampIn = 0.0f;
    float rampOut = 0.0f;
    float duration = 0.0f;
  };

  static void Update(float dt);
  static void Pause();
  static void SetFrameBlur(float amount, float rampIn, float rampOut, float duration);
  // Ends the blur at once.
  static void StopFrameBlur();
  // Whether a blur runs, and the last one started.
  static bool IsBlurring();
  static const FrameBlur& GetFrameBlur();
};
