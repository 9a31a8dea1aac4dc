#pragma once
// The factory of simulation nodes. It has no assets: registering the level's
// finds none, and reset and shutdown have nothing to free.

class CSimNodeFactory {
 public:
  static void RegisterAssets();
  static void Reset();
  static void Shutdown();
};
