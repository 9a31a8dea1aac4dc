#pragma once
// The debug free-fly camera. It is never switched on in this program: its frame step
// does nothing and IsFreeFlyCameraOn is false.

// The camera's step at the end of the 3D pass.
void FreeFlyCameraUpdate();
bool IsFreeFlyCameraOn();
