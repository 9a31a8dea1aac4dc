#pragma once
// Ammunition counts kept for weapons across pick-ups. Reset at each level load and
// restart; nothing is stored, so a reset has nothing to clear.

class AmmoCountStore {
 public:
  static void Reset();
};
