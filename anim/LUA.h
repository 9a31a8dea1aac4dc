#pragma once
// The embedded script interpreter, brought up at the start of each pass of the outer
// level loop and taken down at its end. No interpreter is linked in: both do
// nothing.

void LUAInit();
void LUAShutdown();
