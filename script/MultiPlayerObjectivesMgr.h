#pragma once
// The multiplayer mode's objectives. Main thread. The program has no
// multiplayer modes: there is no mode and no objective text to show.

class MultiPlayerObjectivesMgr {
 public:
  static void InitClass();
  static void ShutdownClass();
  // Shows the mode's objective text; called every multiplayer frame.
  static void DisplayMPObjectiveText();
};
