#pragma once
// The transition drawn in the 2D pass while a split screen pauses. Nothing is drawn,
// so there is nothing to free at shutdown.

class PauseTransitionObject {
 public:
  static void Draw();
  static void Shutdown();
};
