#pragma once
// The round count kept for the mounted machine gun. Each level load and restart
// zeroes it; nothing in the game reads it back.

class AmmoCountStore {
 public:
  static void Reset();

  static inline int s_nMmg = 0;
};
