#include "render/FreeFlyCamera.h"

void FreeFlyCameraUpdate() {}
bool IsFreeFlyCameraOn() { return false; }
