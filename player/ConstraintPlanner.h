#pragma once
// Air drops (supplies dropped to the player). None is ever started: stopping
// finds none running.

namespace AirDrop {

class ConstraintPlanner {
 public:
  static void InitClass();
  // Never null.
  static ConstraintPlanner* Instance();
  // Stops every running air drop.
  void Stop();
};

}  // namespace AirDrop
