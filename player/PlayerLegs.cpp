#include "player/PlayerLegs.h"

void PlayerLegs::InitClass() {}
void PlayerLegs::ShutdownHandler() {}
