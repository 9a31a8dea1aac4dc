#include "player/PlayerArms.h"

void PlayerArms::InitClass() {}
void PlayerArms::ShutdownHandler() {}
