#pragma once
// A vehicle. The class-wide reset of the level load and restart; no vehicle exists,
// so there is nothing to reset.

class CVehicle {
 public:
  static void Reset();
};
