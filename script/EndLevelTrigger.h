#pragma once
// The trigger that ends the level. Class lifecycle steps run by start-up, the level
// load, restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free. ClearEndOfLevelFlag clears the end-of-level flag;
// with no trigger there is no flag to clear.

class EndLevelTrigger {
 public:
  static void ClearEndOfLevelFlag();
};
