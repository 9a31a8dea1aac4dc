/*
 * Keeps one flag, off at start, that only the test setter changes.
 */
#include "render/FreeFlyCamera.h"

namespace {
bool gFreeFlyOn = false;
}  // namespace

void FreeFlyCameraUpdate() {}
bool IsFreeFlyCameraOn() { return gFreeFlyOn; }
void SetFreeFlyCameraOnForTests(bool on) { gFreeFlyOn = on; }
