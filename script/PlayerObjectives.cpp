/*
 * Answers each query about the objective list as if it were empty, from a single shared object
 * that holds nothing to reset or save.
 */
#include "script/PlayerObjectives.h"

PlayerObjectives* PlayerObjectives::Instance() {
  static constinit PlayerObjectives s_objectives;
  return &s_objectives;
}

void PlayerObjectives::Reset() {}

void PlayerObjectives::Serialize() {}

int PlayerObjectives::GetNumTotalObjectives() const { return 0; }

const char* PlayerObjectives::GetObjectiveText(unsigned) const { return ""; }

uint8_t PlayerObjectives::GetObjectiveType(unsigned) const { return 0; }

bool PlayerObjectives::GetObjectiveStatus(unsigned) const { return false; }

// Both outputs are written, so callers never read unset counts.
void PlayerObjectives::GetSubObjectiveStatus(unsigned, int* total, int* completed) const {
  *total = 0;
  *completed = 0;
}
