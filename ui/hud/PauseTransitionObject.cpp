#include "ui/hud/PauseTransitionObject.h"

void PauseTransitionObject::Draw() {}
void PauseTransitionObject::Shutdown() {}
