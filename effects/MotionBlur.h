#pragma once
// The timed full-screen motion blur: for a while each frame is laid over the previous
// one, ramping in, holding at its peak and ramping out. The blending belongs to the
// screen's render context; this class only feeds it one blur amount (0 = none) per
// simulated frame, and frees the context's blur image while no blur runs. One blur
// for the whole screen, shared by all split-screen views.
//
// Times are in frame ticks (59.94 a second). Main thread only.

#include <cstdint>

class MotionBlur {
 public:
  // A blur request: its amount and its ramp-in, ramp-out and hold times in ticks.
  struct FrameBlur {
    float amount = 0.0f;
    float rampIn = 0.0f;
    float rampOut = 0.0f;
    float duration = 0.0f;
  };

  enum EState : int32_t { kIdle = 0, kRampingIn = 1, kHolding = 2, kRampingOut = 3 };
  // The largest amount the render context is given.
  static constexpr float kMaxAmount = 0.95f;

  // Steps the blur by dt ticks; the render context shows the amount from before
  // the step.
  static void Update(float dt);
  // Shows no blur this frame and keeps the blur's state (the game is paused).
  static void Pause();
  static void SetFrameBlur(float amount, float rampIn, float rampOut, float duration);
  // Ends the blur at once.
  static void StopFrameBlur();
  // Whether a blur is under way or still shows an amount.
  static bool IsBlurring();
  // The last request's arguments.
  static const FrameBlur& GetFrameBlur();

  static float gAmount;
  static float gRampIn;
  static float gRampOut;
  static float gDuration;
  static float gCurrentAmount;
  static float gDeltaAmount;
  static float gTransitionTimer;
  static int32_t gState;
};
