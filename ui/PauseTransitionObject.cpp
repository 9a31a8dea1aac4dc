/*
 * Gives the pause transition object empty draw and shutdown steps.
 */
#include "ui/PauseTransitionObject.h"

void PauseTransitionObject::Draw() {}
void PauseTransitionObject::Shutdown() {}
