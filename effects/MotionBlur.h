#pragma once
// The motion-blur effect. It draws nothing: its frame step, pause and reset have
// nothing to do.

class MotionBlur {
 public:
  static void Update(float dt);
  static void Pause();
  static void StopFrameBlur();
};
