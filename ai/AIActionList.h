#pragma once
// The actions an agent has queued (moves, fire, animations). The agent's decisions
// are not part of this program, so no action is ever queued: the list stays empty and
// clearing it has nothing to end. Main thread only.

class AIActionList {
 public:
  int GetNumActions() const { return 0; }
  // Ends and frees every queued action.
  void ClearActionList() {}
};
