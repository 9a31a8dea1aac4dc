#pragma once
// The debug free-fly camera. It is never switched on in this program: its frame step
// does nothing and IsFreeFlyCameraOn is false unless a test turns it on.

// The camera's step at the end of the 3D pass.
void FreeFlyCameraUpdate();
bool IsFreeFlyCameraOn();
// Tests: what IsFreeFlyCameraOn answers.
void SetFreeFlyCameraOnForTests(bool on);
