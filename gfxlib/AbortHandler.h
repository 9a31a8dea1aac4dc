#pragma once
// The hook the graphics library calls right before a fatal platform panic.

namespace ZQGL {

using AbortHandler = int (*)();

extern AbortHandler gAbortHandler;  // null until set

void SetAbortHandler(AbortHandler handler);
// Calls the handler; without one there is nothing to call and 0 is returned.
int CallAbortHandler();

}  // namespace ZQGL
