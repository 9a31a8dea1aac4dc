#include "player/PlayerSquad.h"

void PlayerSquad::InitClass() {}
void PlayerSquad::Startup() {}
void PlayerSquad::Reset() {}
void PlayerSquad::Shutdown() {}
