#pragma once
// Lip-sync of heads. Class lifecycle steps run by start-up, the level load, restart and
// shutdown. The class keeps no class-wide state, so each step has nothing to create,
// clear or free. PropagateJawValues copies the jaw values of speaking heads; with no
// heads it copies nothing.

class HeadLip {
 public:
  static void InitClass();
  static void PropagateJawValues();
};
