#include "player/PlayerSquad.h"

PlayerSquad* PlayerSquad::Instance() {
  static constinit PlayerSquad s_instance;
  return &s_instance;
}

void PlayerSquad::InitClass() {}
void PlayerSquad::Startup() {}
void PlayerSquad::Reset() {}
void PlayerSquad::Shutdown() {}

// The player leads no squad, so no soldier is a member.
bool PlayerSquad::IsSoldierInSquad(const CSoldierObject&) const { return false; }
