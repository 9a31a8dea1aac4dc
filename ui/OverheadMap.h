#pragma once
// The overhead map of a level, started in the level's prologue and shut down in its
// epilogue. No map art is loaded, so there is nothing to start or free.

class OverheadMap {
 public:
  // Never null.
  static OverheadMap* GetSingleton();
  void Startup();
  void Shutdown();
};
